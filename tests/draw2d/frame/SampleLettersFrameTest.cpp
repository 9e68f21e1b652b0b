// Every letter the sample language lets a player type into a name (its letters.dat) drawn in
// every font of the sample's font table, one letter to a cell, through the whole frame path and
// read back: each letter but the space leaves ink in its cell. A letter the language offers but
// a font lacks would type into a name that the screens then draw with a gap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "WindowFrameFixture.h"
#include "draw2d/BitmapFont.h"
#include "engine/files/LineFiles.h"
#include "engine/strings/TextTokens.h"
#include "engine/strings/WideNarrow.h"
#include "scene/SceneFrame.h"

namespace Tolm_render::Test {
namespace {

namespace fs = std::filesystem;

// The fixture's frame size: its pipeline's targets are made for it.
constexpr int32_t kSheetWidth = 256;
constexpr int32_t kSheetHeight = 144;
constexpr int kColumns = 16;
constexpr int kCellWidth = kSheetWidth / kColumns;
constexpr int kCellHeight = 16;
constexpr int kRows = kSheetHeight / kCellHeight;
// View units per pixel: the view is 2 units high.
constexpr float kUnit = 2.0f / kSheetHeight;
// A channel above this is ink.
constexpr int kInk = 64;

fs::path runFolder() {
    const char* bin = std::getenv("TOLM_BIN");
    return bin != nullptr ? fs::path(bin).parent_path() / "run" : fs::path(TOLM_RUN_DIR);
}

Tolm::WString sampleLetters() {
    std::vector<Tolm::WString> lines;
    Tolm::readLines(lines, (runFolder() / "data/localisation/en/letters.dat").string());
    return lines.empty() ? Tolm::WString() : lines.front();
}

// The page files fonts.dat names (its fourth token), each once.
std::set<std::string> sampleFontFiles() {
    std::vector<Tolm::WString> lines;
    Tolm::readLines(lines, (runFolder() / "data/fonts.dat").string());
    std::set<std::string> files;
    for (const Tolm::WString& line : lines) {
        std::vector<Tolm::WString> tokens;
        Tolm::splitBySet(line, tokens, u"\" ", false);
        if (tokens.size() >= 4) files.insert(Tolm::narrow(tokens[3]));
    }
    return files;
}

class SampleLettersFrameTest : public WindowFrameTest {
protected:
    SampleLettersFrameTest() : WindowFrameTest(kSheetWidth, kSheetHeight) {}
};

TEST_F(SampleLettersFrameTest, EveryLetterOfTheLanguageLeavesInkInEveryFont) {
    const Tolm::WString letters = sampleLetters();
    ASSERT_FALSE(letters.empty()) << "no letters.dat in " << runFolder();
    ASSERT_LE(letters.size(), static_cast<size_t>(kColumns * kRows));
    const std::set<std::string> files = sampleFontFiles();
    ASSERT_FALSE(files.empty()) << "no fonts.dat in " << runFolder();
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const fs::path page = runFolder() / "data/localisation" / file;
        const fs::path description = fs::path(page).replace_extension(".data");
        Tolm::BitmapFont font;
        ASSERT_TRUE(font.load(page.string().c_str(), description.string().c_str()));
        ASSERT_TRUE(font.pages()[0].isReady());

        // Each font's frame starts from an empty queue: the last one's records name pages
        // that went with their font.
        queue_->reset();
        identityCamera();
        queue_->setClearColor(0, 0, 0, 1);
        Tolm::beginSceneFrame(nullptr, queue_);
        for (size_t i = 0; i < letters.size(); ++i) {
            const char16_t letter[2] = {letters[i], 0};
            const float x = -static_cast<float>(kSheetWidth) / kSheetHeight + static_cast<float>(static_cast<int>(i) % kColumns * kCellWidth + 2) * kUnit;
            const float y = -1.0f + static_cast<float>(static_cast<int>(i) / kColumns * kCellHeight + 1) * kUnit;
            font.drawTextW(nullptr, letter, x, y, 0.5f, 14.0f * kUnit, 1.0f, 1, 1, 1, 1, 1);
        }
        Tolm::endSceneFrame();
        const std::vector<uint32_t> pixels = drawFrame(kSheetWidth, kSheetHeight);
        const std::string path =
            savePicture("SampleLetters_" + fs::path(file).stem().string(), pixels, kSheetWidth, kSheetHeight);

        std::string blank, inkedSpace;
        for (size_t i = 0; i < letters.size(); ++i) {
            const int left = static_cast<int>(i) % kColumns * kCellWidth;
            const int top = static_cast<int>(i) / kColumns * kCellHeight;
            int ink = 0;
            for (int py = top; py < top + kCellHeight; ++py)
                for (int px = left; px < left + kCellWidth; ++px)
                    if ((pixels[static_cast<size_t>(py * kSheetWidth + px)] & 0xFF) > kInk) ++ink;
            const std::string shown = "U+" + std::to_string(static_cast<int>(letters[i])) + " ";
            if (letters[i] == u' ' && ink > 0) inkedSpace = shown;
            if (letters[i] != u' ' && ink == 0) blank += shown;
        }
        EXPECT_EQ(blank, "") << "letters (decimal code points) without ink; the frame is at " << path;
        EXPECT_EQ(inkedSpace, "") << path;
    }
}

}  // namespace
}  // namespace Tolm_render::Test
