// The level map reader over arbitrary lines: a file it accepts writes back to lines that read
// as the same file, and its named nodes are its destructible and construct nodes.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzLines.h"
#include "game/level/map/MapFile.h"
#include "game/level/map/MapNames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
    return 0;
}
