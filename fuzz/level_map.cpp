// The level map reader over arbitrary lines: a file it accepts writes back to lines that read
// as the same file, and its named nodes are its destructible and construct nodes. Then the
// lines load as a level loads its map (its nodes made by the level's node types, no models and
// no LOD files), the map starts and is drawn into a frame that culls and collects what its
// nodes place, and ticks.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "FuzzLines.h"
#include "MapFrames.h"
#include "engine/core/Log.h"
#include "engine/files/Blob.h"
#include "game/level/map/EditorNode.h"
#include "game/level/map/MapFile.h"
#include "game/level/map/MapNames.h"
#include "game/level/map/ZqMap.h"
#include "nullrender/NullRender.h"

namespace {

constexpr int kTicks = 5;

void loadAndDraw(const std::vector<std::string>& lines) {
    static const auto* nodeTypes = new std::vector<std::unique_ptr<Level::EditorNodeType>>(Level::makeEditorNodeTypes());
    static const Blob* archive = new Blob("fuzz.zip", {}, nullptr);
    FuzzFrame::StandInLevel level;
    Level::ZqMap map;
    std::vector<Tolm::WString> enemyTypes;
    if (!map.loadMapLines(*archive, level, lines, "fuzz.map", {}, *nodeTypes, enemyTypes)) return;
    map.assignLodAssets();

    const Tolm::Matrix44 camera = FuzzFrame::cameraAt({0, -40, 15}, {0, 40, -15});
    for (int tick = 0; tick < kTicks; ++tick) FuzzFrame::drawMapFrame(map, camera, 0.01f * static_cast<float>(tick));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The map's load reports as it goes; the fuzzer's own output is what matters here.
    static const bool quiet = [] {
        for (bool& off : Tolm::engineLog->levelOff) off = true;
        return std::freopen("/dev/null", "w", stdout) != nullptr;
    }();
    (void)quiet;
    static Tolm_render::NullRender* render = new Tolm_render::NullRender();
    (void)render;
    const std::vector<std::string> lines = fuzzLines(data, size);
    const Level::MapFileContents first = Level::readMapFile(lines);
    if (!first.ok()) {
        if (!first.nodes.empty()) __builtin_trap();
        return 0;
    }
    Level::MapFileWriter writer;
    for (const Level::MapNodeRecord& node : first.nodes) writer.add(node);
    const std::vector<std::string> written = writer.lines();
    const Level::MapFileContents second = Level::readMapFile(written);
    if (!second.ok() || second.nodes.size() != first.nodes.size()) __builtin_trap();
    Level::MapFileWriter again;
    for (const Level::MapNodeRecord& node : second.nodes) again.add(node);
    if (again.lines() != written) __builtin_trap();

    std::size_t named = 0;
    for (const Level::MapNodeRecord& node : first.nodes)
        if (node.type == Level::kDestructibleType || node.type == Level::kConstructType) ++named;
    if (Level::nameMapNodes(first.nodes).named.size() != named) __builtin_trap();
    loadAndDraw(lines);
    return 0;
}
