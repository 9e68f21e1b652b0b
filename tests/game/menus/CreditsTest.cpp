// The credits screen on its sample layout and file: scrolling to the end, the select button,
// the mended files, and the music around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "ScreensFixture.h"
#include "engine/files/TempFolder.h"
#include "game/shell/ScreenResults.h"

namespace ScreensTest {
namespace {

class Credits : public ScreensFixture {
protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        Tolm::loadFonts(uiScale());
        credits = newCreditsModul::instance();
        loadScreen(*credits);
    }
    // Replaces the list by the lines, as a file of them would.
    void useLines(const std::vector<Tolm::WString>& lines) {
        parseCredits(lines, credits->entries, creditsSettings());
        credits->linePositions.assign(static_cast<size_t>(creditsLineCount(credits->entries)), 1.0f);
    }
    // Passes until the credits answered, or -1 when they still ran at lastPass (then ended).
    int runFor(int lastPass, const std::function<void(int)>& each = nullptr) {
        const Run got =
            runScreen(*credits, lastPass, [this] { return credits->run(menuManagerModul::instance(), true, false); }, each);
        EXPECT_EQ(got.answer, got.stopped ? u"STOPPED" : kResultDone);
        return got.stopped ? -1 : got.passes;
    }

    newCreditsModul* credits = nullptr;
};

TEST_F(Credits, TheSampleFileScrollsOutThenTheMenuMusicReturns) {
    ASSERT_EQ(credits->entries.size(), 7u);
    EXPECT_EQ(credits->entries[4].lines, (std::vector<Tolm::WString>{u"Mira Solvang", u"Jonah Reyes", u"Ilse Marten",
                                                                     u"Petra Novak"}));
    EXPECT_FLOAT_EQ(creditsSettings().scrollSpeed, 0.003f);
    EXPECT_GT(credits->textFont.size, 0.0f) << "the credits fonts are in the table";
    std::vector<std::string> music;
    float lastLine = 0.0f;
    const int passes = runFor(3000, [&](int) {
        if (music.empty()) music = loaded(kSoundMusic);
        lastLine = credits->linePositions.back();
    });
    ASSERT_GT(passes, 0);
    // From 1.0 to past -1.1 at 0.003 a tick, once the layout is in; the list is its own height on top.
    EXPECT_GT(passes, 35 + static_cast<int>(2.1f / 0.003f));
    EXPECT_LT(lastLine, newCreditsModul::kTopEdge);
    EXPECT_NE(std::find(music.begin(), music.end(), "ost/credits.ogg"), music.end());
    const std::vector<std::string> after = loaded(kSoundMusic);
    EXPECT_NE(std::find(after.begin(), after.end(), "ost/menu.ogg"), after.end());
}

TEST_F(Credits, SpeedZeroEndsOnlyOnSelect) {
    useLines({u"TEXT_SCROLL_SPEED=0", u"<TITLE> Credits Title", u"Ann"});
    EXPECT_EQ(runFor(2000), -1) << "never by itself";
    const int passes = runFor(2000, [](int tick) {
        if (tick == 100) MenusTest::pressSelect(true);
    });
    MenusTest::pressSelect(false);
    EXPECT_NEAR(passes, 100 + 35, 2);
}

TEST_F(Credits, SelectHeldFromTheFirstTickClosesAtOnce) {
    MenusTest::pressSelect(true);
    const int passes = runFor(2000);
    MenusTest::pressSelect(false);
    EXPECT_GT(passes, 0);
    EXPECT_LE(passes, 10) << "closed from the little that had faded in";
}

TEST_F(Credits, MendedFilesEnd) {
    const struct {
        const char* name;
        std::vector<Tolm::WString> lines;
        int fewest, most;
    } rows[] = {
        // Shown, then closed: 350 ms in and 350 ms out.
        {"no display line", {u"// nothing", u"SPACE_AFTER_TITLE=1"}, 68, 74},
        {"a tag without its blank", {u"<TITLE>Glued", u"TEXT_SCROLL_SPEED=0.5", u"Ann"}, 30, 80},
    };
    for (const auto& row : rows) {
        useLines(row.lines);
        const int passes = runFor(3000);
        EXPECT_GE(passes, row.fewest) << row.name;
        EXPECT_LE(passes, row.most) << row.name;
    }
}

// A size in data/fonts.dat that is no number ("%f" reads "nan" and "inf", and a value past the
// float range as the latter) would place every line nowhere: the list never passed the top
// and the credits ran until select. Such a size reads as 0, as any unreadable one does.
TEST_F(Credits, FontSizesThatAreNoNumberStillLetTheCreditsEnd) {
    for (const char* size : {"nan", "inf", "-inf", "1e39"}) {
        TempFolder data;
        std::filesystem::create_directories(data.file("data"));
        std::filesystem::create_symlink(std::filesystem::absolute("data/localisation"), data.file("data/localisation"));
        std::string fonts;
        for (const char* name : {"CreditsTitleFont", "CreditsHeaderFont", "CreditsTextFont"})
            fonts += "\"" + std::string(name) + "\" " + size + " 1 \"fonts/WhiteStd.png\" \"fonts/WhiteStd.png\"\n";
        data.write("data/fonts.dat", fonts);
        const std::filesystem::path runFolder = std::filesystem::current_path();
        std::filesystem::current_path(data.path());
        Tolm::loadFonts(uiScale());
        std::filesystem::current_path(runFolder);
        credits->unload();
        loadScreen(*credits);

        EXPECT_EQ(credits->textFont.size, 0.0f) << size;
        EXPECT_GT(runFor(3000), 0) << size << ": the credits end by themselves";
    }
    Tolm::loadFonts(uiScale());
}

}  // namespace
}  // namespace ScreensTest
