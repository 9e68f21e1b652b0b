/*
 * Checks how the lines of a scene description and of a scene property file are read, and what a
 * map makes of them. The first tests hand lines straight to the two readers and compare the
 * returned struct, its error and its numbered warnings. The fixture tests follow property lines
 * further: loading them sets the sun, the clip range and the active effects, render passes those
 * to a recording output, and tick binds textures and frees retired effects. The effect records are
 * reached through Level::sceneEffects() and not through the map, so they outlive a single load and
 * must be emptied between tests. The last test runs the whole path from files on disk.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "MapFixtures.h"
#include "draw2d/Image.h"
#include "engine/files/TempFolder.h"
#include "engine/strings/WideNarrow.h"
#include "game/level/map/SceneDescription.h"
#include "game/level/map/SceneEffects.h"
#include "game/level/map/SceneProperties.h"
#include "game/level/map/ZqMap.h"
#include "render/effects/RenderEffect.h"

namespace {

using Level::readSceneDescription;
using Level::readSceneProperties;

// The description reader takes wide lines while the property reader takes plain ones, so only the
// description tests convert their input.
std::vector<Tolm::WString> wide(const std::vector<std::string>& lines) {
    std::vector<Tolm::WString> out;
    for (const std::string& line : lines) out.push_back(Tolm::widen(line));
    return out;
}

// One line for each quality, in the order high, medium, low, so kPaths[1] is the medium one. A
// description without exactly three such lines is refused, which is why tests that expect ok() add
// them.
const std::vector<std::string> kPaths = {"SCEN PARAMS PATH: data/a_high.scnprop",
                                         "SCEN PARAMS PATH MEDIUM: data/a_medium.scnprop",
                                         "SCEN PARAMS PATH LOW: data/a_low.scnprop"};

std::vector<std::string> withPaths(std::vector<std::string> lines) {
    lines.insert(lines.end(), kPaths.begin(), kPaths.end());
    return lines;
}

TEST(SceneDescription, SectionsAndTheirLines) {
    // Spaces are treated by section: the model path keeps the one inside "level 23", while the
    // image path loses those around it and the one before "cube.dds". Text after the colon of the
    // images header is dropped.
    const Level::SceneDescription d = readSceneDescription(
        wide(withPaths({"3DN:", "data/assets/level 23/level.3DN", "", "AMBIENT:", "door:00.01.50,00.03.00,00.00.25",
                        "broken line", "AMBIENT SOUND:", "wind.ogg: 20", "POST PROCES IMAGES: ignored",
                        " data/textures/ cube.dds ", "PARTICLE COLOR MUL: 0.5, 0.6 ,0.7", "data/textures/b.dds",
                        "SEQUENCED:", "data/ignored.3DN", "3DN:", "second.3DN"})),
        "level_config");
    ASSERT_TRUE(d.ok());
    // A second "3DN:" header adds to the same list. The path below "SEQUENCED:" belongs to no
    // section, so it is neither a model nor a warning.
    EXPECT_EQ(d.models, (std::vector<std::string>{"data/assets/level 23/level.3DN", "second.3DN"}));
    ASSERT_EQ(d.ambientLayers.size(), 1u);
    EXPECT_EQ(d.ambientLayers[0].layerName, "door");
    // The last two fields of a time are seconds and hundredths: 00.01.50 gives 1.5 and 00.00.25
    // gives 0.25.
    EXPECT_FLOAT_EQ(d.ambientLayers[0].loopStart, 1.5f);
    EXPECT_FLOAT_EQ(d.ambientLayers[0].loopEnd, 3.0f);
    EXPECT_FLOAT_EQ(d.ambientLayers[0].startDelay, 0.25f);
    ASSERT_EQ(d.warnings.size(), 1u);
    // Lines count from 1 and the blank one counts too, which puts "broken line" at 6. The bad line
    // does not end its section or fail the read.
    EXPECT_EQ(d.warnings[0].line, 6);
    ASSERT_EQ(d.ambientSounds.size(), 1u);
    EXPECT_EQ(d.ambientSounds[0].name, "wind.ogg");
    EXPECT_EQ(d.ambientSounds[0].period, 20.0f);
    // The multiplier line does not end the image section.
    EXPECT_EQ(d.images, (std::vector<std::string>{"data/textures/cube.dds", "data/textures/b.dds"}));
    // Spaces on either side of a comma do not disturb the numbers.
    EXPECT_FLOAT_EQ(d.particleColour[0], 0.5f);
    EXPECT_FLOAT_EQ(d.particleColour[1], 0.6f);
    EXPECT_FLOAT_EQ(d.particleColour[2], 0.7f);
    EXPECT_TRUE(d.sequenced);
    ASSERT_EQ(d.propertyLines.size(), 3u);
    // The word MEDIUM in the line gives quality 1, whatever the position of the line.
    EXPECT_EQ(d.propertyLines[1].quality, 1);
    EXPECT_EQ(d.propertyLines[1].path, "data/a_medium.scnprop");
    // Each path line records how many images were listed above it; here both stand before the
    // paths.
    EXPECT_EQ(d.propertyLines[1].imagesBefore, 2u);

    // Without a multiplier line the colour stays at 1, which leaves particles unchanged, and
    // without its header the level is not sequenced.
    const Level::SceneDescription plain = readSceneDescription(wide(withPaths({"3DN:", "x.3DN"})), "c");
    EXPECT_EQ(plain.particleColour[0], 1.0f);
    EXPECT_FALSE(plain.sequenced);
}

TEST(SceneDescription, AmbientSoundsWithoutAPeriodAboveZeroAreLeftOut) {
    // Zero, a negative number and NaN are all refused, the last because no comparison with NaN can
    // show it to be above 0. A fraction such as 0.5 is enough to keep a sound.
    const Level::SceneDescription d = readSceneDescription(
        wide({"AMBIENT SOUND:", "wind.ogg: 0", "rain.ogg: -5", "hum.ogg: nan", "birds.ogg: 0.5", kPaths[0], kPaths[1],
              kPaths[2]}),
        "level_config");
    ASSERT_TRUE(d.ok());
    ASSERT_EQ(d.ambientSounds.size(), 1u);
    EXPECT_EQ(d.ambientSounds[0].name, "birds.ogg");
    ASSERT_EQ(d.warnings.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(d.warnings[static_cast<std::size_t>(i)].line, i + 2);
        EXPECT_EQ(d.warnings[static_cast<std::size_t>(i)].message,
                  "ambient sound period is not above 0; the sound is left out");
    }
}

TEST(SceneDescription, AmbientLoopEndingAtOrBeforeItsStartIsWarned) {
    // Covers an end equal to the start (2.00 and 2.00), an end before it (3.00 and 1.00), and an
    // end one hundredth after it, which is the smallest loop these times can write and gives no
    // warning.
    const Level::SceneDescription d = readSceneDescription(
        wide({"AMBIENT:", "door:00.02.00,00.02.00,00.00.00", "gate:00.03.00,00.01.00,00.00.00",
              "fan:00.01.00,00.01.01,00.00.00", kPaths[0], kPaths[1], kPaths[2]}),
        "level_config");
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(d.ambientLayers.size(), 3u);  // kept: each plays to its end and holds there
    ASSERT_EQ(d.warnings.size(), 2u);
    EXPECT_EQ(d.warnings[0].line, 2);
    EXPECT_EQ(d.warnings[1].line, 3);
    EXPECT_EQ(d.warnings[0].message, "ambient layer loop ends at or before its start; the layer holds at its end");
}

TEST(SceneDescription, ParticleColourMultiplierThatIsNoFiniteNumberIsNotTaken) {
    // atof reads "nan" and "inf"; every particle of the level would be drawn in that colour.
    for (const char* line : {"PARTICLE COLOR MUL: nan, 1, 1", "PARTICLE COLOR MUL: 0.5, inf, 1",
                             "PARTICLE COLOR MUL: 0.5, 1, -1e999"}) {
        const Level::SceneDescription d = readSceneDescription(wide(withPaths({line})), "level_config");
        ASSERT_TRUE(d.ok());
        // One bad channel drops the whole line: the valid 0.5 before "inf" is not taken either, so
        // a colour is never half set.
        for (float channel : d.particleColour) EXPECT_EQ(channel, 1.0f) << line;
        ASSERT_EQ(d.warnings.size(), 1u) << line;
        EXPECT_EQ(d.warnings[0].line, 1);
    }
}

TEST(SceneDescription, NotExactlyThreePropertyPathsIsRefused) {
    // Too few, too many and none. The second case repeats a path, which shows that lines are
    // counted and not distinct files.
    const std::vector<std::vector<std::string>> cases = {
        {kPaths[0], kPaths[1]},
        {kPaths[0], kPaths[1], kPaths[2], kPaths[2]},
        {},
    };
    for (const auto& lines : cases) {
        const Level::SceneDescription d = readSceneDescription(wide(lines), "data/levels/x/x_config");
        // The error starts with the name passed as second argument, so the text tells which
        // description was refused.
        EXPECT_EQ(d.error, "data/levels/x/x_config: nie podano wszystkich sciezek do sceneparams!");
    }
}

// Three path lines that do not name one file per quality pass the count, but at a quality none
// names no property file is read: the level runs without its sun, range and effects.
TEST(SceneDescription, AQualityWithoutAPropertyFileIsWarned) {
    // The middle line lacks the word MEDIUM, so it reads as the same quality as the first one and
    // leaves quality 1 without a file.
    const Level::SceneDescription d =
        readSceneDescription(wide({kPaths[0], "SCEN PARAMS PATH: data/b.scnprop", kPaths[2]}), "level_config");
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(d.propertyLines.size(), 3u);
    ASSERT_EQ(d.warnings.size(), 1u);
    EXPECT_EQ(d.warnings[0].line, 0);
    EXPECT_EQ(d.warnings[0].message, "no scene property file for the medium quality; at that setting none is read");
}

TEST(SceneProperties, SunRangeAndEffectLines) {
    // Counted from 1, the sun values checked below are the fifth (on), the ninth (splits, 2), the
    // eleventh (intensity, 1.2), the fifteenth (last fill colour, 0.9) and the sixteenth (fill
    // alpha, 1).
    const Level::ScenePropertiesFile f = readSceneProperties(
        {"sun 1 0.95 0.9 1 1 50 30 100 2 0 1.2 0.3 0.6 0.7 0.9 1", "range 0.5 900",
         "FX Glow multiplier 1 0 0 0 lightshafts 0.5 0 0 0", "# note", "FX ColorCorrection T tx \"/textures/t.dds\"",
         "FX Glow A 1 0 0 0 B 0.8 0 0 0", "FX Blur single", "FX Blur A 1 2 3 4 word"});
    ASSERT_TRUE(f.hasSun);
    EXPECT_TRUE(f.sun.on);
    EXPECT_EQ(f.sun.splits, 2);
    EXPECT_FLOAT_EQ(f.sun.intensity, 1.2f);
    EXPECT_FLOAT_EQ(f.sun.fillColour[2], 0.9f);
    EXPECT_EQ(f.sun.fillAlpha, 1.0f);
    ASSERT_TRUE(f.hasRange);
    EXPECT_EQ(f.nearClip, 0.5f);
    EXPECT_EQ(f.farClip, 900.0f);
    // Every FX line gives an entry, even one whose parameters could not be read, and two lines for
    // Glow stay two entries. The "#" line gives neither an entry nor a warning.
    ASSERT_EQ(f.effects.size(), 5u);
    const auto& glow = f.effects[2].params;
    // A parameter is a name with four numbers, and one line can hold several in a row.
    ASSERT_EQ(glow.size(), 2u);
    EXPECT_EQ(glow[0].name, "A");
    EXPECT_EQ(glow[0].values[0], 1.0f);
    EXPECT_EQ(glow[1].name, "B");
    EXPECT_FLOAT_EQ(glow[1].values[0], 0.8f);
    ASSERT_EQ(f.effects[1].params.size(), 1u);
    EXPECT_TRUE(f.effects[1].params[0].texture);
    // The path in the file starts at "/textures", and the reader puts "data" in front of it.
    EXPECT_EQ(f.effects[1].params[0].path, "data/textures/t.dds");
    // Text that fits no parameter form ends its line's parameters with a warning.
    EXPECT_TRUE(f.effects[3].params.empty());
    EXPECT_EQ(f.effects[4].params.size(), 1u);
    // One warning is for "single", which has no values after it, and one for the trailing "word";
    // the parameter A before that word is kept.
    EXPECT_EQ(f.warnings.size(), 2u);

    // A line with too few values sets nothing, so no caller sees a sun or a range that is only
    // partly filled.
    const Level::ScenePropertiesFile oneValue = readSceneProperties({"sun 1", "range 0.5"});
    EXPECT_FALSE(oneValue.hasSun);
    EXPECT_FALSE(oneValue.hasRange);
}

TEST(SceneProperties, SunRangeAndEffectNumbersThatWouldMakeNaNAreRefused) {
    // The numbers are read with atof, so "nan" and "inf" come through; a sun or a clip range built
    // from them, or from a product that overflows, gives NaN directions, colours and projections.
    const std::string good = "sun 1 1 1 1 1 45 0 100 2 0 1 0.5 1 1 1 1";
    // The last two entries hold only finite numbers, but a product overflows a float: 3e38 times
    // the intensity 2, and 3e38 times the fill strength 2, both give 6e38 where the limit is about
    // 3.4e38.
    const std::vector<std::string> badSuns = {
        "sun nan 1 1 1 1 45 0 100 2 0 1 0.5 1 1 1 1",  "sun 1 1 1 1 1 nan 0 100 2 0 1 0.5 1 1 1 1",
        "sun 1 1 1 1 1 45 inf 100 2 0 1 0.5 1 1 1 1",  "sun 1 1 1 1 1 45 0 nan 2 0 1 0.5 1 1 1 1",
        "sun 1 1 1 1 1 45 0 100 2 nan 1 0.5 1 1 1 1",  "sun 1 1 1 1 1 45 0 100 2 0 -inf 0.5 1 1 1 1",
        "sun 1 1 1 1 1 45 0 100 2 0 1 0.5 1 1 1 nan",  "sun 3e38 1 1 1 1 45 0 100 2 0 2 0.5 1 1 1 1",
        "sun 1 1 1 1 1 45 0 100 2 0 1 2 1 3e38 1 1",
    };
    for (const std::string& sun : badSuns) {
        // The range line is valid, so the single warning can only be the one for the sun.
        const Level::ScenePropertiesFile f = readSceneProperties({sun, "range 0.5 900"});
        EXPECT_FALSE(f.hasSun) << sun;
        ASSERT_EQ(f.warnings.size(), 1u) << sun;
        EXPECT_EQ(f.warnings[0].line, 1);
    }
    // The same shape of line with ordinary numbers passes, so the refusals above come from the
    // changed values and not from the layout.
    EXPECT_TRUE(readSceneProperties({good}).hasSun);

    // A distance below 0 would take a fractional power of a negative number for every shadow
    // cascade: the sun still lights, without cascades.
    const Level::ScenePropertiesFile behind = readSceneProperties({"sun 1 1 1 1 1 45 0 -100 2 0 1 0.5 1 1 1 1"});
    ASSERT_TRUE(behind.hasSun);
    // The line asks for 2 splits and gets 0, because its eighth value, the distance, is -100.
    EXPECT_EQ(behind.sun.splits, 0);
    EXPECT_EQ(behind.warnings.size(), 1u);

    // A number that is not finite costs only its own parameter: "density" and "end" go, while
    // "colour" between them is still read. Text that fits no parameter form, by contrast, ends the
    // line.
    const Level::ScenePropertiesFile fx =
        readSceneProperties({good, "range 0.5 900", "FX Fog density nan 0 0 0 colour 1 1 1 1 end 1 inf 0 0"});
    ASSERT_EQ(fx.effects.size(), 1u);
    ASSERT_EQ(fx.effects[0].params.size(), 1u);
    EXPECT_EQ(fx.effects[0].params[0].name, "colour");
    ASSERT_EQ(fx.warnings.size(), 2u);
    EXPECT_EQ(fx.warnings[0].line, 3);

    // The near distance must be above 0 and the far one above the near one, so equal distances (5
    // and 5) are refused as well.
    for (const char* range :
         {"range nan 900", "range 0.5 inf", "range 0 900", "range -1 900", "range 5 5", "range 900 5"}) {
        const Level::ScenePropertiesFile f = readSceneProperties({good, range});
        EXPECT_FALSE(f.hasRange) << range;
        ASSERT_EQ(f.warnings.size(), 1u) << range;
        EXPECT_EQ(f.warnings[0].line, 2);
    }
}

// A line of many effect parameters is read in time in proportion to its length: no slower than
// the same parameters each on a line of its own. Read by copying what was left at every
// parameter, a line of a few megabytes held the level's load for minutes.
TEST(SceneProperties, ALongEffectLineReadsAsFastAsItsParametersOnLinesOfTheirOwn) {
    // Each parameter adds 10 characters, so the long line grows to about 500,000, enough for work
    // that rises with the square of the length to stand out.
    constexpr std::size_t kParams = 50000;
    std::vector<std::string> oneLine = {"sun 1 1 1 1 1 45 0 100 2 0 1 0.5 1 1 1 1", "range 1 2", "FX Glow"};
    std::vector<std::string> ownLines = {oneLine[0], oneLine[1]};
    for (std::size_t i = 0; i < kParams; ++i) {
        oneLine[2] += " a 1 2 3 4";
        ownLines.push_back("FX Glow a 1 2 3 4");
    }
    // Keeps the shortest of three runs, since a pause of the machine can only lengthen a run. The
    // checks on count and last value stand outside the measured time and stop a reader that gives
    // up early from passing as fast.
    const auto fastest = [&](const std::vector<std::string>& lines) {
        double best = 1e9;
        for (int run = 0; run < 3; ++run) {
            const auto start = std::chrono::steady_clock::now();
            const Level::ScenePropertiesFile file = readSceneProperties(lines);
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            std::size_t params = 0;
            for (const Level::EffectLine& effect : file.effects) params += effect.params.size();
            EXPECT_EQ(params, kParams);
            EXPECT_EQ(file.effects.back().params.back().values[3], 4.0f);
        }
        return best;
    };
    // Short lines serve as the yardstick: their cost grows with their number, even where reading a
    // single line is slow for its length.
    const double own = fastest(ownLines);
    const double one = fastest(oneLine);
    // Comparing two times from the same machine avoids a fixed limit in seconds; the factor 4
    // leaves room for noise.
    EXPECT_LT(one, 4 * own) << "one line " << one << " s, own lines " << own << " s";
}

// Gives each test a map that draws into a recorder, and leaves the shared effect list empty for
// the next test.
class SceneEffectsTest : public ::testing::Test {
protected:
    SceneEffectsTest() { map.setOutput(output); }
    // The order matters: the empty load retires the active effects, render counts as the drawn
    // frame they wait for, and only then does tick free them. This runs in the destructor body,
    // while the map, output and render members are all still alive.
    ~SceneEffectsTest() override {
        map.loadSceneProperties({});
        map.render(Tolm::Matrix44(), 0, {});
        map.tick();
    }
    // Gives the first float of a parameter, or -1 when the effect has no such name. The record
    // index is not checked, so tests assert the size of the active list first.
    float paramValue(std::size_t record, const char* name) {
        const Tolm_render::EffectParam* p = Level::sceneEffects().active()[record].effect->findParam(name);
        return p != nullptr ? *static_cast<float*>(p->value) : -1.0f;
    }
    // Gives 0 both for a missing parameter and for one with no texture bound, so a 0 alone does
    // not prove that the parameter exists.
    uintptr_t textureHandle(std::size_t record, const char* name) {
        const Tolm_render::EffectParam* p = Level::sceneEffects().active()[record].effect->findParam(name);
        return p != nullptr ? *static_cast<uintptr_t*>(p->value) : 0;
    }

    // Members are destroyed in reverse order, so the map goes before the output it was given and
    // before the renderer.
    Tolm_render::NullRender render;
    MapTest::RecordingOutput output;
    Level::ZqMap map;
};

TEST_F(SceneEffectsTest, EffectsAreMadeFromLinesAndGivenToEveryFrame) {
    const std::string sun = "sun 1 1 1 1 1 45 0 100 2 0 1 0.5 1 1 1 1";
    // The Warp line is well formed but makes no effect, so Glow is the only active record.
    map.loadSceneProperties({sun, "range 2 500", "FX Glow multiplier 1 0 0 0 lightshafts 0.5 0 0 0",
                             "FX Warp A 1 1 1 1"});
    ASSERT_EQ(Level::sceneEffects().active().size(), 1u);
    EXPECT_EQ(paramValue(0, "multiplier"), 1.0f);
    EXPECT_EQ(paramValue(0, "lightshafts"), 0.5f);
    EXPECT_EQ(map.nearClip, 2.0f);
    map.render(Tolm::Matrix44(), 0, {});
    ASSERT_EQ(output.effects.size(), 1u);
    // The frame receives the very effect held by the record, not a copy, so the record has to
    // outlive the frame.
    EXPECT_EQ(output.effects[0], Level::sceneEffects().active()[0].effect);
    EXPECT_EQ(output.lights.size(), 2u);  // sun and fill

    // Two lines: the effects go, the range line with one value changes nothing, and a file
    // without a sun line keeps the sun.
    map.loadSceneProperties({"sun 1 1 1 1 0 45 0 100 2 0 1 0.5 1 1 1 1", "range 0.5"});
    EXPECT_TRUE(Level::sceneEffects().active().empty());
    EXPECT_EQ(Level::sceneEffects().retired().size(), 1u);
    EXPECT_EQ(map.nearClip, 2.0f);
    EXPECT_EQ(map.farClip, 500.0f);
    EXPECT_FALSE(map.sun.on);
    // Follows a load that switched the sun off through the fifth value of its line; an empty file
    // leaves it off and does not return to a default.
    map.loadSceneProperties({});
    EXPECT_FALSE(map.sun.on);
    map.loadSceneProperties({sun});
    // Forgets the lights of the earlier render, so the count below is for one frame only.
    output.clear();
    map.render(Tolm::Matrix44(), 0, {});
    ASSERT_EQ(output.lights.size(), 2u);
    // Elevation 45, azimuth 0: the sun shines down along +X, the fill up.
    EXPECT_NEAR(output.lights[0].direction.x, -0.70710678f, 1e-6f);
    // At elevation 45 and azimuth 0 both parts have the length cos 45 = sin 45 = 0.70710678. The
    // fill has the x of the sun with the opposite sign and the same z.
    EXPECT_NEAR(output.lights[0].direction.z, -0.70710678f, 1e-6f);
    EXPECT_NEAR(output.lights[1].direction.x, 0.70710678f, 1e-6f);
    EXPECT_NEAR(output.lights[1].direction.z, -0.70710678f, 1e-6f);
    // Only the sun gets the shadow splits of its line; the fill has none.
    EXPECT_EQ(output.lights[0].splits, 2);
    EXPECT_EQ(output.lights[1].splits, 0);
    // Fill strength 0.5 times its red value 1.
    EXPECT_EQ(output.lights[1].colour[0], 0.5f);
}

TEST_F(SceneEffectsTest, CreatedImagesGoOnlyAfterADrawnFrame) {
    const std::string sun = "sun 1 1 1 1 1 45 0 100 2 0 1 0.5 1 1 1 1";
    // Neither path is in the map's image table, so the effect creates both images itself.
    map.loadSceneProperties({sun, "range 1 2", "FX ColorCorrection T tx \"/textures/a.dds\" U tx \"/textures/b.dds\""});
    ASSERT_EQ(Level::sceneEffects().active().size(), 1u);
    EXPECT_EQ(Level::sceneEffects().active()[0].images.size(), 2u);  // both kept with the record

    map.loadSceneProperties({sun, "range 1 2"});
    ASSERT_EQ(Level::sceneEffects().retired().size(), 1u);
    // A tick alone leaves the retired record in place. It takes a render after the retirement and
    // then a tick, as the next lines show.
    map.tick();  // no frame drawn since the effect went
    EXPECT_EQ(Level::sceneEffects().retired().size(), 1u);
    map.render(Tolm::Matrix44(), 0, {});
    map.tick();
    EXPECT_TRUE(Level::sceneEffects().retired().empty());
}

// Each texture the image table lacks is read from its file at once: a path named again, by a
// parameter, an effect or a line repeated many times over, is one image, not a copy of the
// picture per mention.
TEST_F(SceneEffectsTest, ATextureNamedAgainIsLoadedOnce) {
    const std::string sun = "sun 1 1 1 1 1 45 0 100 2 0 1 0.5 1 1 1 1";
    std::vector<std::string> lines = {sun, "range 1 2"};
    // No space stands between the closing quote and the next name U: the quote alone ends the
    // path.
    for (int i = 0; i < 50; ++i) lines.push_back("FX ColorCorrection T tx \"/textures/a.dds\"U tx \"/textures/b.dds\"");
    lines.push_back("FX Glow T tx \"/textures/a.dds\"T tx \"/textures/a.dds\"");
    map.loadSceneProperties(lines);
    const std::vector<Level::SceneEffect>& active = Level::sceneEffects().active();
    ASSERT_EQ(active.size(), 51u);
    // Images are summed over all records because a record that only reuses an image does not own
    // it: 51 records and 102 mentions still give 2.
    std::size_t images = 0;
    for (const Level::SceneEffect& record : active) images += record.images.size();
    EXPECT_EQ(images, 2u);
    // Every mention waits for the one image of its path.
    ASSERT_EQ(active[50].pending.size(), 2u);
    EXPECT_EQ(active[50].pending[0].image, active[0].pending[0].image);
    EXPECT_NE(active[0].pending[0].image, active[0].pending[1].image);

    // Owners and users of the shared images retire together here, and one frame and one tick clear
    // them all.
    map.loadSceneProperties({sun, "range 1 2"});
    map.render(Tolm::Matrix44(), 0, {});
    map.tick();
    EXPECT_TRUE(Level::sceneEffects().retired().empty());
}

// A texture path of a property file is read below the data folder: one that climbs out of it
// is not read, and its parameter gets no texture.
TEST_F(SceneEffectsTest, ATexturePathOutOfTheDataFolderIsNotRead) {
    const std::string sun = "sun 1 1 1 1 1 45 0 100 2 0 1 0.5 1 1 1 1";
    // Below "data", the first path climbs one level and the second enters a folder and then climbs
    // three. The third uses backslashes, which must count as separators too.
    map.loadSceneProperties({sun, "range 1 2",
                             "FX ColorCorrection T tx \"/../outside.dds\" U tx \"/textures/../../../x.dds\"",
                             "FX Glow T tx \"\\..\\outside.dds\" U tx \"/textures/b.dds\""});
    const std::vector<Level::SceneEffect>& active = Level::sceneEffects().active();
    ASSERT_EQ(active.size(), 2u);
    EXPECT_TRUE(active[0].images.empty());
    // A refused path leaves no waiting entry, so no later tick can bind it.
    EXPECT_TRUE(active[0].pending.empty());
    EXPECT_EQ(textureHandle(0, "T"), 0u);
    EXPECT_EQ(textureHandle(0, "U"), 0u);
    ASSERT_EQ(active[1].images.size(), 1u) << "a path inside the data folder is read";
    ASSERT_EQ(active[1].pending.size(), 1u);
    // The refused T does not stop the rest of its line: U is still read and waits for its image.
    EXPECT_EQ(active[1].pending[0].parameter, "U");
}

TEST_F(SceneEffectsTest, ListedImageIsBoundOnceReady) {
    Tolm::Image listed;
    // The key is the full path with "data" in front, as the property reader builds it from
    // "/textures/cube.dds".
    map.postProcessImages["data/textures/cube.dds"] = &listed;
    map.loadSceneProperties(
        {"sun 1 1 1 1 1 45 0 100 2 0 1 0.5 1 1 1 1", "range 1 2", "FX ColorCorrection color_cube tx \"/textures/cube.dds\""});
    ASSERT_EQ(Level::sceneEffects().active().size(), 1u);
    // The listed image belongs to the test, so the record owns none and only waits for it.
    EXPECT_TRUE(Level::sceneEffects().active()[0].images.empty());
    EXPECT_EQ(textureHandle(0, "color_cube"), 0u);
    // Ticking before the image has been created binds nothing and keeps the entry waiting.
    map.tick();
    EXPECT_EQ(textureHandle(0, "color_cube"), 0u);
    ASSERT_TRUE(listed.create(4, 4, 21, 0));
    // Creating the image does not touch the parameter; the next tick finds it ready, binds it and
    // removes the waiting entry.
    map.tick();
    EXPECT_NE(textureHandle(0, "color_cube"), 0u);
    EXPECT_TRUE(Level::sceneEffects().active()[0].pending.empty());
    // The listed image is a local and goes before the fixture is torn down, so the effect bound to
    // it is retired while the image still exists.
    map.loadSceneProperties({});
}

// The description reads the property file of the current quality only.
TEST(SceneDescriptionLoad, OnlyTheCurrentQualitysPropertyFileIsRead) {
    Tolm_render::NullRender render;
    TempFolder folder;
    const std::string high = folder.write("a_high.scnprop", "sun 1 1 1 1 1 10 0 100 2 0 1 1 1 1 1 1\nrange 1 100\n");
    const std::string medium = folder.write("a_medium.scnprop", "sun 1 1 1 1 1 20 0 100 2 0 1 1 1 1 1 1\nrange 2 200\n");
    // The low path names a file that is not written here. The load still succeeds, because at
    // quality 1 that file is not opened.
    const std::string config = folder.write(
        "a_config", "3DN:\nmodel.3DN\nSCEN PARAMS PATH: " + high + "\nSCEN PARAMS PATH MEDIUM: " + medium +
                        "\nSCEN PARAMS PATH LOW: " + folder.file("none") + "\nAMBIENT SOUND:\nwind.ogg:20\n");
    MapTest::TestLevel screen;
    MapTest::TestModel model({});
    screen.provide("model.3DN", &model.object);
    MapTest::RecordingOutput output;
    Level::ZqMap map;
    map.setOutput(output);
    map.settings.scenePropertyQuality = 1;
    std::string loaded;
    ASSERT_TRUE(map.loadDescription(screen, config, &loaded));
    // The last argument receives the path of the property file that was read. Elevation 20 and far
    // distance 200 confirm it, as the high file would give 10 and 100.
    EXPECT_EQ(loaded, medium);
    EXPECT_EQ(map.sun.elevation, 20.0f);
    EXPECT_EQ(map.farClip, 200.0f);
    EXPECT_EQ(map.models, (std::vector<Tolm::Object*>{&model.object}));
    EXPECT_EQ(output.soundRequests, (std::vector<std::string>{"wind.ogg"}));

    // Only two path lines, so the load returns false and prints the reader's error instead of
    // throwing.
    const std::string bad = folder.write("b_config", "SCEN PARAMS PATH: x\nSCEN PARAMS PATH MEDIUM: y\n");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(map.loadDescription(screen, bad, &loaded));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("nie podano wszystkich sciezek do sceneparams!"),
              std::string::npos);
}

}  // namespace
