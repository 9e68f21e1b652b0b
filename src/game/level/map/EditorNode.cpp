/*
 * Hands a map's placed nodes to the frame's output: lights as omni or spot lights, LOD objects as
 * masked model draws. A kind from makeEditorNodeTypes gets its editor flag and gizmo from init and
 * then makes nodes; assign fills a node from its map record. Light parameters are read by
 * position, so the LightInstance constructor, lightFault and render must agree on their order.
 * Both render methods here drop a node by distance first, then check its data, and draw last.
 */
#include "game/level/map/EditorNode.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/strings/WideNarrow.h"
#include "game/level/map/LodAsset.h"
#include "game/level/map/MapOutput.h"
#include "game/shell/Modul.h"

namespace Level {

namespace {

constexpr float kGizmoScale = 0.7f;
constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

float squaredDistance(const Tolm::Vec3& a, const Tolm::Vec3& b) {
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return x * x + y * y + z * z;
}

EditorFloatParam floatParam(const char* name, float value, float minimum, float maximum, int id) {
    EditorFloatParam p;
    p.name = name;
    p.value = value;
    p.minimum = minimum;
    p.maximum = maximum;
    p.id = id;
    return p;
}

EditorIntParam intParam(const char* name, float value, int setting, float b, float c, int id) {
    EditorIntParam p;
    p.name = name;
    p.value = value;
    p.setting = setting;
    p.numberB = b;
    p.numberC = c;
    p.id = id;
    return p;
}

// Only an Instance derived from LightInstance has a gizmo member, so the copy in createInstance is
// compiled for those alone. It copies the pointer as it stands: a node made before init holds null
// and shows no gizmo.
template <class Instance>
class NodeType final : public EditorNodeType {
public:
    NodeType(int id, const char* display, const char* gizmoPath)
        : EditorNodeType(id), display_(display), gizmoPath_(gizmoPath) {}
    std::unique_ptr<EditorNode> createInstance() override {
        auto node = std::make_unique<Instance>();
        if constexpr (std::is_base_of_v<LightInstance, Instance>) node->gizmo = gizmo;
        return node;
    }
    void loadGizmo(Modul& level) override {
        if (gizmoPath_ != nullptr && editorFlag) gizmo = level.loadObject(gizmoPath_);
    }
    Tolm::WString displayName() const override { return Tolm::widen(display_); }

private:
    const char* display_;
    const char* gizmoPath_;
};

}  // namespace

// Replaces the lists whole, without merging into the constructor's defaults: a record with two
// floats leaves a light with two, which is why lightFault checks sizes before it indexes.
void EditorNode::assign(const MapNodeRecord& record) {
    name = record.name;
    matrix = record.matrix;
    ints = record.ints;
    floats = record.floats;
    choices = record.choices;
}

// The static empty string gives the returned reference something that outlives the call; a
// reference into choices holds only until that list changes.
const std::string& EditorNode::firstOption() const {
    static const std::string none;
    return choices.empty() || choices[0].options.empty() ? none : choices[0].options[0];
}

// Later code indexes this order: floats 0 to 2 are the colour, 3 and 4 the cones, ints 0 the range
// and 1 the intensity. Shadows start at option 1, OFF.
LightInstance::LightInstance(bool spot) : spot_(spot) {
    floats = {floatParam("red", 1, 0, 1, 1), floatParam("green", 1, 0, 1, 2), floatParam("blue", 1, 0, 1, 3)};
    if (spot) {
        floats.push_back(floatParam("inner cone", 0.7853982f, 0, 6.2831855f, 4));
        floats.push_back(floatParam("outer_cone", 0.7853982f, 0, 6.2831855f, 5));
    }
    ints = {intParam("range", 10, -1, 1, 20, 7), intParam("intensity", 1, -1, 0.01f, 0.3f, 8)};
    EditorChoiceParam shadows;
    shadows.name = "shadows";
    shadows.options = {"ON", "OFF"};
    shadows.selected = 1;
    shadows.id = 6;
    choices = {shadows};
}

const char* lightFault(bool spot, const std::vector<EditorFloatParam>& floats, const std::vector<EditorIntParam>& ints,
                       const std::vector<EditorChoiceParam>& choices) {
    if (floats.size() < (spot ? 5u : 3u) || ints.size() < 2 || choices.empty()) return "lacks parameters";
    const float intensity = ints[1].value;
    const float range = ints[0].value;
    bool usable = std::isfinite(range) && range > 0.0f;
    // The product is tested, not its factors: 1e30 and 1e30 are both finite, yet their product
    // overflows a float to infinity.
    for (int i = 0; i < 3; ++i) usable = usable && std::isfinite(floats[static_cast<std::size_t>(i)].value * intensity);
    // The outer cone is the spot's shadow view angle: 0 or less has no view, and its tangent
    // divides the projection.
    if (spot)
        usable = usable && std::isfinite(floats[3].value) && std::isfinite(floats[4].value) && floats[4].value > 0.0f;
    return usable ? nullptr : "has a colour, range or cone that is no number or reaches nothing";
}

void LightInstance::render(const Tolm::Matrix34& camera, const NodeFrame& frame) {
    const Tolm::Vec3 position = matrix.translation();
    const float farPlane = frame.distances.lightFarPlane;
    // A far plane of 0 or less turns this cut off. The light's range plays no part: with a far
    // plane of 50, a light 60 away is dropped even if its range is 20.
    if (farPlane > 0.0f && squaredDistance(camera.translation(), position) > farPlane * farPlane) return;
    if (const char* fault = lightFault(spot_, floats, ints, choices)) {
        if (!warned_) Tolm::logWarning(Tolm::engineLog, "Light node %s %s; it adds no light\n", name.c_str(), fault);
        warned_ = true;
        return;
    }
    const float intensity = ints[1].value;
    const float colour[4] = {floats[0].value * intensity, floats[1].value * intensity, floats[2].value * intensity,
                             1.0f};
    // Option 0 is ON in the constructor's list; the setting can only take shadows away from a
    // light, not add them.
    const bool shadows = choices[0].selected == 0 && frame.settings.additionalShadows;
    const float range = ints[0].value;
    if (spot_)
        frame.output.addSpotLight(position, matrix.column(0), colour, shadows, range, floats[3].value,
                                  floats[4].value);
    else
        frame.output.addOmniLight(position, colour, shadows, range);
    if (editorFlag && gizmo != nullptr) frame.output.drawModel(*gizmo, matrix, 0.0f, nullptr, kGizmoScale, kWhite);
}

void LodObjectInstance::render(const Tolm::Matrix34& camera, const NodeFrame& frame) {
    float d2 = squaredDistance(camera.translation(), matrix.translation());
    const float farPlane = frame.distances.lodFarPlane;
    if (farPlane > 0.0f && farPlane * farPlane < d2) return;
    // Scaled after the far-plane cut, so the setting affects only the level chosen. It multiplies
    // a square: 10 units give 100, and a scale of 4 makes that 400, as if 20 units away.
    d2 *= frame.settings.lodDistanceScale();
    if (lodAsset < 0 || lodAsset >= static_cast<int>(frame.lodAssets.size())) {
        if (!warned_)
            Tolm::logWarning(Tolm::engineLog, "LOD object %s has no LOD asset %s; it draws nothing\n", name.c_str(),
                             firstOption().c_str());
        warned_ = true;
        return;
    }
    const LodAsset& asset = frame.lodAssets[static_cast<std::size_t>(lodAsset)];
    const int level = asset.chooseLevel(d2, frame.distances.lodDistanceFactor);
    // A negative level draws nothing, and the size check keeps the mask index inside the list.
    if (level < 0 || asset.model == nullptr || level >= static_cast<int>(asset.masks.size())) return;
    frame.output.drawModel(*asset.model, matrix, 0.0f, asset.masks[static_cast<std::size_t>(level)].c_str(), 1.0f,
                           kWhite);
}

void EditorNodeType::init(Modul& level, bool editor) {
    // Set first, because loadGizmo reads the flag to decide whether to request a model.
    editorFlag = editor;
    loadGizmo(level);
}

std::vector<std::unique_ptr<EditorNodeType>> makeEditorNodeTypes() {
    std::vector<std::unique_ptr<EditorNodeType>> types;
    types.push_back(std::make_unique<NodeType<OmniLighInstance>>(kOmniLightType, "Omni Light",
                                                                 "data/editor_3d/gizmoOmniLight.3DN"));
    types.push_back(std::make_unique<NodeType<SpotLighInstance>>(kSpotLightType, "Spot Light",
                                                                 "data/editor_3d/gizmoSpotLight.3DN"));
    types.push_back(std::make_unique<NodeType<LodObjectInstance>>(kLodObjectType, "LOD Object", nullptr));
    types.push_back(
        std::make_unique<NodeType<DestructibleObjectInstance>>(kDestructibleType, "Destructible Object", nullptr));
    types.push_back(std::make_unique<NodeType<ConstructObjectInstance>>(kConstructType, "Construct Object", nullptr));
    return types;
}

}  // namespace Level
