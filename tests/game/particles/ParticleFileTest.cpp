/*
 * Checks the text form of particle systems, both on disk and as lines in memory. The disk tests
 * write with writeCompiledParticleSystem into a temporary folder and read back with
 * loadCompiledParticleSystem, while tests of odd or damaged content edit a list of lines and give
 * it to parseCompiledParticleSystem. The format is positional, one value a line with a count ahead
 * of each list, so an index into the lines holds only for the counts that come before it.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "engine/files/LineFiles.h"
#include "engine/files/KilledSave.h"
#include "engine/files/TempFolder.h"
#include "engine/strings/CommaLocale.h"
#include "engine/strings/WideNarrow.h"
#include "game/particles/ParticleFile.h"
#include "LogCapture.h"

namespace {

// Neighbouring fields mostly hold unlike values, so that rows swapped or skipped between writer
// and reader show up in the round trip. Tests also rely on its two wind samples on the first axis
// and on its two emitters.
ParticleSystemDef sampleSystem() {
    ParticleSystemDef s;
    s.name = "smoke";
    s.wind[0] = {1.5f, -2.25f};
    // Axis 1 stays empty, which puts a zero count between two filled lists in the file.
    s.wind[2] = {0.125f};
    ParticleEmitterDef a;
    a.quadKind = 2;
    a.glow = true;
    a.blendMode = 4;
    a.size = {0.5f, 1.5f};
    a.reserved[1] = true;
    a.smoothTrail = true;
    a.inheritVelocity = true;
    a.zones = {{0.0f, 6.2831853f, 1.3962634f, 1.5707964f}, {-1.0f, 1.0f, 0.0f, 0.25f}};
    a.burstInterval = {0.5f, 1.5f};
    a.particlesPerBurst = {2.0f, 7.0f};
    a.firstBurstDelay = {0.1f, 0.2f};
    a.airDrag = 0.75f;
    a.launchSpeed = {3.0f, 4.0f};
    a.startAngle = {0.52359878f, 1e20f};  // 30 degrees; a value longer than 20 characters
    a.angularSpeed = {-1.0f, 1.0f};
    a.angularBraking = 0.3f;
    a.trailLifetime = 0.4f;
    a.trailInterval = 0.05f;
    a.alphaCurve = {1.0f, 0.5f, 0.0f};
    a.sizeCurve = {0.01f, 10.0f};
    a.accelCurve[0] = {0.1f, 0.2f};
    a.accelCurve[1] = {0.3f, 0.4f};
    a.accelCurve[2] = {-9.81f, -9.0f};
    // The first end is larger than the second on purpose of the round trip: a range comes back in
    // the order given, not sorted.
    a.lifetime = {3.0f, 1.0f};
    // The index of the second emitter, b. It needs both emitters in the system, since an index
    // past the last one reads back as -1.
    a.deathSpawnEmitter = 1;
    a.deathSpawnCount = 4;
    ParticleEmitterDef b;
    b.addVelocityB = true;
    s.emitters = {a, b};
    return s;
}

std::vector<Tolm::WString> widen(const std::vector<std::string>& lines) {
    std::vector<Tolm::WString> out;
    for (const std::string& line : lines) out.push_back(Tolm::widen(line));
    return out;
}

// A version-0 emitter block after its texture line: every value at its default but blend 2.
std::vector<std::string> version0Emitter() {
    // Entry 0 is the texture, entry 1 the blend mode and entry 6 the smooth trail flag. There are
    // 35 lines here; version 1 adds quad kind and glow, which makes 37.
    return {"tex.png", "2",   "1.0", "1.0", "false", "false", "false", "false", "false", "0.1", "0.1", "1",
            "1",       "0.5", "5",   "5",   "0",     "0",     "0",     "0",     "0",     "0",   "0",   "2",
            "2",       "-1",  "0",   "0",   "0",     "0",     "0",     "0",     "0",     "0",   "0"};
}

}  // namespace

TEST(ParticleFile, WriteThenReadKeepsEveryFieldToSixDecimals) {
    TempFolder dir;
    const ParticleSystemDef written = sampleSystem();
    ASSERT_TRUE(writeCompiledParticleSystem(written, {"a.png", "b.png"}, dir.file("_particle")));
    const std::string bytes = dir.read("_particle");
    // A search with rfind from position 0 matches only at the very start. After the byte order
    // mark come version, name, the three wind lists with their counts, the emitter count 2, then
    // the first emitter's texture, quad kind 2, glow 1 and blend 4.
    EXPECT_EQ(bytes.rfind("\xEF\xBB\xBFVERSJA 1\nsmoke\n2\n1.500000\n-2.250000\n0\n1\n0.125000\n2\na.png\n2\n1\n4\n", 0), 0u);
    EXPECT_NE(bytes.find("\n0.523599\n"), std::string::npos);
    // The float nearest to 1e20 is 100000002004087734272, and its digits must not be cut by a
    // short buffer.
    EXPECT_NE(bytes.find("\n100000002004087734272.000000\n"), std::string::npos) << "floats are written whole";
    EXPECT_NE(bytes.back(), '\n');

    ParticleSystemDef read;
    // Loading appends to the texture list, so a name already there stays in front.
    std::vector<std::string> textures = {"kept"};
    ASSERT_TRUE(loadCompiledParticleSystem(read, dir.path() + "/", textures));
    EXPECT_EQ(textures, (std::vector<std::string>{"kept", "a.png", "b.png"}));
    EXPECT_EQ(read.name, "smoke");
    // These samples are exact in binary and need no more than three decimals, so they can be
    // compared without tolerance.
    for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(read.wind[axis], written.wind[axis]);
    ASSERT_EQ(read.emitters.size(), 2u);
    const ParticleEmitterDef& a = read.emitters[0];
    EXPECT_FLOAT_EQ(a.startAngle.first, 0.523599f);
    EXPECT_FLOAT_EQ(a.startAngle.second, 1e20f);
    // Starts from what was written and replaces the values that six decimals round, such as
    // 6.2831853 to 6.283185. The other fields must come back as they were.
    ParticleEmitterDef expected = written.emitters[0];
    expected.startAngle.first = 0.523599f;
    expected.zones[0] = {0.0f, 6.283185f, 1.396263f, 1.570796f};
    EXPECT_TRUE(a.sameDefinition(expected));
    EXPECT_TRUE(read.emitters[1].sameDefinition(written.emitters[1]));
}

TEST(ParticleFile, ALeftoverOfAKilledWriteGoesWhenTheSystemIsRead) {
    TempFolder dir;
    ASSERT_TRUE(writeCompiledParticleSystem(sampleSystem(), {"a.png", "b.png"}, dir.file("_particle")));
    // The interrupted write passes no textures, so the names read back below tell the old file
    // from the new one.
    ASSERT_TRUE(KilledSave::killDuring([&] { (void)writeCompiledParticleSystem(sampleSystem(), {}, dir.file("_particle")); }));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2) << "the temporary file";
    ParticleSystemDef read;
    std::vector<std::string> textures;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(loadCompiledParticleSystem(read, dir.path() + "/", textures));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(textures, (std::vector<std::string>{"a.png", "b.png"})) << "the old file, whole";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(ParticleFile, SameBytesUnderADecimalCommaLocale) {
    TempFolder dir;
    ASSERT_TRUE(writeCompiledParticleSystem(sampleSystem(), {"a.png", "b.png"}, dir.file("c")));
    // This copy has to be made before the comma locale is set up, as it is what the later bytes
    // are compared with.
    const std::string plain = dir.read("c");
    CommaLocale comma;
    if (!comma.active()) GTEST_SKIP() << "no decimal-comma locale can be made here";
    std::filesystem::create_directories(dir.file("comma"));
    ASSERT_TRUE(writeCompiledParticleSystem(sampleSystem(), {"a.png", "b.png"}, dir.file("comma/_particle")));
    EXPECT_EQ(dir.read("comma/_particle"), plain);
    ParticleSystemDef read;
    std::vector<std::string> textures;
    ASSERT_TRUE(loadCompiledParticleSystem(read, dir.file("comma/"), textures));
    // A number parser that follows the locale would stop at the point in "0.750000" and give 0.
    EXPECT_FLOAT_EQ(read.emitters[0].airDrag, 0.75f);
}

TEST(ParticleFile, VersionZeroFlagsAndCounts) {
    // Version 0: no version line, no quad kind or glow rows.
    std::vector<std::string> v0 = {"old", "0", "0", "0", "1"};
    for (const std::string& line : version0Emitter()) v0.push_back(line);
    ParticleSystemDef system;
    std::vector<std::string> textures;
    ASSERT_TRUE(parseCompiledParticleSystem(widen(v0), system, textures));
    ASSERT_EQ(system.emitters.size(), 1u);
    // Rows that version 0 lacks read as kind 0 and no glow, and the blend mode is still found in
    // its earlier place.
    EXPECT_EQ(system.emitters[0].quadKind, 0);
    EXPECT_FALSE(system.emitters[0].glow);
    EXPECT_EQ(system.emitters[0].blendMode, 2);
    EXPECT_EQ(textures, std::vector<std::string>{"tex.png"});

    // Zero emitters is exactly the version, the name and four counts.
    TempFolder dir;
    ParticleSystemDef none;
    none.name = "none";
    ASSERT_TRUE(writeCompiledParticleSystem(none, {}, dir.file("_particle")));
    EXPECT_EQ(dir.read("_particle"), "\xEF\xBB\xBFVERSJA 1\nnone\n0\n0\n0\n0");

    // The word "true" counts in upper case too, and so does a number other than zero. Other words
    // read as false.
    const struct {
        const char* text;
        bool expected;
    } flags[] = {{"TRUE", true}, {"1", true}, {"0", false}, {"no", false}, {"False", false}, {"7", true}};
    for (const auto& f : flags) {
        std::vector<std::string> lines = {"VERSJA 1", "f", "0", "0", "0", "1", "t.png", "0", "0"};
        std::vector<std::string> rest = version0Emitter();
        rest[6] = f.text;  // smooth trail
        // The header above already holds the texture, followed by the quad kind and glow rows of
        // version 1, so the block is joined from its blend mode on.
        lines.insert(lines.end(), rest.begin() + 1, rest.end());
        ParticleSystemDef s;
        std::vector<std::string> names;
        ASSERT_TRUE(parseCompiledParticleSystem(widen(lines), s, names)) << f.text;
        EXPECT_EQ(s.emitters[0].smoothTrail, f.expected) << f.text;
    }

    // A wind count of 2.9 reads as 2.
    ParticleSystemDef windy;
    // The count is cut down, not rounded: with 3 samples the next list's count would be taken as a
    // sample and the lines would run out.
    ASSERT_TRUE(parseCompiledParticleSystem(widen({"VERSJA 1", "w", "2.9", "1", "2", "0", "0", "0"}), windy, textures));
    EXPECT_EQ(windy.wind[0], (std::vector<float>{1.0f, 2.0f}));
}

TEST(ParticleFile, CutOrInflatedFilesFailAndChangeNothing) {
    const std::vector<Tolm::WString> full = compiledParticleLines(sampleSystem(), {"a.png", "b.png"});
    // Tries every shorter beginning of the file, from no lines to just one missing. The system and
    // texture list must stay as they were, so the outputs may be filled only once the whole text
    // has parsed.
    for (size_t keep = 0; keep < full.size(); ++keep) {
        ParticleSystemDef system = sampleSystem();
        system.name = "untouched";
        std::vector<std::string> textures;
        const std::vector<Tolm::WString> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(keep));
        EXPECT_FALSE(parseCompiledParticleSystem(cut, system, textures)) << keep << " lines";
        EXPECT_EQ(system.name, "untouched");
        EXPECT_TRUE(textures.empty());
    }
    // Each count line replaced by a negative or huge one.
    const std::vector<std::string> base = {"VERSJA 1", "n", "0", "0", "0", "0"};
    for (size_t line = 2; line < base.size(); ++line) {
        for (const char* bad : {"-1", "-2.5", "1e30", "2147483647", "5"}) {
            std::vector<std::string> lines = base;
            lines[line] = bad;
            ParticleSystemDef system;
            std::vector<std::string> textures;
            EXPECT_FALSE(parseCompiledParticleSystem(widen(lines), system, textures)) << "line " << line << " " << bad;
        }
    }
    ParticleSystemDef system;
    std::vector<std::string> textures;
    EXPECT_FALSE(loadCompiledParticleSystem(system, "/nonexistent/folder/", textures));
}

TEST(ParticleFile, AFileThatCannotBeReadIsNamedInTheLog) {
    // The level takes such a system as one without emitters; the log is where a modder learns why
    // the effect never shows.
    TempFolder dir;
    std::string whole;
    // Here the last line ends in a newline, unlike in a written file, and the "sound" case shows
    // that this reads as well.
    for (const Tolm::WString& line : compiledParticleLines(sampleSystem(), {"a.png", "b.png"}))
        whole += Tolm::narrow(line) + "\n";
    const struct {
        const char* folder;
        std::string text;  // the file's bytes; none for a missing file
        bool read;
    } cases[] = {
        {"sound", whole, true},
        {"missing", {}, false},
        {"empty", "", false},
        {"cut", whole.substr(0, whole.size() / 2), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string folder = dir.file(std::string(c.folder) + "/");
        std::filesystem::create_directories(folder);
        // The folder of the "missing" case exists but has no file in it.
        if (std::string(c.folder) != "missing") dir.write(std::string(c.folder) + "/_particle", c.text);
        ParticleSystemDef system;
        std::vector<std::string> textures;
        // A new capture for each case keeps the messages of the earlier ones out of the search
        // below.
        LogCapture log;
        EXPECT_EQ(loadCompiledParticleSystem(system, folder, textures), c.read);
        const std::string text = log.text();
        if (c.read) {
            EXPECT_EQ(text.find("_particle"), std::string::npos) << text;
        }
        else EXPECT_NE(text.find(folder + "_particle"), std::string::npos) << text;
    }
}

TEST(ParticleFile, AnEmitterCountPastWhatItsLinesHoldIsRefusedBeforeItsEmittersAreMade) {
    // Two million lines cannot hold two million emitters of 37 lines each; making them before
    // finding out would take ten times the memory of the lines, far past what a reader needs.
    std::vector<Tolm::WString> lines(2'000'000);
    for (size_t i = 2; i < 5; ++i) lines[i] = u"0";
    lines[0] = u"VERSJA 1";
    lines[1] = u"many";
    // Six lines are used up to here and 1999994 remain, so a check for one line per emitter would
    // let this count pass. At 37 lines each the emitters need about 74 million.
    lines[5] = u"1999990";
    const auto parseWithLittleMemory = [&lines] {
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        // The first number in statm is the size of the address space in pages. The limit leaves
        // 256 MiB on top of that, enough to refuse the count but not to make the emitters.
        const rlim_t room = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (256u << 20);
        const rlimit limit{room, room};
        setrlimit(RLIMIT_AS, &limit);
        ParticleSystemDef system;
        std::vector<std::string> textures;
        // Exit code 0 means that the parser refused the lines and 2 that it took them. Running out
        // of memory ends in neither, so it fails the test as well.
        std::exit(parseCompiledParticleSystem(lines, system, textures) ? 2 : 0);
    };
    // The statement runs in a child process, so the memory limit does not reach the tests that
    // follow.
    EXPECT_EXIT(parseWithLittleMemory(), testing::ExitedWithCode(0), "");
}

TEST(ParticleFile, NumbersPastTheFloatRangeReadAsZero) {
    // The writer puts "inf" for an infinity, which reads as 0; text that overflows reads the same.
    ParticleSystemDef s = sampleSystem();
    s.emitters[0].launchSpeed = {std::numeric_limits<float>::infinity(), 4.0f};
    std::vector<Tolm::WString> lines = compiledParticleLines(s, {"a", "b"});
    // Index 3 comes after version, name and the first wind count. The check stops the test if the
    // sample changes and another value moves here.
    ASSERT_EQ(lines[3], u"1.500000");  // the first wind sample
    // The first is too large even for a double, while the second fits a double and overflows only
    // as a float.
    for (const char* text : {"1e999", "-1e40"}) {
        ParticleSystemDef read;
        std::vector<std::string> textures;
        lines[3] = Tolm::widen(text);
        ASSERT_TRUE(parseCompiledParticleSystem(lines, read, textures)) << text;
        EXPECT_EQ(read.wind[0][0], 0.0f) << text;
        // Only the infinite end turns into 0; the 4 beside it is kept.
        EXPECT_EQ(read.emitters[0].launchSpeed, (ParticleRange{0.0f, 4.0f})) << text;
    }
}

// The sample has two emitters, so 0 and 1 are valid and 2 is the first index past the end. Values
// outside that range do not make the file fail but read as -1, no emitter.
TEST(ParticleFile, DeathSpawnOutsideTheSystemBecomesNone) {
    const struct {
        int written;
        int read;
    } cases[] = {{-1, -1}, {0, 0}, {1, 1}, {2, -1}, {-5, -1}, {255, -1}};
    for (const auto& c : cases) {
        ParticleSystemDef s = sampleSystem();
        s.emitters[0].deathSpawnEmitter = c.written;
        ParticleSystemDef read;
        std::vector<std::string> textures;
        ASSERT_TRUE(parseCompiledParticleSystem(compiledParticleLines(s, {"a", "b"}), read, textures));
        EXPECT_EQ(read.emitters[0].deathSpawnEmitter, c.read) << c.written;
    }
}
