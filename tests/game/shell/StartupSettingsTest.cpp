/*
 * Checks how start-up settings are parsed from lines and which file on disk those lines come from.
 * The table cases hand their lines straight to parseStartupSettings and compare the struct it
 * returns, with no file involved. The later tests lay out files in a ShellFolder, call
 * loadStartupSettings and read the globals it fills: startupSettings, engine.flags and the size of
 * the first render view. The ShellFolder must exist before the load, as it sets the working
 * directory and data home that the lookup starts from.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ShellFiles.h"
#include "engine/core/HangGuard.h"
#include "frame/Engine.h"
#include "render/RenderView.h"
#include "game/shell/RunMode.h"
#include "game/shell/StartupSettings.h"

namespace {

using Tolm::parseStartupSettings;
using Tolm::StartupSettings;

// One row of the table: the lines given to the parser, then the value expected in each field of
// the result. The initialisers are positional, so the four quality numbers must stay in the order
// particle, texture, scene property, detail.
struct SettingsCase {
    const char* name;
    std::vector<std::string> lines;
    int width, height;
    uint32_t flags;
    int particle, texture, sceneProperty, detail;
    bool console, shadows, readout;
    const char* language;
};

// Puts the code on the fourteenth line, where the language is read: two size lines, then filler up
// to thirteen entries, then the code at index 13. The filler matches no option, so the other
// fields keep their defaults.
std::vector<std::string> withLanguage(const std::string& code) {
    std::vector<std::string> lines = {"800", "600"};
    while (lines.size() < 13) lines.push_back("UNUSED_WORD");
    lines.push_back(code);
    return lines;
}

// The expected flags start from 0x102, which a file with no options gives. FULL_SCREEN adds 0x8
// (0x10A), VERTICAL_SYN_ON adds 0x1 and PRELOAD_SHADERS adds 0x200, so the last two together make
// 0x303. A quality word matches on its beginning: TEXTURE_QUALITY_MEDIUMISH still counts as medium
// (1), while a space before LEVEL_OF_DETAIL_LOW leaves the detail at 0.
const SettingsCase kSettingsCases[] = {
    {"FullScreenLowTextures", {"1920", "1080", "FULL_SCREEN", "TEXTURE_QUALITY_LOW"}, 1920, 1080, 0x10A, 0, 2, 0, 0,
     true, false, false, "en"},
    {"VerticalSyncAndShaderPreload", {"1280", "720", "VERTICAL_SYN_ON", "PRELOAD_SHADERS"}, 1280, 720, 0x303, 0, 0, 0,
     0, true, false, false, "en"},
    {"SpacesRemovedBeforeEqualTests", {" 10 24", "7 68 ", "  FULL_SCREEN\t", "full_screen"}, 1024, 768, 0x10A, 0, 0, 0,
     0, true, false, false, "en"},
    {"QualityFamiliesAndSwitches",
     {"640", "480", "PARTICL_QUALITY_MEDIUM", "SCENPROP_QUALITY_LOW", "LEVEL_OF_DETAIL_MEDIUM", "NO_CONSOL",
      "ADITIONAL_SHADOWS_ON", "SOUND_COMPRESSOR_INFO", "SOUND_OFF"},
     640, 480, 0x102, 1, 0, 2, 1, false, true, true, "en"},
    {"QualityPatternsMatchFromTheStart",
     {"640", "480", "TEXTURE_QUALITY_MEDIUMISH", "PARTICL_QUALITY_ULTRA", " LEVEL_OF_DETAIL_LOW"}, 640, 480, 0x102, 0,
     1, 0, 0, true, false, false, "en"},
    {"TwoLinesGiveEveryDefault", {"1600", "900"}, 1600, 900, 0x102, 0, 0, 0, 0, true, false, false, "en"},
    {"LanguageOnLineFourteen", withLanguage("de"), 800, 600, 0x102, 0, 0, 0, 0, true, false, false, "de"},
    {"UnknownLanguageIsEnglish", withLanguage("pl"), 800, 600, 0x102, 0, 0, 0, 0, true, false, false, "en"},
    // Mended: a size that cannot make a window keeps 1280 x 720.
    {"NoLinesKeepDefaultSize", {}, 1280, 720, 0x102, 0, 0, 0, 0, true, false, false, "en"},
    {"OneLineKeepsDefaultSize", {"1920"}, 1280, 720, 0x102, 0, 0, 0, 0, true, false, false, "en"},
    {"WordSizeKeepsDefault", {"wide", "1080"}, 1280, 720, 0x102, 0, 0, 0, 0, true, false, false, "en"},
    {"ZeroSizeKeepsDefault", {"1920", "0"}, 1280, 720, 0x102, 0, 0, 0, 0, true, false, false, "en"},
    {"NegativeSizeKeepsDefault", {"-1920", "1080"}, 1280, 720, 0x102, 0, 0, 0, 0, true, false, false, "en"},
    {"HugeSizeKeepsDefault", {"16385", "1080"}, 1280, 720, 0x102, 0, 0, 0, 0, true, false, false, "en"},
    {"LargestSizeIsTaken", {"16384", "16384"}, 16384, 16384, 0x102, 0, 0, 0, 0, true, false, false, "en"},
};

class StartupSettingsCases : public ::testing::TestWithParam<SettingsCase> {};

// EXPECT rather than ASSERT throughout, so one run shows every field a row gets wrong.
TEST_P(StartupSettingsCases, ReadsTheFile) {
    const SettingsCase& c = GetParam();
    const StartupSettings s = parseStartupSettings(c.lines);
    EXPECT_EQ(s.width, c.width);
    EXPECT_EQ(s.height, c.height);
    EXPECT_EQ(s.engineFlags, c.flags);
    EXPECT_EQ(s.particleQuality, c.particle);
    EXPECT_EQ(s.textureQuality, c.texture);
    EXPECT_EQ(s.scenePropertyQuality, c.sceneProperty);
    EXPECT_EQ(s.levelOfDetail, c.detail);
    EXPECT_EQ(s.console, c.console);
    EXPECT_EQ(s.additionalShadows, c.shadows);
    EXPECT_EQ(s.compressorReadout, c.readout);
    EXPECT_EQ(s.language, c.language);
}

// The row's name becomes the suffix of the test's name, so it must be unique in the table and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(StartupSettings, StartupSettingsCases, ::testing::ValuesIn(kSettingsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A quality outside 0 to 2 falls back to the plain folder, as 3 does here.
TEST(StartupSettings, TextureQualityChoosesTheDataRoot) {
    EXPECT_EQ(Tolm::dataRootForQuality(0), "data");
    EXPECT_EQ(Tolm::dataRootForQuality(1), "data/_QUALITY_Medium");
    EXPECT_EQ(Tolm::dataRootForQuality(2), "data/_QUALITY_low");
    EXPECT_EQ(Tolm::dataRootForQuality(3), "data");
}

// Its name is looked up as every file's is, without regard to case.
TEST(StartupSettings, SavedCopyWinsOverTheDataFolder) {
    for (const char* name : {"resolution.txt", "RESOLUTION.TXT"}) {
        SCOPED_TRACE(name);
        ShellFolder here;
        here.folder.write("data/resolution.txt", "1024\n768\nFULL_SCREEN\n");
        // The saved copy has CR LF line ends, so a carriage return left on a line must spoil
        // neither the numbers nor the option word.
        here.folder.write(here.savedFile(name), "1600\r\n900\r\nVERTICAL_SYN_ON\r\n");
        Tolm::loadStartupSettings();
        EXPECT_EQ(Tolm::startupSettings.width, 1600);
        EXPECT_EQ(Tolm::startupSettings.height, 900);
        // 0x102 with the vertical sync bit. The full screen bit 0x8 is absent, which shows that
        // the data folder's file is not merged in.
        EXPECT_EQ(Tolm::engine.flags, 0x103u);
        EXPECT_EQ(Tolm::renderViews[0].width, 1600);
        EXPECT_EQ(Tolm::renderViews[0].height, 900);
    }
}

// A "\" in the data home's name is part of that name: the saved copy in that folder is the
// one read.
TEST(StartupSettings, SavedCopyUnderADataHomeWithABackslashWins) {
    ShellFolder here;
    here.folder.write("data/resolution.txt", "1024\n768\nFULL_SCREEN\n");
    const std::string dataHome = here.folder.path() + "/saves\\of\\Pat";
    here.folder.write("saves\\of\\Pat/Brackwell/Korvane Vintaro/resolution.txt", "1600\n900\n");
    // Replaces the value ShellFolder set; its destructor still restores the one from before the
    // test.
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    Tolm::loadStartupSettings();
    EXPECT_EQ(Tolm::startupSettings.width, 1600);
    EXPECT_EQ(Tolm::startupSettings.height, 900);
}

// A saved copy that is no settings file (a folder, a named pipe that would hold the start until
// something wrote to it, a file of megabytes whose lines would fill the memory) is passed over
// for the data folder's file.
TEST(StartupSettings, ASavedCopyThatIsNoSettingsFileIsPassedOver) {
    const struct {
        const char* label;
        // A plain function pointer is enough because the lambdas capture nothing. An ASSERT inside
        // one leaves only that lambda, not the test.
        void (*make)(const std::string& path);
    } cases[] = {
        {"folder", [](const std::string& path) { std::filesystem::create_directory(path); }},
        {"pipe", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }},
        {"megabytes",
         [](const std::string& path) {
             std::string text = "1600\n900\nVERTICAL_SYN_ON\n";
             // Newlines pad the text to 2097152 bytes. Its first lines are valid settings, so a
             // reader that took just the start of the file would show up as 1600 x 900.
             text.resize(size_t{1} << 21, '\n');
             std::ofstream(path, std::ios::binary) << text;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ShellFolder here;
        here.folder.write("data/resolution.txt", "1024\n768\nFULL_SCREEN\n");
        // Brings the saved-data folder into being, since neither mkfifo nor create_directory makes
        // missing parent folders.
        here.folder.write(here.savedFile("other.txt"), "");
        c.make(here.folder.file(here.savedFile("resolution.txt")));
        {
            // The inner block ends the guard's life right after the load, so only the read is
            // timed.
            Tolm::Test::HangGuard guard(std::string("the start-up settings' read past a ") + c.label);
            Tolm::loadStartupSettings();
        }
        EXPECT_EQ(Tolm::startupSettings.width, 1024);
        EXPECT_EQ(Tolm::startupSettings.height, 768);
        EXPECT_EQ(Tolm::engine.flags, 0x10Au);
    }
}

// 0x10A is 0x102 with full screen's 0x8; the texture word changes textureQuality and leaves the
// flags alone.
TEST(StartupSettings, DataFolderWithoutASavedCopy) {
    ShellFolder here;
    here.folder.write("data/resolution.txt", "1024\n768\nFULL_SCREEN\nTEXTURE_QUALITY_MEDIUM\n");
    Tolm::loadStartupSettings();
    EXPECT_EQ(Tolm::startupSettings.width, 1024);
    EXPECT_EQ(Tolm::startupSettings.textureQuality, 1);
    EXPECT_EQ(Tolm::engine.flags, 0x10Au);
}

// The globals may still hold what an earlier test loaded, so the load itself has to write the
// defaults, the view's size included.
TEST(StartupSettings, NoFileAnywhereKeepsTheDefaults) {
    ShellFolder here;
    Tolm::loadStartupSettings();
    EXPECT_EQ(Tolm::renderViews[0].width, 1280);
    EXPECT_EQ(Tolm::renderViews[0].height, 720);
    EXPECT_EQ(Tolm::engine.flags, 0x102u);
    EXPECT_TRUE(Tolm::startupSettings.console);
}

}  // namespace
