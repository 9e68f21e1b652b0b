#pragma once
// The reporting steps of the 3DN loader: once the model is prepared, its textures, materials,
// meshes, nodes, bone groups and layers become receiver callbacks, and the handles the
// receiver returns go into the loader's tables so later records can refer to them.
//
// Light nodes whose names carry "!glo=<number above 0>" or "!fog" become scene effects
// ("Ambient", "Fog") instead of lights. Problems in the data are reported through onLog and
// the element concerned is skipped:
//   "TEX: file->file_name.length() == 0"  a texture map whose file has no name
//   "TEX: file->data.size() == 0"         a texture map whose file has no data
//   "MATERIAL: htex == NULL"              a material slot whose texture has no handle
//   "MESH: vb->xyz.size() == 0"           a mesh without positions (no mesh, no object)
// A light without colour or intensity values is white with intensity 1 (also logged).
#include <vector>

#include "loader/ILoader.h"
#include "loader/tdn/Loader3DN.h"

namespace Loader {

class Reporter3DN {
public:
    explicit Reporter3DN(Loader3DN& loader);

    // Every texture map, then every material (entries from 1; placeholders are skipped).
    void reportTexturesAndMaterials();
    // Every node from 1 (each after its parent), the bone groups, then the layers.
    void reportNodesGroupsAndLayers();

private:
    void reportTexture(int index);
    void reportMaterial(int index);
    Handle reportNode(int index);
    Handle reportMesh(int index);
    // The node's own record by the first of its references (mesh, camera, light, bone).
    Handle reportNodeElement(int index);
    Handle reportLight(int index, AnimationInfo& animation);
    Handle reportPlainNode(int index, NodeInfo& node);
    void reportGroup(const BoneGroup& group);

    // "name", "layer" and "parent", then room for extra properties the caller fills.
    PropertyList nodeProperties(int index, int extra) const;
    // The node head: its properties and rest transform.
    void fillNode(int index, NodeInfo& node, int extraProperties) const;
    // The node's translation, scale and rotation tracks when any has more than one key.
    void fillTracks(int index, AnimationInfo& animation) const;
    // Sends the animation when any key array holds keys.
    void sendAnimation(AnimationInfo& animation, int kind, Handle target);

    ILoader::IOnLoad& receiver() const { return *loader_.receiver_; }

    Loader3DN& loader_;
    Scene3DN& model_;
};

}  // namespace Loader
