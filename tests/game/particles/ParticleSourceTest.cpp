/*
 * Checks how particle source text becomes emitter settings, at three levels: single lines applied
 * to an emitter in memory, whole folders compiled through library calls, and the command-line
 * compiler run as a child process. Most inputs are written into a temporary folder, with PNG bytes
 * made on the spot, so a test states both the source and the expected numbers. Library results are
 * compared field by field; tool runs are judged by exit status, standard error and the files left
 * behind, and successful output is loaded back through the game's reader. The last tests use the
 * project's own README and sample systems instead.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/files/TempFolder.h"
#include "engine/strings/WideNarrow.h"
#include "game/particles/ParticleFile.h"
#include "game/particles/ParticleSource.h"
#include "LogCapture.h"
#include "ParticleFixtures.h"
#include "render/image/Image.h"
#include "render/image/PngFile.h"

namespace {

// Sources give angles in degrees while emitters hold radians: 90 becomes about 1.570796.
constexpr float kRad = 3.14159265f / 180.0f;

// Starts from a default emitter, so a line that is ignored shows up as a default value in the
// result. The source names matter only to lines that name another source, hence the default list.
ParticleEmitterDef fromLines(const std::vector<std::string>& lines,
                             const std::vector<std::string>& sources = {"sparks", "sparks2"}) {
    std::vector<Tolm::WString> wide;
    for (const std::string& line : lines) wide.push_back(Tolm::widen(line));
    ParticleEmitterDef e;
    applyParticleSourceLines(e, wide, sources);
    return e;
}

// A picture one row high whose pixels have these red and alpha values.
std::string curvePicture(const std::vector<std::pair<int, int>>& pixels) {
    Tolm_render::Image image;
    image.format = Tolm::Gpu::Format::A8R8G8B8;
    image.width = static_cast<int>(pixels.size());
    image.height = 2;
    image.mipLevels = 1;
    EXPECT_TRUE(Tolm_render::layoutImage(image));
    uint8_t* row = image.data(0, 0);
    for (size_t x = 0; x < pixels.size(); ++x) {
        // In memory an A8R8G8B8 pixel is blue, green, red, alpha on a little-endian machine, so
        // red is byte 2 and alpha byte 3. For pixel 1 those are bytes 6 and 7 of the row.
        row[x * 4 + 2] = static_cast<uint8_t>(pixels[x].first);
        row[x * 4 + 3] = static_cast<uint8_t>(pixels[x].second);
    }
    const std::vector<uint8_t> png = Tolm_render::writePng(image);
    // PNG data contains zero bytes, so the string is built from a range; building it from a
    // character pointer would stop at the first zero.
    return std::string(png.begin(), png.end());
}

// The outcome of one tool run: its exit code, or -1 when there was no normal exit, and everything
// it wrote to standard error.
struct ToolRun {
    int status;
    std::string err;
};

ToolRun runCompiler(const std::string& arguments, const TempFolder& dir) {
    // The shell splits this command, so the arguments must hold no paths with spaces. Standard
    // output is dropped, which means a message a test looks for has to arrive on standard error.
    // Each run overwrites the "err" file, so several runs in one folder each see their own
    // messages only.
    const std::string command = std::string(TOLM_PARTICLE_TOOL) + " " + arguments + " >/dev/null 2>" + dir.file("err");
    const int status = std::system(command.c_str());
    // std::system returns a wait status rather than an exit code, so the code has to be extracted.
    // The -1 matches neither the 0 nor the 1 the tests expect, so an abnormal end fails them.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, dir.read("err")};
}

}  // namespace

// A single value fills both ends of the range, and a missing key or a missing number gives 0;0
// rather than an error. Spaces around the ";" and words after the last number are ignored.
TEST(ParticleSource, RangesTakeOneOrTwoValues) {
    const struct {
        const char* text;
        const char* key;
        ParticleRange expected;
    } cases[] = {
        {"CZAS POMIEDZY BURSTAMI: 0.5;1.5", "CZAS POMIEDZY BURSTAMI:", {0.5f, 1.5f}},
        {"CZAS POMIEDZY BURSTAMI: 2", "CZAS POMIEDZY BURSTAMI:", {2.0f, 2.0f}},
        {"X: -1 ; 3 units", "X:", {-1.0f, 3.0f}},
        {"X: junk", "X:", {0.0f, 0.0f}},
        {"no key here", "X:", {0.0f, 0.0f}},
        {"KIERUNEK WYRZUTU: L: 0;360 B: 80;90", "B:", {80.0f, 90.0f}},
        // A ";" after another key's label belongs to that key's range, not to a single value.
        {"KIERUNEK WYRZUTU: L: 45 B: 10;20", "L:", {45.0f, 45.0f}},
        {"KIERUNEK WYRZUTU: L:45B:10;20", "L:", {45.0f, 45.0f}},
        {"KIERUNEK WYRZUTU: B: 10 L: 0;360", "B:", {10.0f, 10.0f}},
        {"KIERUNEK WYRZUTU: B: 10 L: 0;360", "L:", {0.0f, 360.0f}},
    };
    // The key is passed separately from the line, so one direction line can be read twice, for
    // "L:" and for "B:". In "L: 45 B: 10;20" the search for a second "L:" value has to end at
    // "B:", which gives 45;45 and not 45;20.
    for (const auto& c : cases)
        EXPECT_EQ(parseParticleRange(Tolm::widen(c.text), Tolm::widen(c.key)), c.expected) << c.text;
}

TEST(ParticleSource, KeysSetTheirFields) {
    EXPECT_EQ(fromLines({"TRYB BLENDOWANIA: multiply2x"}).blendMode, 4);
    EXPECT_EQ(fromLines({"TRYB BLENDOWANIA: additive"}).blendMode, 2);
    EXPECT_EQ(fromLines({"TRYB BLENDOWANIA: Additive"}).blendMode, 1) << "case-sensitive; the default stays";
    EXPECT_TRUE(fromLines({"GLOW: NONE"}).glow) << "the line contains ON";
    EXPECT_FALSE(fromLines({"GLOW: off"}).glow);
    EXPECT_EQ(fromLines({"QUAD TYPE: Shadowed"}).quadKind, 3);
    // Gravity is written as a positive pull and stored negated, as the only sample of the z
    // acceleration curve. One sample means a constant, so 9.81 pulls down at -9.81 for the whole
    // life.
    EXPECT_EQ(fromLines({"SILA GRAWITACJI: 9.81"}).accelCurve[2], std::vector<float>{-9.81f});
    EXPECT_EQ(fromLines({"ROZMIAR CZASTECZKI: 3 // three"}).size, (ParticleRange{3.0f, 3.0f}));
    // Here and in the indented line below, the text does not begin with the key, so the size keeps
    // its default of 1;1.
    EXPECT_EQ(fromLines({"// ROZMIAR CZASTECZKI: 3"}).size, (ParticleRange{1.0f, 1.0f}));
    EXPECT_EQ(fromLines({"  ROZMIAR CZASTECZKI: 3"}).size, (ParticleRange{1.0f, 1.0f})) << "keys start the line";
    EXPECT_TRUE(fromLines({"PLYNNY SLAD: true"}).smoothTrail);

    const ParticleEmitterDef e = fromLines({"POCZATKOWA ROTACJA: 90", "PREDKOSC ROTACJI: -180;180",
                                            "SILA HAMOWANA ROTACJI: 45", "OPOR POWIETRZA: 0.25",
                                            "DLUGOSC ZYCIA CZASTECZKI: 3;1", "ROZMIAR CZASTECZKI: 1;2",
                                            "ROZMIAR CZASTECZKI: 4", "ILOSC CZASTEK GENEROWANYCH PRZY SMIERCI: 3"});
    EXPECT_FLOAT_EQ(e.startAngle.first, 90.0f * kRad);
    EXPECT_FLOAT_EQ(e.angularSpeed.second, 180.0f * kRad);
    EXPECT_FLOAT_EQ(e.angularBraking, 45.0f * kRad);
    EXPECT_FLOAT_EQ(e.airDrag, 0.25f);
    // The pair keeps its written order. Sorting it would change the effect, because the runtime
    // draws lives between 3 and 5 seconds from 3;1, but between 1 and 3 from 1;3.
    EXPECT_EQ(e.lifetime, (ParticleRange{3.0f, 1.0f}));
    EXPECT_EQ(e.size, (ParticleRange{4.0f, 4.0f})) << "a later line wins";
    EXPECT_EQ(e.deathSpawnCount, 3);

    const ParticleEmitterDef zones =
        fromLines({"KIERUNEK WYRZUTU: L: 0;360 B: 80;90", "KIERUNEK WYRZUTU: L: 10 B: 20"});
    ASSERT_EQ(zones.zones.size(), 2u) << "zones add up";
    // Yaw comes from "L:" and pitch from "B:", both in radians: 360 degrees is 6.283185, 80 is
    // 1.396263 and 90 is 1.570796.
    EXPECT_NEAR(zones.zones[0].yawTo, 6.283185f, 1e-5f);
    EXPECT_NEAR(zones.zones[0].pitchFrom, 1.396263f, 1e-5f);
    EXPECT_NEAR(zones.zones[0].pitchTo, 1.570796f, 1e-5f);
}

TEST(ParticleSource, NumbersPastTheFloatRangeReadAsZero) {
    // An infinite launch speed or spin puts NaN into every particle's velocity or angle.
    const ParticleEmitterDef e =
        fromLines({"SILA WYRZUTU: 1e999", "PREDKOSC ROTACJI: -1e999;180", "DLUGOSC ZYCIA SLADU: 1e39",
                   "SILA GRAWITACJI: -1e999", "KIERUNEK WYRZUTU: L: 1e999 B: 0;1e40"});
    // The inputs overflow in two ways: 1e999 is too large even for a double, while 1e39 and 1e40
    // fit a double but exceed the largest float, about 3.4e38. Both must read as zero.
    EXPECT_EQ(e.launchSpeed, (ParticleRange{0.0f, 0.0f}));
    // Only the end that overflows becomes zero; the valid 180 beside it is kept.
    EXPECT_EQ(e.angularSpeed, (ParticleRange{0.0f, 180.0f * kRad}));
    EXPECT_EQ(e.trailLifetime, 0.0f);
    // Negating a zero gives -0, which compares equal to 0, so this holds whichever sign is stored.
    EXPECT_EQ(e.accelCurve[2], std::vector<float>{0.0f});
    ASSERT_EQ(e.zones.size(), 1u);
    EXPECT_EQ(e.zones[0], (ParticleZone{0.0f, 0.0f, 0.0f, 0.0f}));
}

TEST(ParticleSource, DeathSpawnTypeNamesASource) {
    const struct {
        const char* text;
        std::vector<std::string> sources;
        int expected;
    } cases[] = {
        {"sparks2", {"sparks", "sparks2"}, 1},  // both occur; the later wins
        {"sparks", {"sparks"}, 0},
        {"sparks", {"sparks", "sparks2"}, 0},
        {" bigsmoke ", {"bigsmoke", "smoke"}, 0},  // a whole name first: not "smoke"
        {"the bigsmoke cloud", {"bigsmoke", "smoke"}, 1},  // otherwise the last name found
        {"fire", {"smoke"}, -1},
    };
    for (const auto& c : cases) {
        // The case text follows the colon directly, so the spaces in " bigsmoke " reach the parser
        // and must be trimmed before the whole name can match. That match gives 0; a plain search
        // for contained names would go on to "smoke" and give 1. The result is a position in the
        // source list, or -1 when no name occurs.
        const ParticleEmitterDef e = fromLines({std::string("TYP CZASTEK GENEROWANYCH PRZY SMIERCI:") + c.text}, c.sources);
        EXPECT_EQ(e.deathSpawnEmitter, c.expected) << c.text;
    }
}

TEST(ParticleSource, CurvePicturesGiveSizeFromRedAndAlphaFromAlpha) {
    const std::string png = curvePicture({{0, 255}, {128, 0}, {255, 51}});
    // The list starts with one value to show that samples are appended: 1 + 3 pixels makes 4, and
    // the new ones start at index 1.
    std::vector<float> sizes = {7.0f};
    std::vector<float> alphas;
    ASSERT_TRUE(appendParticleCurveSamples(reinterpret_cast<const uint8_t*>(png.data()), png.size(), &sizes, &alphas));
    ASSERT_EQ(sizes.size(), 4u);
    // Red does not map linearly to size: 0 gives 0.01, 128 gives 1 and 255 gives 10. Alpha does,
    // as a share of 255, so 51 gives 0.2.
    EXPECT_FLOAT_EQ(sizes[1], 0.01f);
    EXPECT_FLOAT_EQ(sizes[2], 1.0f);
    EXPECT_FLOAT_EQ(sizes[3], 10.0f);
    EXPECT_EQ(alphas, (std::vector<float>{1.0f, 0.0f, 0.2f}));
    // Half a PNG cannot be decoded. The call must report that and add nothing, so the size list
    // stays at 4 instead of ending in part of a curve.
    EXPECT_FALSE(appendParticleCurveSamples(reinterpret_cast<const uint8_t*>(png.data()), png.size() / 2, &sizes, nullptr));
    EXPECT_EQ(sizes.size(), 4u);

    // Beside a source: "_Info" feeds both curves, "_sInfo" and "_aInfo" one each, after it.
    TempFolder dir;
    dir.write("f/a.par", "ROZMIAR CZASTECZKI: 2\n");
    dir.write("f/a_Info.png", curvePicture({{128, 255}, {255, 0}}));
    dir.write("f/a_sInfo.png", curvePicture({{0, 0}}));
    dir.write("f/a_aInfo.png", curvePicture({{9, 102}}));
    ParticleEmitterDef e;
    e.blendMode = 6;
    readParticleSource(e, dir.path() + "/f/", "a", {"a"});
    EXPECT_EQ(e.blendMode, 1) << "reset to the defaults first";
    EXPECT_EQ(e.size, (ParticleRange{2.0f, 2.0f}));
    // Sizes 1 and 10 come from red 128 and 255 in "_Info", then 0.01 from red 0 in "_sInfo". The
    // alphas are 255 and 0 from "_Info", then 102 / 255 = 0.4 from "_aInfo". The red 9 in "_aInfo"
    // and the alpha 0 in "_sInfo" must appear in neither curve.
    EXPECT_EQ(e.sizeCurve, (std::vector<float>{1.0f, 10.0f, 0.01f}));
    EXPECT_EQ(e.alphaCurve, (std::vector<float>{1.0f, 0.0f, 0.4f}));
}

TEST(ParticleFolder, EmittersFollowTheMatchingPictures) {
    TempFolder dir;
    dir.write("smoke/smoke.par", "TRYB BLENDOWANIA: additive\nTYP CZASTEK GENEROWANYCH PRZY SMIERCI: spark\n");
    // A source gives one emitter for each picture that matches it, so smoke.par gets two, from
    // this picture and bigsmoke.png. The curve picture smoke_Info.png shapes both but is not a
    // texture itself.
    dir.write("smoke/smoke.png", curvePicture({{1, 1}}));
    dir.write("smoke/bigsmoke.png", curvePicture({{2, 2}}));
    dir.write("smoke/smoke_Info.png", curvePicture({{128, 255}}));
    dir.write("smoke/nopic.par", "TYP CZASTEK GENEROWANYCH PRZY SMIERCI: smoke\n");
    dir.write("smoke/spark.par", "TYP CZASTEK GENEROWANYCH PRZY SMIERCI: nopic\n");
    dir.write("smoke/spark.png", curvePicture({{3, 3}}));
    ParticleSystemDef system;
    std::vector<std::string> textures;
    ASSERT_TRUE(compileParticleFolder(system, dir.path() + "/smoke/", textures));
    EXPECT_EQ(system.name, "smoke");
    // Sources in name order: nopic (no picture), smoke (two pictures), spark.
    EXPECT_EQ(textures, (std::vector<std::string>{"bigsmoke.png", "smoke.png", "spark.png"}));
    ASSERT_EQ(system.emitters.size(), 3u);
    // Emitters made from one source share all their settings; the texture list, which runs
    // parallel to the emitters, tells them apart.
    EXPECT_TRUE(system.emitters[0].sameDefinition(system.emitters[1]));
    EXPECT_EQ(system.emitters[0].blendMode, 2);
    EXPECT_EQ(system.emitters[0].sizeCurve, std::vector<float>{1.0f});
    EXPECT_EQ(system.emitters[0].deathSpawnEmitter, 2) << "the spark source is emitter 2, not source 2";
    // The nopic source is number 0 in the source list. Keeping that number as an emitter index
    // would make dying sparks spawn smoke, which is emitter 0, so it has to become -1.
    EXPECT_EQ(system.emitters[2].deathSpawnEmitter, -1) << "a source without a picture has no emitter";
    for (const std::vector<float>& wind : system.wind) EXPECT_TRUE(wind.empty());

    ParticleSystemDef none;
    // This folder was never created, and compiling it must return false.
    EXPECT_FALSE(compileParticleFolder(none, dir.path() + "/empty/", textures));
}

TEST(ParticleFolder, ASourceWithoutItsPictureIsNamedInTheLog) {
    // File names are case-sensitive here, so "Smoke.png" is not the picture of "smoke.par"; the
    // source gives no emitter, and without a word its effect would just never show.
    TempFolder dir;
    dir.write("fire/smoke.par", "TRYB BLENDOWANIA: additive\n");
    dir.write("fire/Smoke.png", curvePicture({{1, 1}}));
    dir.write("fire/flame.par", "TRYB BLENDOWANIA: additive\n");
    dir.write("fire/flame.png", curvePicture({{1, 1}}));
    ParticleSystemDef system;
    std::vector<std::string> textures;
    // Capture has to begin before the compile, since the message is logged during it.
    LogCapture log;
    // One source without a picture does not fail the folder, because flame.par still gives an
    // emitter.
    ASSERT_TRUE(compileParticleFolder(system, dir.path() + "/fire/", textures));
    const std::string text = log.text();
    EXPECT_EQ(textures, std::vector<std::string>{"flame.png"});
    EXPECT_NE(text.find("smoke.png"), std::string::npos) << text;
    EXPECT_EQ(text.find("flame"), std::string::npos) << "a source with its picture is not named: " << text;
}

TEST(ParticleCompiler, CompilesAFolderAndCopiesItsTextures) {
    TempFolder dir;
    dir.write("src/fire/fire.par", "TRYB BLENDOWANIA: additive\n");
    dir.write("src/fire/fire.png", curvePicture({{1, 1}}));
    // A file already in the output folder, there to show that compiling leaves unrelated files
    // alone.
    dir.write("out/fire/old.txt", "kept");
    const ToolRun ok = runCompiler("compile " + dir.file("src/fire") + " " + dir.file("out/fire"), dir);
    ASSERT_EQ(ok.status, 0) << ok.err;
    // The texture is copied byte for byte, not decoded and written again.
    EXPECT_EQ(dir.read("out/fire/fire.png"), dir.read("src/fire/fire.png"));
    EXPECT_EQ(dir.read("out/fire/old.txt"), "kept") << "nothing is deleted";
    ParticleSystemDef system;
    std::vector<std::string> textures;
    ASSERT_TRUE(loadCompiledParticleSystem(system, dir.file("out/fire/"), textures));
    EXPECT_EQ(system.emitters.at(0).blendMode, 2);

    dir.write("src/bare/readme.txt", "no sources");
    // A folder without sources ends with status 1 and a single line that mentions the ".par"
    // extension.
    const ToolRun bare = runCompiler("compile " + dir.file("src/bare") + " " + dir.file("out/bare"), dir);
    EXPECT_EQ(bare.status, 1);
    EXPECT_EQ(std::count(bare.err.begin(), bare.err.end(), '\n'), 1) << bare.err;
    EXPECT_NE(bare.err.find(".par"), std::string::npos) << bare.err;
    EXPECT_EQ(runCompiler("build x", dir).status, 1);

    // Compiled in place, each texture already is where the game looks for it.
    const ToolRun inPlace = runCompiler("compile " + dir.file("src/fire") + " " + dir.file("src/fire/"), dir);
    EXPECT_EQ(inPlace.status, 0) << inPlace.err;
    EXPECT_EQ(dir.read("src/fire/fire.png"), curvePicture({{1, 1}}));
    ASSERT_TRUE(loadCompiledParticleSystem(system, dir.file("src/fire/"), textures));
}

// A misspelt source folder is named as missing, not as a folder without sources, and the
// output folder is not made for it.
TEST(ParticleCompiler, ASourceFolderThatIsNotThereIsNamed) {
    TempFolder dir;
    // A plain file, used below as a source path that exists but is not a folder.
    dir.write("fire.par", "TRYB BLENDOWANIA: additive\n");
    const struct {
        std::string source;
        std::string named;
    } cases[] = {
        {dir.file("fier"), dir.file("fier") + ": no such folder"},
        {dir.file("fier/"), dir.file("fier/") + ": no such folder"},
        {dir.file("fire.par"), dir.file("fire.par") + ": not a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const ToolRun run = runCompiler("compile " + c.source + " " + dir.file("out"), dir);
        EXPECT_EQ(run.status, 1);
        // The whole of standard error is compared, so the path must be printed as it was typed,
        // trailing slash included, and no second message may follow.
        EXPECT_EQ(run.err, "tolm-particle: " + c.named + "\n");
        EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
    }
}

// The compiled file is what a build waits for: when a texture cannot be put beside it, the
// run fails without writing it, so the next build runs again rather than taking a system whose
// textures are missing or cut short.
TEST(ParticleSource, ATextureThatCannotBeCopiedLeavesNoCompiledFile) {
    TempFolder dir;
    dir.write("src/fire/fire.par", "TRYB BLENDOWANIA: additive\n");
    dir.write("src/fire/fire.png", curvePicture({{1, 1}}));
    // A directory with the texture's name blocks the copy for every user; a read-only file or
    // folder would not stop root.
    std::filesystem::create_directories(dir.file("out/fire/fire.png"));
    const ToolRun run = runCompiler("compile " + dir.file("src/fire") + " " + dir.file("out/fire"), dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("fire.png"), std::string::npos) << run.err;
    // The output folder existed before the run, so the absence of "_particle", the compiled file,
    // is what shows the failure. Textures therefore have to be copied before that file is written.
    EXPECT_FALSE(std::filesystem::exists(dir.file("out/fire/_particle")));
}

// A curve picture beside a source that is no picture would compile into an emitter with a flat
// curve: the run fails, names it, and writes no compiled file.
TEST(ParticleSource, ACurvePictureThatCannotBeReadFailsTheRun) {
    for (const char* curve : {"fire_Info.png", "fire_sInfo.png", "fire_aInfo.png"}) {
        // A fresh folder for each name, so that each run meets just one bad curve and the message
        // can only be about that one.
        TempFolder dir;
        dir.write("src/fire/fire.par", "TRYB BLENDOWANIA: additive\n");
        dir.write("src/fire/fire.png", curvePicture({{1, 1}}));
        // Twenty bytes hold the PNG signature, the header chunk's length and type, and the width.
        // The file starts like a picture but has no pixels to read.
        dir.write(std::string("src/fire/") + curve, curvePicture({{128, 255}}).substr(0, 20));
        const ToolRun run = runCompiler("compile " + dir.file("src/fire") + " " + dir.file("out/fire"), dir);
        EXPECT_EQ(run.status, 1) << curve;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find(curve), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir.file("out/fire/_particle"))) << curve;
    }
}

// A folder in which no source has its picture would compile into a system that emits nothing:
// the run fails, names the pictures (and the recipes a sample system's source folder holds in
// their place), and writes no compiled file.
TEST(ParticleCompiler, AFolderWithoutAnyPictureOfItsSourcesFails) {
    TempFolder dir;
    dir.write("fire/smoke.par", "TRYB BLENDOWANIA: additive\n");
    dir.write("fire/Smoke.png", curvePicture({{1, 1}}));
    const struct {
        const char* what;
        // The checkout holds the recipe sparks.tex in place of sparks.png, so this case also
        // checks that the message points to the recipe.
        std::string folder;
        std::vector<std::string> named;
    } cases[] = {
        {"a sample system's source folder", std::string(TOLM_PROJECT_DIR) + "/content/particles/sparks",
         {"(sparks.png)", "recipes beside them: sparks.tex"}},
        {"a picture named in another case", dir.file("fire"), {"(smoke.png)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun run = runCompiler("compile " + c.folder + " " + dir.file("out"), dir);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find("emit nothing"), std::string::npos) << run.err;
        // The parentheses are part of the searched text, so the list of pictures must hold exactly
        // this one name.
        for (const std::string& name : c.named) EXPECT_NE(run.err.find(name), std::string::npos) << name << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir.file("out/_particle")));
    }
}

// The README's example, run as it stands from the checkout's root (its build/ this tree's, its
// output folder a fresh one), compiles a system that the game's reader loads and that emits.
TEST(ParticleCompiler, TheReadmesExampleCompilesASystemThatEmits) {
    std::ifstream readme(std::string(TOLM_PROJECT_DIR) + "/README.md");
    const std::string text{std::istreambuf_iterator<char>(readme), std::istreambuf_iterator<char>()};
    const size_t at = text.find("build/bin/tolm-particle compile ");
    ASSERT_NE(at, std::string::npos) << "the README has no example of tolm-particle";
    // The command runs up to the closing backtick of the README's inline code.
    std::istringstream example(text.substr(at, text.find('`', at) - at));
    std::vector<std::string> words{std::istream_iterator<std::string>(example), std::istream_iterator<std::string>()};
    // The four words are the program, "compile", the source folder and the output folder. The last
    // is only counted; the run below writes to a temporary folder instead.
    ASSERT_EQ(words.size(), 4u);
    for (std::string& word : words)
        if (word.rfind("build/", 0) == 0) word.replace(0, 5, TOLM_BUILD_DIR);
    // Made here so that the output folder does not exist before the run and cannot hold an older
    // result.
    TempFolder dir;
    const std::string output = dir.file("out");
    // The source folder in the example is relative to the project's root, so the shell has to
    // change there first.
    const std::string command = "cd " + std::string(TOLM_PROJECT_DIR) + " && " + words[0] + " " + words[1] + " " +
                                words[2] + " " + output + " >/dev/null 2>" + dir.file("err");
    const int status = std::system(command.c_str());
    // The exit code has a meaning only after a normal exit, so that is tested first. The command
    // is printed on failure because it was put together from the README.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << "\n" << dir.read("err");

    ParticleSystemDef system;
    std::vector<std::string> textures;
    ASSERT_TRUE(loadCompiledParticleSystem(system, output + "/", textures));
    ASSERT_FALSE(system.emitters.empty());
    for (const std::string& texture : textures) EXPECT_TRUE(std::filesystem::exists(output + "/" + texture)) << texture;
    // A fixed seed makes the delay before the first burst the same in each run.
    Tolm::seedRandom(5);
    ParticleManager manager;
    addSystemWithInstance(manager, system);
    // The first burst comes within the longest burst interval.
    for (int step = 0; step < 100 && manager.particleCount() == 0; ++step) manager.update(0.01f);
    // The loop ends at the first particle or after 100 steps of 0.01, one second of effect time,
    // so a system that emits nothing fails here instead of looping forever.
    EXPECT_GT(manager.particleCount(), 0);
}

TEST(ParticleSamples, CompiledSamplesLoadBackAsCompiled) {
    for (const char* name : {"sparks", "blood"}) {
        ParticleSystemDef compiled;
        std::vector<std::string> compiledTextures;
        // The staged folder is compiled in memory, then compared with what is loaded from the run
        // folder. A difference means the two folders no longer agree or the file format loses
        // something.
        ASSERT_TRUE(compileParticleFolder(compiled, std::string(TOLM_PARTICLE_STAGE) + "/" + name + "/", compiledTextures));
        ParticleSystemDef loaded;
        std::vector<std::string> loadedTextures;
        ASSERT_TRUE(loadCompiledParticleSystem(loaded, std::string(TOLM_PARTICLE_RUN) + "/" + name + "/", loadedTextures))
            << name;
        EXPECT_EQ(loaded.name, name);
        EXPECT_EQ(loadedTextures, compiledTextures);
        // The compiled lines are compared below because the floats may differ after a round trip:
        // pi / 2 is written as 1.570796 and reads back slightly smaller, yet prints as 1.570796
        // again.
        ASSERT_EQ(loaded.emitters.size(), compiled.emitters.size());
        // The file holds six decimals: writing what was read gives the same lines again.
        EXPECT_EQ(compiledParticleLines(loaded, loadedTextures), compiledParticleLines(compiled, compiledTextures));
        // A compiled file only names its textures, so each must also be present beside it in the
        // run folder.
        for (const std::string& texture : loadedTextures) {
            EXPECT_TRUE(std::filesystem::exists(std::string(TOLM_PARTICLE_RUN) + "/" + name + "/" + texture)) << texture;
        }
    }
}
