// The scene property reader over arbitrary lines: every effect parameter consumes text, so a
// line never yields more parameters than it has characters. Then the lines are applied as a
// map applies the property file of its quality (the sun, the clip range, one post effect per
// effect line the renderer makes) to a map of the stand-in level model, which is drawn into a
// few frames with the level's projection over the new clip range, the sun and its fill added
// as direct lights and the effects handed to each frame, and ticks.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzLines.h"
#include "MapFrames.h"
#include "StandInModels.h"
#include "engine/core/Log.h"
#include "game/level/map/SceneEffects.h"
#include "game/level/map/SceneProperties.h"
#include "game/level/map/ZqMap.h"
#include "nullrender/NullRender.h"

namespace {

constexpr int kFrames = 4;

void applyAndDraw(const std::vector<std::string>& lines) {
    Level::ZqMap map;
    map.models.push_back(&FuzzModels::level());
    map.loadSceneProperties(lines);
    const Tolm::Matrix44 camera = FuzzFrame::cameraAt({0, -30, 10}, {0, 30, -10});
    for (int frame = 0; frame < kFrames; ++frame) {
        const FuzzFrame::FrameCounts counts = FuzzFrame::drawMapFrame(map, camera, 0.01f * static_cast<float>(frame));
        if (counts.effects != static_cast<int>(Level::sceneEffects().active().size())) __builtin_trap();
    }
    map.models.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        for (bool& off : Tolm::engineLog->levelOff) off = true;
        return true;
    }();
    (void)quiet;
    static Tolm_render::NullRender* render = new Tolm_render::NullRender();
    (void)render;
    const std::vector<std::string> lines = fuzzLines(data, size);
    const Level::ScenePropertiesFile f = Level::readSceneProperties(lines);
    for (const Level::EffectLine& effect : f.effects) {
        if (effect.line < 3 || static_cast<std::size_t>(effect.line) > lines.size()) __builtin_trap();
        if (effect.params.size() > lines[static_cast<std::size_t>(effect.line) - 1].size()) __builtin_trap();
    }
    applyAndDraw(lines);
    return 0;
}
