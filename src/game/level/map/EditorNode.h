#pragma once
// The placed nodes of a level map and their five kinds. Every node carries a world matrix, a
// name and three lists of parameters, read from the map file; its kind decides what it does
// each frame. Lights add a frame light (and show a gizmo model in the editor), LOD objects
// draw their LOD asset, destructible and construct objects only stand for the combat code's
// named nodes.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/WideString.h"
#include "engine/math/Matrix34.h"
#include "game/level/map/EditorParams.h"
#include "game/level/map/MapSettings.h"

class Modul;
namespace Tolm {
class Object;
}

namespace Level {

class LodAsset;
class MapOutput;

// What a node's frame work reads: where to draw, the level's distances and the settings.
struct NodeFrame {
    MapOutput& output;
    const LevelDistances& distances;
    const MapSettings& settings;
    const std::vector<LodAsset>& lodAssets;
};

class EditorNode {
public:
    virtual ~EditorNode() = default;
    // Per frame; camera is the camera's world transform.
    virtual void render(const Tolm::Matrix34& camera, const NodeFrame& frame) = 0;
    virtual void hook() = 0;

    void getFloatParams(std::vector<EditorFloatParam>& out) const { out = floats; }
    void getIntParams(std::vector<EditorIntParam>& out) const { out = ints; }
    void getChoiceParams(std::vector<EditorChoiceParam>& out) const { out = choices; }
    void setFloatParams(const std::vector<EditorFloatParam>& in) { floats = in; }
    void setIntParams(const std::vector<EditorIntParam>& in) { ints = in; }
    void setChoiceParams(const std::vector<EditorChoiceParam>& in) { choices = in; }

    // Takes name, matrix and parameters of a map record (the record's type is the caller's).
    void assign(const MapNodeRecord& record);
    // The first option of the first choice: the thing a LOD, destructible or construct node
    // stands for; empty when there is none.
    const std::string& firstOption() const;

    Tolm::Matrix34 matrix;
    std::string name;
    std::vector<EditorIntParam> ints;
    std::vector<EditorFloatParam> floats;
    std::vector<EditorChoiceParam> choices;
    bool editorFlag = false;
    int typeId = 0;
};

// Why a light node with these parameters adds no light, or null when it adds one: its lists
// are shorter than the parameters it reads (three colours, a spot's two cones, range and
// intensity, shadows), or its colour (times intensity), range or cones are not finite, its
// range is not above 0 or its outer cone is not above 0. Such a light would reach nothing or
// put NaN into the frame's lights.
const char* lightFault(bool spot, const std::vector<EditorFloatParam>& floats, const std::vector<EditorIntParam>& ints,
                       const std::vector<EditorChoiceParam>& choices);

// A light node of either kind; the spot light also reads its cones. A light with a fault
// (lightFault) adds no light, warned once.
class LightInstance : public EditorNode {
public:
    explicit LightInstance(bool spot);
    void render(const Tolm::Matrix34& camera, const NodeFrame& frame) override;
    void hook() override {}

    Tolm::Object* gizmo = nullptr;

private:
    bool spot_;
    bool warned_ = false;
};

class OmniLighInstance final : public LightInstance {
public:
    OmniLighInstance() : LightInstance(false) {}
};

class SpotLighInstance final : public LightInstance {
public:
    SpotLighInstance() : LightInstance(true) {}
};

class LodObjectInstance final : public EditorNode {
public:
    void render(const Tolm::Matrix34& camera, const NodeFrame& frame) override;
    void hook() override {}

    // Index into the map's LOD assets; -1 until the level start assigns it.
    int lodAsset = -1;

private:
    bool warned_ = false;
};

class DestructibleObjectInstance final : public EditorNode {
public:
    void render(const Tolm::Matrix34&, const NodeFrame&) override {}
    void hook() override {}
};

class ConstructObjectInstance final : public EditorNode {
public:
    void render(const Tolm::Matrix34&, const NodeFrame&) override {}
    void hook() override {}
};

class EditorNodeType {
public:
    explicit EditorNodeType(int id) : typeId(id) {}
    virtual ~EditorNodeType() = default;
    virtual std::unique_ptr<EditorNode> createInstance() = 0;
    // Light kinds request their gizmo model when the editor flag is set.
    virtual void loadGizmo(Modul&) {}
    virtual Tolm::WString displayName() const = 0;
    void init(Modul& level, bool editor);

    int typeId;
    bool editorFlag = false;
    Tolm::Object* gizmo = nullptr;
};

// The five kinds in id order: "Omni Light", "Spot Light", "LOD Object", "Destructible
// Object", "Construct Object".
std::vector<std::unique_ptr<EditorNodeType>> makeEditorNodeTypes();

}  // namespace Level
