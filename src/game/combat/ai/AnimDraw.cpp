// Drawing a controller's model: the layer masks of its visible parts at a level of detail.
#include <algorithm>

#include "game/combat/ai/AnimController.h"
#include "scene/object/Object.h"

namespace {

// The part's layer at the level of detail, else at the nearest lower level that has one, else
// at the nearest higher one; -1 when the table lacks the part or no level has it.
int32_t partLayer(const LayerTable& table, const std::string& part, int lod) {
    const auto found = table.find(part);
    if (found == table.end()) return -1;
    const std::vector<int32_t>& levels = found->second;
    const int count = static_cast<int>(levels.size());
    if (lod >= 0 && lod < count && levels[static_cast<size_t>(lod)] != -1) return levels[static_cast<size_t>(lod)];
    // Starting from the smaller of lod and count also covers a level past the end of the list.
    // With levels {4, -1, 7}, lod 1 falls back to layer 4 and lod 5 takes layer 7.
    for (int j = std::min(lod, count) - 1; j >= 0; --j)
        if (levels[static_cast<size_t>(j)] != -1) return levels[static_cast<size_t>(j)];
    // A negative lod skips the loop above and begins here at level 0.
    for (int j = std::max(lod + 1, 0); j < count; ++j)
        if (levels[static_cast<size_t>(j)] != -1) return levels[static_cast<size_t>(j)];
    return -1;
}

}  // namespace

std::string AnimController::layerMask(const LayerTable& layerTable, int lod) const {
    std::string mask;
    for (const std::string& name : layers_) {
        const int32_t layer = partLayer(layerTable, name, lod);
        if (layer < 0) continue;
        // The mask grows only as far as the highest layer seen, so layers may come in any order: 5
        // gives "000001", and 2 after it gives "001001".
        if (mask.size() <= static_cast<size_t>(layer)) mask.resize(static_cast<size_t>(layer) + 1, '0');
        mask[static_cast<size_t>(layer)] = '1';
    }
    return mask;
}

std::string AnimController::partMask(const std::string& layer, const LayerTable& layerTable, int lod) {
    const int32_t index = partLayer(layerTable, layer, lod);
    if (index < 0) return {};
    std::string mask(static_cast<size_t>(index), '0');
    mask += '1';
    return mask;
}

void AnimController::draw(const Tolm::Matrix34& world, const LayerTable& layerTable, int lod,
                          const Tolm::Vec3& camera, float farPlane) const {
    if (!model_) return;
    if (farPlane > 0.0f) {
        const Tolm::Vec3 d = world.translation() - camera;
        // Squared distances are compared, which saves the square root; a model exactly at farPlane
        // is still drawn.
        if (d.x * d.x + d.y * d.y + d.z * d.z > farPlane * farPlane) return;
    }
    const std::string mask = layerMask(layerTable, lod);
    // With the blend finished, the previous source adds nothing, so the current time alone gives
    // the pose. The two-source call serves a running blend and also a source without an object, as
    // previous_ is after the first blended switchClip.
    if (current_.object == model_ && previous_.object == model_ && current_.weight >= 1.0f) {
        model_->drawBlended(&world, current_.time, mask.c_str(), 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, nullptr, 0, 0, nullptr,
                            0);
    } else {
        const Tolm::Object::Source sources[2] = {{current_.object, current_.time, current_.weight},
                                                 {previous_.object, previous_.time, previous_.weight}};
        model_->drawBlended(&world, current_.time, mask.c_str(), 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, nullptr, 0, 0, sources,
                            2);
    }
    for (const IndepPart& part : indepParts_) {
        const std::string partOnly = partMask(part.layer, layerTable, lod);
        // A part the table does not hold at any level has no mask and is skipped. The others are
        // drawn at their own time, outside the blend of the clip.
        if (partOnly.empty()) continue;
        model_->draw(&world, part.time, partOnly.c_str(), 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, nullptr, 0);
    }
}
