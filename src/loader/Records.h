#pragma once
// The records a loader hands to its receiver. A record and everything it points to live only
// for the duration of the call that receives it; a receiver copies what it keeps.
// Quaternions are stored (w, x, y, z) with the convention of Tolm::Transform.
#include <cstdint>

#include "engine/math/Matrix34.h"
#include "engine/math/Sphere.h"
#include "engine/math/Transform.h"
#include "engine/math/Vector.h"
#include "loader/Array.h"
#include "loader/Handle.h"
#include "loader/LightDesc.h"
#include "loader/Property.h"

namespace Loader {

// The common head of every node record. The 3DN converter always puts "name" (text),
// "layer" (int) and "parent" (element, null directly under the scene root) first.
struct NodeInfo {
    PropertyList properties;
    // Rest transform relative to the parent.
    Tolm::Vec3 translation;
    float scale = 1.0f;
    Tolm::Quat rotation;
};

struct TextureInfo {
    PropertyList properties;  // "name" = the texture's file name
    const uint8_t* data = nullptr;  // a whole image file
    int32_t size = 0;
};

struct MaterialInfo {
    PropertyList properties;  // general values such as "name" and "blend"
    PropertyList textures;    // texture handles by slot ("TexDiffuse" ...) and "MatUV"
};

struct MeshPart {
    const int32_t* indices = nullptr;  // three vertex indices per triangle
    int32_t count = 0;                 // number of indices
};

// The vertex and index streams of one mesh; every per-vertex stream is vertexCount long.
struct MeshData {
    const Tolm::Vec3* positions = nullptr;
    const Tolm::Vec3* normals = nullptr;  // or null
    // Or null. Filled by generateTangents when the receiver gives the mesh a stream of its own.
    Tolm::Vec3* tangents = nullptr;
    const Tolm::Vec2* uv[4] = {nullptr, nullptr, nullptr, nullptr};  // (u, v) pairs, or null
    const uint32_t* colors = nullptr;       // ARGB, or null
    const float* boneIndices = nullptr;     // bonesPerVertex per vertex, or null
    const float* boneWeights = nullptr;     // bonesPerVertex per vertex, or null
    int32_t bonesPerVertex = 0;
    int32_t vertexCount = 0;
    const MeshPart* parts = nullptr;
    int32_t partCount = 0;
};

struct MeshInfo {
    enum Flags : int32_t {
        // The positions were scaled into the cube -1 .. 1; decode maps them back.
        kScaledToUnitCube = 1,
        // The mesh's largest extent is below 1000.
        kSmallExtent = 2,
    };

    PropertyList properties;
    MeshData data;
    int32_t flags = 0;
    Tolm::Matrix34 decode;  // identity unless kScaledToUnitCube is set
    Tolm::Vec3 boxMin;
    Tolm::Vec3 boxMax;
    bool hasBox = false;
    Tolm::Sphere sphere;
    bool hasSphere = false;
    Array<Handle> bones;  // the bone elements the bone indices refer to
};

// One element's keyed animation. Translation, scale and rotation keys pair with their frame
// arrays: with a non-empty frame array there is one key per listed frame number, with an
// empty one there is one key per frame from frame 0. The other key arrays always hold one
// key per frame from frame 0.
struct AnimationInfo {
    enum Kind : int32_t {
        kMaterial = 2,  // texture-transform keys
        kLight = 5,     // colour keys
        kObject = 6,    // visibility keys
        kBone = 7,
        kNode = 8,
        kCamera = 9,    // field-of-view keys
    };

    PropertyList properties;
    int32_t kind = kNode;
    Handle target = nullptr;  // as the target's own callback returned it
    float fps = 0.0f;
    Array<Tolm::Vec3> translationKeys;
    Array<float> scaleKeys;
    Array<Tolm::Quat> rotationKeys;
    Array<uint16_t> scaleFrames;
    Array<uint16_t> rotationFrames;
    Array<uint16_t> translationFrames;
    Array<float> visibilityKeys;
    Array<Tolm::Vec3> colorKeys;
    Array<Tolm::Vec4> textureTransformKeys;  // u offset, v offset, u scale, v scale
    Array<float> fovKeys;
};

struct GroupInfo {
    PropertyList properties;
    Array<Handle> objects;  // mesh objects skinned to the same bones
    Array<Handle> bones;    // in the order the objects' bone indices count them
};

struct LightInfo : NodeInfo {
    Tolm::LightDesc light;  // in the node's space
};

struct ObjectInfo : NodeInfo {
    Handle mesh = nullptr;     // as onMesh returned it
    Array<Handle> materials;   // by the mesh's material list, null where none exists
};

struct BoneInfo : NodeInfo {
    Tolm::Matrix34 inverseBind;
};

struct LayerInfo {
    PropertyList properties;  // "name"
};

}  // namespace Loader
