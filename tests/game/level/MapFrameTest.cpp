/*
 * Checks what a map sends to its output for a frame and how its ambient animations and sounds
 * advance. The fixtures connect a recorder to a map, and the tests fill the map's public lists
 * directly, call render or tick and compare the recorded draws, lights and plays. The recorder
 * adds up over frames, so a test that renders again clears it first or counts both frames. Light
 * and LOD fixtures add nodes to the same setup, and the LOD tests also read level files without a
 * map.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "MapFixtures.h"
#include "engine/files/Blob.h"
#include "engine/files/BlobWriter.h"
#include "game/level/map/EditorNode.h"
#include "game/level/map/LodAsset.h"
#include "game/level/map/MapFile.h"
#include "game/level/map/ZqMap.h"

namespace {

using MapTest::at;
using MapTest::RecordingOutput;

// The camera's position goes in the fourth column, the place where the model test also finds it in
// the matrix returned by getCameraFromNode.
Tolm::Matrix44 cameraAt(float x, float y, float z) {
    Tolm::Matrix44 m;
    m.m[0][3] = x;
    m.m[1][3] = y;
    m.m[2][3] = z;
    return m;
}

class MapFrame : public ::testing::Test {
protected:
    // The map is given the recorder that is declared before it, so the recorder is built first and
    // destroyed after the map.
    MapFrame() { map.setOutput(output); }
    Tolm_render::NullRender render;
    RecordingOutput output;
    Level::ZqMap map;
};

TEST_F(MapFrame, LayersDrawAtTheClampedFrameWithAmbientLayersApart) {
    MapTest::TestModel model({{"world", "door", "fx"}, {{"a", 0}, {"b", 1}, {"c", 2}}, 30.0f, 100.0f});
    map.models = {&model.object};
    map.ambientLayers = {{"door", 1.0f, 3.0f, 0.5f}};
    // The layer has an animation time of 2 s and a delay already counted up to its 0.5, so it is
    // drawn at 2 x 30 = 60, whatever time render is given.
    map.ambientStates = {{2.0f, 0.5f}};
    // One model gives two draws: the ambient layer first with its own time, then the remaining
    // layers at the frame of the map's time. The hidden fx layer has a 0 in both masks. 4 s x 30
    // fps is 120, beyond the model's 100 frames.
    map.render(Tolm::Matrix44(), 4.0f, {"fx"});
    ASSERT_EQ(output.draws.size(), 2u);
    EXPECT_EQ(output.draws[0].mask, "010");
    EXPECT_FLOAT_EQ(output.draws[0].frame, 60.0f);  // ambient time 2 s at 30 fps
    EXPECT_EQ(output.draws[1].mask, "100");
    EXPECT_EQ(output.draws[1].frame, 100.0f);  // 120 held at the last frame

    output.clear();
    // With door hidden, the ambient draw would have an empty mask and is left out, while fx is
    // back in the remaining one. 1 s x 30 fps gives frame 30.
    map.render(Tolm::Matrix44(), 1.0f, {"door"});
    ASSERT_EQ(output.draws.size(), 1u);  // a hidden ambient layer is not drawn at all
    EXPECT_EQ(output.draws[0].mask, "101");
    EXPECT_EQ(output.draws[0].frame, 30.0f);
}

TEST_F(MapFrame, AmbientLayersWaitThenLoopAndSoundsPlayEachPeriod) {
    map.ambientLayers = {{"door", 1.0f, 3.0f, 0.5f}};
    map.ambientStates = {{}};
    char sound = 0;
    // The address of a local char is enough, since the recorder only stores the pointer and never
    // reads through it.
    map.ambientSounds = {{reinterpret_cast<Tolm::Sound_Buffer*>(&sound), 20.0f}};
    map.ambientTimers = {0.0f};
    int firstMove = 0, firstLoop = 0;
    std::vector<int> plays;
    float lowest = 10.0f;
    // A tick is 0.01 s, so 4100 ticks are 41 s: enough for two sound periods of 20 s and for many
    // passes through the loop from 1 to 3 s.
    for (int tick = 1; tick <= 4100; ++tick) {
        const float before = map.ambientStates[0].animationTime;
        const std::size_t played = output.plays.size();
        map.tick();
        const float now = map.ambientStates[0].animationTime;
        if (firstMove == 0 && now > 0.0f) firstMove = tick;
        // The time only ever grows except when the loop jumps back, so the first decrease marks
        // the first loop.
        if (firstLoop == 0 && now < before) firstLoop = tick;
        // Collected from the first jump on, because the time before it starts at 0 and would hide
        // a jump to the wrong place.
        if (firstLoop != 0) lowest = std::fmin(lowest, now);
        if (output.plays.size() > played) plays.push_back(tick);
    }
    // The delay sums 0.01 in single precision: 51 ticks until it is no longer below 0.5.
    EXPECT_EQ(firstMove, 52);
    // The loop returns to its start at 1 s and not to 0.
    EXPECT_GE(lowest, 1.0f);
    // The first step is made on tick 52, so the 300th, which brings the time to about 3 s, falls
    // on tick 351; the jump has to come after that.
    EXPECT_GT(firstLoop, 52 + 299);
    ASSERT_GE(plays.size(), 2u);
    EXPECT_EQ(plays[0], 2000);
    // The timer also sums 0.01 in single precision, so the second period may end a tick or two
    // away from 4000.
    EXPECT_NEAR(plays[1], 4000, 2);
}

TEST_F(MapFrame, AmbientLoopsOfNoLengthHoldAndShortLoopsStayInside) {
    // A loop ending at or before its start has nowhere to go back to: the layer plays to its end
    // and holds there. A loop shorter than a tick still stays between its start and end.
    const struct {
        float start, end;
        float low, high;  // where the time stays once it reached the end
    } cases[] = {{3.0f, 3.0f, 3.0f, 3.0f}, {3.0f, 1.0f, 1.0f, 1.0f}, {2.0f, 2.004f, 2.0f, 2.004f}};
    for (const auto& c : cases) {
        // Layer and state are both replaced, so each case starts at time 0, and with no delay it
        // moves from the first ticks on.
        map.ambientLayers = {{"door", c.start, c.end, 0.0f}};
        map.ambientStates = {{}};
        bool reached = false;
        // 1000 ticks are 10 s, well past the latest end at 3 s, so the holding is watched for
        // several seconds.
        for (int tick = 0; tick < 1000; ++tick) {
            map.tick();
            const float now = map.ambientStates[0].animationTime;
            // Once set it stays set, and from that tick on both bounds are checked. For the loop
            // from 3 to 1 the time gets to 1 after about 100 ticks and may then neither pass it
            // nor fall back.
            reached = reached || now >= c.low;
            if (!reached) continue;
            EXPECT_GE(now, c.low) << c.start << " to " << c.end << " at tick " << tick;
            EXPECT_LE(now, c.high) << c.start << " to " << c.end << " at tick " << tick;
        }
        EXPECT_TRUE(reached) << c.start << " to " << c.end;
    }
}

class LightNodes : public MapFrame {
protected:
    // Any type other than the spot becomes an omni light. Nodes are appended, and the tests rely
    // on the lights being recorded in that order.
    void addLight(int type, const Tolm::Matrix34& matrix, bool shadows, bool editor, Tolm::Object* gizmo = nullptr) {
        auto node = type == Level::kSpotLightType ? std::unique_ptr<Level::LightInstance>(new Level::SpotLighInstance)
                                                  : std::unique_ptr<Level::LightInstance>(new Level::OmniLighInstance);
        node->assign(MapTest::lightRecord(type, "light", matrix, shadows));
        node->editorFlag = editor;
        node->gizmo = gizmo;
        map.nodes.push_back(std::move(node));
    }
    // The map sees later changes to this object without another setDistances, which the tests
    // below depend on; it therefore has to stay alive while the map renders.
    Level::LevelDistances distances;
};

TEST_F(LightNodes, NewLightsCarryTheirDefaultParameters) {
    Level::SpotLighInstance spot;
    // Three colour parts come first and the inner and outer cone follow, so index 3 is the first
    // cone; an omni light stops after the colour.
    ASSERT_EQ(spot.floats.size(), 5u);
    EXPECT_EQ(spot.floats[3].name, "inner cone");
    EXPECT_EQ(spot.floats[4].maximum, 6.2831855f);
    Level::OmniLighInstance omni;
    ASSERT_EQ(omni.floats.size(), 3u);
    EXPECT_EQ(omni.floats[2].id, 3);
    ASSERT_EQ(omni.ints.size(), 2u);
    EXPECT_EQ(omni.ints[0].value, 10.0f);
    EXPECT_EQ(omni.ints[0].numberC, 20.0f);
    EXPECT_EQ(omni.ints[1].numberB, 0.01f);
    EXPECT_EQ(omni.ints[1].id, 8);
    ASSERT_EQ(omni.choices.size(), 1u);
    EXPECT_EQ(omni.choices[0].options, (std::vector<std::string>{"ON", "OFF"}));
    // Index 1 is OFF, so a new light has no shadows until the choice is changed.
    EXPECT_EQ(omni.choices[0].selected, 1);
    EXPECT_EQ(omni.choices[0].id, 6);
}

TEST_F(LightNodes, ColourShadowsFarPlaneAndDirection) {
    map.setDistances(distances);
    addLight(Level::kOmniLightType, at(0, 0, 0), true, false);
    // The arguments go row by row, with the position in the last column: (5, 0, 0). The first
    // column is (0, 1, 0), which is where the local X axis ends up.
    Tolm::Matrix34 turned(0, -1, 0, 5, 1, 0, 0, 0, 0, 0, 1, 0);  // 90 degrees about Z
    addLight(Level::kSpotLightType, turned, true, false);
    addLight(Level::kOmniLightType, at(100, 0, 0), false, false);

    // The setting overrules the lights' own choice: the first light is ON and still has to come
    // out without shadows.
    map.settings.additionalShadows = false;
    map.render(Tolm::Matrix44(), 0, {});
    ASSERT_EQ(output.lights.size(), 3u);
    EXPECT_FALSE(output.lights[0].shadows);
    EXPECT_EQ(output.lights[0].colour[0], 1.0f);  // 0.5 x intensity 2
    EXPECT_EQ(output.lights[0].colour[3], 1.0f);
    EXPECT_EQ(output.lights[0].range, 40.0f);
    EXPECT_EQ(output.lights[1].kind, 's');
    // A spot shines along its local X axis, which this matrix turns to +Y.
    EXPECT_EQ(output.lights[1].direction, (Tolm::Vec3{0, 1, 0}));

    output.clear();
    map.settings.additionalShadows = true;
    // The lights at 0 and 5 lie within 50 units of the camera and stay; the one at 100 is left
    // out.
    distances.lightFarPlane = 50.0f;
    map.render(Tolm::Matrix44(), 0, {});
    ASSERT_EQ(output.lights.size(), 2u);
    EXPECT_TRUE(output.lights[0].shadows);
    EXPECT_TRUE(output.lights[1].shadows);

    output.clear();
    // A far plane of 0 means no limit, not a limit at the camera, so the light at 100 returns.
    distances.lightFarPlane = 0.0f;
    map.render(Tolm::Matrix44(), 0, {});
    EXPECT_EQ(output.lights.size(), 3u);
    EXPECT_FALSE(output.lights[2].shadows);  // its choice is OFF
}

TEST_F(LightNodes, ShortParameterListsAndTheGizmo) {
    MapTest::TestModel gizmo({});
    addLight(Level::kOmniLightType, at(0, 0, 0), false, true, &gizmo.object);
    addLight(Level::kSpotLightType, at(0, 0, 0), false, false, &gizmo.object);
    // Cutting the list to three leaves the colour only. The spot then adds no light, and without
    // the editor flag it draws no gizmo either, so the one light and the one draw both come from
    // the omni light.
    map.nodes[1]->floats.resize(3);  // no cones
    map.render(Tolm::Matrix44(), 0, {});
    EXPECT_EQ(output.lights.size(), 1u);
    ASSERT_EQ(output.draws.size(), 1u);
    EXPECT_EQ(output.draws[0].model, &gizmo.object);
    EXPECT_EQ(output.draws[0].scale, 0.7f);

    // Without the editor flag the types request no gizmo.
    MapTest::TestLevel screen;
    auto types = Level::makeEditorNodeTypes();
    // False is the editor flag: the types then ask the screen for no objects and their gizmo stays
    // null.
    for (auto& type : types) type->init(screen, false);
    EXPECT_EQ(screen.objects.size(), 0u);
    EXPECT_EQ(types[0]->gizmo, nullptr);
    EXPECT_EQ(types[1]->displayName(), u"Spot Light");
}

TEST_F(LightNodes, LightsWithValuesThatAreNoNumbersOrReachNothingAddNoLight) {
    // Map files read their numbers with atof, so "nan" and "inf" come through. A NaN or infinite
    // colour, range or cone, or a light reaching nowhere, would put NaN into the light's shadow
    // views and its shader constants (1 / range); such a light adds nothing, the others stay.
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    // isFloat picks the list and index the entry. Floats 0 to 2 are the colour, 3 and 4 the cones;
    // int entry 0 is the range and 1 the intensity.
    const struct {
        int type;
        bool isFloat;
        std::size_t index;
        float value;
    } cases[] = {
        {Level::kOmniLightType, true, 0, nan},   {Level::kOmniLightType, true, 1, inf},
        {Level::kOmniLightType, true, 2, 3e38f},  // 3e38 x intensity 2 overflows
        {Level::kOmniLightType, false, 1, nan},  {Level::kOmniLightType, false, 1, -inf},
        {Level::kOmniLightType, false, 0, nan},  {Level::kOmniLightType, false, 0, inf},
        {Level::kOmniLightType, false, 0, 0.0f}, {Level::kOmniLightType, false, 0, -5.0f},
        {Level::kSpotLightType, true, 3, nan},   {Level::kSpotLightType, true, 4, nan},
        {Level::kSpotLightType, true, 4, inf},   {Level::kSpotLightType, true, 4, 0.0f},
        {Level::kSpotLightType, true, 4, -0.5f}, {Level::kSpotLightType, false, 0, nan},
    };
    for (const auto& c : cases) {
        // The nodes are rebuilt for every case, since the last one left a spoiled value behind.
        map.nodes.clear();
        output.clear();
        addLight(c.type, at(0, 0, 0), true, false);
        addLight(c.type, at(1, 0, 0), true, false);
        // The first light is spoiled and the second, at x = 1, is left good, so the position of a
        // recorded light tells which of them got through.
        Level::EditorNode& bad = *map.nodes[0];
        (c.isFloat ? bad.floats[c.index].value : bad.ints[c.index].value) = c.value;
        map.render(Tolm::Matrix44(), 0, {});
        map.render(Tolm::Matrix44(), 0, {});
        // Two frames without a clear between them must give two lights, one good light a frame.
        ASSERT_EQ(output.lights.size(), 2u) << c.type << (c.isFloat ? " float " : " int ") << c.index << " " << c.value;
        for (const RecordingOutput::Light& light : output.lights) EXPECT_EQ(light.position.x, 1.0f);
    }

    // The same from the file's text.
    Level::MapFileWriter writer;
    writer.add(MapTest::lightRecord(Level::kOmniLightType, "light", at(0, 0, 0), false));
    std::vector<std::string> lines = writer.lines();
    // Guards the index used next: should the layout of the written record change, the test stops
    // here and does not spoil some other line.
    ASSERT_EQ(lines[19], "40");  // the range
    lines[19] = "nan";
    const Level::MapFileContents file = Level::readMapFile(lines);
    // Reading accepts the text, because nan is a number to atof. It is render that leaves the
    // light out.
    ASSERT_TRUE(file.ok());
    map.nodes.clear();
    output.clear();
    addLight(Level::kOmniLightType, at(0, 0, 0), false, false);
    map.nodes[0]->assign(file.nodes[0]);
    map.render(Tolm::Matrix44(), 0, {});
    EXPECT_TRUE(output.lights.empty());
}

class LodObjects : public MapFrame {
protected:
    // Layer order fixes the place in the mask: high is the first character, low the fourth, and
    // detail stands for both the second and the fifth.
    LodObjects() : model({{"high", "detail", "medium", "low", "detail"}, {}}) {
        asset.name = "tree";
        asset.model = &model.object;
        // The first line names the model; each line after it gives a distance and the layers shown
        // up to it. A line that fits neither, like the last, makes no level.
        asset.lines = {"trees/tree.3DN", "50 high,detail", "200 medium", "1000 low", "junk"};
        // Has to come before the next line, because the map receives a copy and would otherwise
        // hold an asset without levels.
        asset.buildLevels();
        map.lodAssets = {asset};
        auto node = std::make_unique<Level::LodObjectInstance>();
        // An index into the map's lodAssets, not a pointer.
        node->lodAsset = 0;
        map.nodes.push_back(std::move(node));
        map.setDistances(distances);
    }
    // The mask drawn with the camera d units away, or "" for none.
    std::string maskAt(float d) {
        // Without this a frame that draws nothing would return the mask of the frame before.
        output.clear();
        map.render(cameraAt(d, 0, 0), 0, {});
        return output.draws.empty() ? "" : output.draws[0].mask;
    }
    MapTest::TestModel model;
    Level::LodAsset asset;
    Level::LevelDistances distances;
};

TEST_F(LodObjects, LevelsAreSortedFarthestFirstWithTheirMasks) {
    ASSERT_EQ(asset.levels.size(), 3u);
    // Distances are kept squared: 1000, 200 and 50 become 1000000, 40000 and 2500.
    EXPECT_EQ(asset.levels[0].squaredDistance, 1000000.0f);
    EXPECT_EQ(asset.levels[1].squaredDistance, 40000.0f);
    EXPECT_EQ(asset.levels[2].squaredDistance, 2500.0f);
    // Both layers named detail are shown.
    EXPECT_EQ(asset.masks, (std::vector<std::string>{"00010", "00100", "11001"}));
    // Building the levels uses up the text lines, so building again needs new ones.
    EXPECT_TRUE(asset.lines.empty());
}

TEST_F(LodObjects, DistanceChoosesTheLevel) {
    struct Case {
        const char* name;
        float distance;
        float factor;
        int detail;
        float tuning;
        float farPlane;
        const char* mask;
    };
    // The factor multiplies the squared distance: 4 x 1000000 is 2000 squared, so 1500 is still
    // inside the last level and 2001 is not. The medium tuning acts on the distance itself: 30
    // counts as 60, past the level at 50. Doubling the square instead would give 1800, still
    // within 2500. A far plane of -1 sets no limit, while 100 removes the object at 120 although
    // its level reaches 200.
    const Case cases[] = {
        {"near", 30, 1, 0, 1, -1, "11001"},
        {"middle", 120, 1, 0, 1, -1, "00100"},
        {"far", 999, 1, 0, 1, -1, "00010"},
        {"beyond every level", 1500, 1, 0, 1, -1, ""},
        {"factor 4 reaches 2000", 1500, 4, 0, 1, -1, "00010"},
        {"factor 4 ends at 2000", 2001, 4, 0, 1, -1, ""},
        {"medium detail, tuning 2", 30, 1, 1, 2, -1, "00100"},
        {"low detail uses its own tuning", 30, 1, 2, 1, -1, "11001"},
        {"beyond the LOD far plane", 120, 1, 0, 1, 100, ""},
        {"inside the LOD far plane", 30, 1, 0, 1, 100, "11001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // These are written to the fixture's object, which the map already refers to, so they take
        // effect at the next render.
        distances.lodDistanceFactor = c.factor;
        distances.lodFarPlane = c.farPlane;
        map.settings.levelOfDetail = c.detail;
        map.settings.lodScaleMedium = c.tuning;
        map.settings.lodScaleLow = 1.0f;
        EXPECT_EQ(maskAt(c.distance), c.mask);
    }
    EXPECT_EQ(map.lodAssets[0].levels[0].squaredDistance, 1000000.0f);  // the factor is not stored
}

TEST_F(LodObjects, ObjectWithoutAssetDrawsNothing) {
    // A negative index means no asset. At the same distance of 30 the object would otherwise draw
    // with the mask 11001.
    static_cast<Level::LodObjectInstance&>(*map.nodes[0]).lodAsset = -1;
    EXPECT_EQ(maskAt(30), "");
}

// A LOD file that makes no level loads, but its objects never draw: said by the game's log and
// by the check rather than passed in silence.
TEST(LodFile, AFileWithoutLevelsIsReported) {
    // One file has no level lines at all, the other has two that cannot be used.
    const std::vector<std::vector<std::string>> files = {{"trees/tree.3DN"}, {"trees/tree.3DN", "junk", "nan high"}};
    for (const std::vector<std::string>& lines : files) {
        const Level::LodFileContents file = Level::readLodFile(lines);
        // Having no levels is a reported problem, not a failure to read.
        EXPECT_TRUE(file.ok);
        EXPECT_TRUE(file.levels.empty());
        ASSERT_FALSE(file.problems.empty()) << lines.size();
        EXPECT_EQ(file.problems.back().line, 0);
        EXPECT_EQ(file.problems.back().message, "no levels; its objects draw nothing");
    }
}

// A level at NaN is never passed by the search for the camera's level, so it was drawn at every
// distance beyond the nearer ones; such lines make no level and are reported.
TEST_F(LodObjects, DistancesThatAreNoFiniteNumberMakeNoLevel) {
    const std::vector<std::string> lines = {"trees/tree.3DN", "50 high,detail", "nan medium",
                                            "1000 low",       "inf medium",     "-inf medium"};
    const Level::LodFileContents file = Level::readLodFile(lines);
    EXPECT_EQ(file.levels.size(), 2u);
    ASSERT_EQ(file.problems.size(), 3u);
    EXPECT_EQ(file.problems[0].line, 3);
    EXPECT_EQ(file.problems[2].line, 6);

    // Changes the map's own copy, as the fixture's asset no longer has any effect on what is
    // drawn.
    map.lodAssets[0].lines = lines;
    map.lodAssets[0].buildLevels();
    EXPECT_EQ(map.lodAssets[0].masks, (std::vector<std::string>{"00010", "11001"}));
    // Without the medium level, 120 lies beyond 50 and falls to the next one at 1000, where only
    // low is shown.
    EXPECT_EQ(maskAt(120), "00010");
    EXPECT_EQ(maskAt(1500), "");
}

}  // namespace
