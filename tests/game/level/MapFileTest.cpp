/*
 * Checks the map file format in both directions: records written as lines must read back equal,
 * and damaged lines must be refused at the right place. The tests change single lines by index in
 * the writer's output, so they depend on the exact layout of a record and on the order of the
 * sample records.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MapFixtures.h"
#include "game/level/map/MapFile.h"

namespace {

using Level::MapFileWriter;
using Level::MapNodeRecord;

// The malformed-file test works out line positions from this order, omni light, spot light, then
// the LOD node; moving or resizing a record shifts them.
std::vector<MapNodeRecord> sampleRecords() {
    MapNodeRecord spot = MapTest::lightRecord(Level::kSpotLightType, "spot 1", MapTest::at(1.5f, -2, 0.1f), true);
    spot.ints[0].setting = 3;
    spot.ints[0].numberB = 0.25f;
    spot.ints[0].id = 7;
    spot.floats[2].minimum = -1;
    // Reads back equal only if the writer puts out enough digits to restore the same float.
    spot.floats[2].maximum = 6.2831855f;
    spot.choices[0].id = 6;
    return {MapTest::lightRecord(Level::kOmniLightType, "omni", MapTest::at(0, 0, 5), false), spot,
            MapTest::namedRecord(Level::kLodObjectType, "tree", "pine"),
            MapTest::namedRecord(Level::kDestructibleType, "b", "barrel_exp"),
            MapTest::namedRecord(Level::kConstructType, "c", "tank")};
}

TEST(MapFile, WriterOutputReadsBackAsTheSameRecords) {
    MapFileWriter writer;
    for (const MapNodeRecord& r : sampleRecords()) writer.add(r);
    const std::vector<std::string> lines = writer.lines();
    EXPECT_EQ(lines[0], "5");
    const Level::MapFileContents read = Level::readMapFile(lines);
    ASSERT_TRUE(read.ok()) << read.problems[0].message;
    EXPECT_EQ(read.nodes, sampleRecords());
}

TEST(MapFile, TextThatIsNotANumberReadsAsZero) {
    MapFileWriter writer;
    writer.add(MapTest::lightRecord(Level::kOmniLightType, "omni", MapTest::at(3, 4, 5), false));
    std::vector<std::string> lines = writer.lines();
    // Index 0 is the node count, then come the type, the name and the matrix in rows of four, so
    // row 0 covers indexes 3 to 6. Plain text reads as 0 here, whereas "nan" in the same place is
    // refused below.
    lines[3] = "one";   // matrix element 0 0
    lines[6] = "7.5x";  // translation x: leading number
    const Level::MapFileContents read = Level::readMapFile(lines);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.nodes[0].matrix.m[0][0], 0.0f);
    EXPECT_EQ(read.nodes[0].matrix.m[0][3], 7.5f);
}

// Every way a map file can be malformed is refused with the line it was found at.
TEST(MapFile, MalformedFilesAreRefusedWithTheirLine) {
    MapFileWriter writer;
    for (const MapNodeRecord& r : sampleRecords()) writer.add(r);
    const std::vector<std::string> good = writer.lines();
    // The LOD node's record starts after two light records.
    const std::size_t lightLines = 17 + 2 * 6 + 3 * 5 + 4 + 2;
    const std::size_t spotLines = 17 + 2 * 6 + 5 * 5 + 4 + 2;
    const std::size_t lodStart = 1 + lightLines + spotLines;
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        int line;
    };
    auto edited = [&](std::size_t index, const std::string& text) {
        std::vector<std::string> lines = good;
        lines[index] = text;
        return lines;
    };
    std::vector<std::string> cut = good;
    cut.resize(good.size() - 1);
    std::vector<std::string> noOptions = good;
    noOptions[lodStart + 17 + 2] = "0";  // the LOD node's option count
    // The option's own line goes along with its count, so the rest of the file stays aligned and
    // the missing option is the one thing wrong.
    noOptions.erase(noOptions.begin() + static_cast<long>(lodStart) + 17 + 4);
    const Case cases[] = {
        {"empty file", {}, 0},
        {"count beyond the lines", edited(0, "99"), 1},
        {"negative count", edited(0, "-1"), 1},
        {"type id 5", edited(1, "5"), 2},
        {"translation x not a number", edited(6, "nan"), 7},
        {"matrix element infinite", edited(lodStart + 2, "-inf"), static_cast<int>(lodStart) + 3},
        {"translation beyond a float", edited(14, "1e39"), 15},
        {"type id -1", edited(lodStart, "-1"), static_cast<int>(lodStart) + 1},
        {"last record cut short", cut, static_cast<int>(good.size()) - 2},
        {"huge parameter count", edited(15, "2000000000"), 19},
        {"negative option count", edited(lodStart + 17 + 2, "-4"), static_cast<int>(lodStart) + 20},
        {"LOD node without options", noOptions, static_cast<int>(lodStart) + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Level::MapFileContents read = Level::readMapFile(c.lines);
        ASSERT_FALSE(read.ok());
        // No partial result is handed out, even where two sound light records come before the bad
        // line.
        EXPECT_TRUE(read.nodes.empty());
        EXPECT_EQ(read.problems[0].line, c.line) << read.problems[0].message;
    }
}

}  // namespace
