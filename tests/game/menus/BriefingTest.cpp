// The mission briefing on its sample layout: its texts, the voice-over and the music under it,
// its buttons in both navigation modes, and the wait before the level.
#include <gtest/gtest.h>

#include <algorithm>

#include "ScreensFixture.h"
#include "game/menus/Fade.h"
#include "game/shell/ScreenResults.h"

namespace ScreensTest {
namespace {

class Briefing : public ScreensFixture {
protected:
    // The base fixture goes first, since loading the screen needs what it sets up. The briefing is
    // a shared instance that the tests do not own.
    void SetUp() override {
        ScreensFixture::SetUp();
        briefing = newMissionDebrif::instance();
        loadScreen(*briefing);
    }
    guiButton* button(const char16_t* name) { return element<guiButton>(briefing->layout, name); }
    guiLabel* label(const char16_t* name) { return element<guiLabel>(briefing->layout, name); }
    // Shows the briefing; it ends at the pass given with "STOPPED" unless it ended before.
    Tolm::WString showUntil(int lastPass, const std::function<void(int)>& each = nullptr) {
        // The script `each` gets the pass number. An answer other than "STOPPED" therefore means
        // that the screen ended by itself before lastPass.
        return runScreen(*briefing, lastPass, [this] { return briefing->show(nullptr, false, true, false); }, each)
            .answer;
    }

    newMissionDebrif* briefing = nullptr;
};

// The tag leaves nothing in its place: the blank in "One. Two." is the one that followed the tag.
// An incomplete tag is ordinary text and stays.
TEST(BriefingText, EveryNextPageTagIsTakenOut) {
    const struct {
        const char16_t* text;
        const char16_t* shown;
    } rows[] = {
        {u"One.<nextPage> Two.<nextPage> Three.", u"One. Two. Three."},
        {u"No tag", u"No tag"},
        {u"<nextPage>Front and back<nextPage>", u"Front and back"},
        {u"<nextPage><nextPage>", u""},
        {u"Half <nextPag tag", u"Half <nextPag tag"},
    };
    for (const auto& row : rows) EXPECT_EQ(newMissionDebrif::joinPages(row.text), row.shown) << Tolm::narrow(row.text);
}

TEST(BriefingVoice, FromTheJapaneseFolderOnlyWhenItListsTheFile) {
    // The two entries differ in their first member, and both names count as listed. Mission 1 is
    // missing from the list, so even with Japanese on it falls back to the common folder. The
    // number is padded to two digits.
    const std::vector<Tolm::IFileSystem::DirEntry> listing = {{false, "story_23.ogg"}, {true, "story_05.ogg"}};
    const struct {
        int mission;
        bool japanese;
        const char* path;
    } rows[] = {
        {23, true, "plot/jp/story_23.ogg"},
        {23, false, "plot/story_23.ogg"},
        {1, true, "plot/story_01.ogg"},
        {5, true, "plot/jp/story_05.ogg"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(newMissionDebrif::voicePath(row.mission, row.japanese, listing), row.path) << row.mission;
}

TEST_F(Briefing, ShowsTheSelectedMissionWithItsPagesJoined) {
    showUntil(5);
    EXPECT_EQ(label(u"LABEL_Header")->text(), u"Briefing");
    EXPECT_EQ(label(u"LABEL_MissionTitle")->text(), u"Mission 23");
    EXPECT_EQ(label(u"LABEL_DescriptionName")->text(), u"Mission 23");
    EXPECT_EQ(label(u"LABEL_DescriptionText")->text(),
              u"Hold the yard until the convoy is through. Watch the rooftops: the enemy has snipers. Do not let the "
              u"trucks burn.");
    EXPECT_EQ(button(u"BTN_PLAYMISSION")->caption(), u"Play mission");
    // Missions are counted from 0 here and from 1 in the titles and file names, so 22 belongs to
    // "Mission 23".
    EXPECT_EQ(newMissionSummary::instance()->missionId, 22) << "the summary shows the mission chosen here";
    const auto& fades = menuManagerModul::instance()->fadeAnimators[briefing];
    ASSERT_EQ(fades.size(), 1u);
    // The canvas that fades belongs to the layout of the missions list and not to the briefing's
    // own.
    EXPECT_EQ(fades[0].canvas, element<guiCanvas>(missionsListLayout, u"CANVAS_Level23"));
}

// The voice-over of the sample folder: the Japanese one only where "plot/jp" has it.
TEST_F(Briefing, JapaneseVoiceOverOnlyWhereTheFolderHasIt) {
    setJapaneseLanguage(true);
    // SetUp loaded the screen before the language was switched, so it is loaded again under the
    // new one.
    briefing->unload();
    loadScreen(*briefing);
    const struct {
        int selection;
        const char* voice;
    } rows[] = {{22, "plot/jp/story_23.ogg"}, {0, "plot/story_01.ogg"}};
    for (const auto& row : rows) {
        selection = row.selection;
        std::vector<std::string> during;
        // The list is replaced on each pass, so the check sees the last one. Comparing it with a
        // single path also shows that no second voice-over is loaded beside it.
        showUntil(3, [&](int) { during = loaded(kSoundVoice); });
        EXPECT_EQ(during, std::vector<std::string>{row.voice});
        EXPECT_TRUE(loaded(kSoundVoice).empty()) << "released after the show";
    }
}

TEST_F(Briefing, MusicUnderTheVoiceAndAlwaysRestored) {
    SoundManager& sounds = *SoundManager::instance();
    // A voice of 0.4 brings the music from 0.8 to 0.1, and music at 0 stays silent. A voice at 0
    // leaves the music at 0.8, as there is nothing to make room for.
    const struct {
        float music, voice, during;
    } rows[] = {{0.8f, 0.4f, 0.1f}, {0.0f, 0.4f, 0.0f}, {0.8f, 0.0f, 0.8f}};
    for (const auto& row : rows) {
        sounds.setCategoryVolume(row.music, kSoundMusic);
        sounds.setCategoryVolume(row.voice, kSoundVoice);
        // No volume is negative, so the check fails if the show never made a pass.
        float during = -1.0f;
        showUntil(10, [&](int) { during = sounds.categoryVolume(kSoundMusic); });
        EXPECT_FLOAT_EQ(during, row.during) << row.music << " " << row.voice;
        EXPECT_FLOAT_EQ(sounds.categoryVolume(kSoundMusic), row.music);
    }
}

TEST_F(Briefing, TheDescriptionWaitsForTheListToFadeAndStartsTheButtons) {
    // The list starts fully visible and the main menu half visible, so the test can watch both go
    // while the description waits.
    listVisibility = 1.0f;
    mainMenuVisibility = 0.5f;
    std::vector<float> description, list;
    showUntil(60, [&](int) {
        description.push_back(briefing->descriptionVisibility);
        list.push_back(listVisibility);
    });
    // The list goes at twice the step while its statistics are under half.
    const auto listGone = std::find(list.begin(), list.end(), 0.0f) - list.begin();
    // The usual step is 0.025 a tick, so at twice that the list needs 1 / 0.05 = 20 steps; the
    // rest is the pass on which it is seen.
    EXPECT_NEAR(listGone, 21, 1);
    EXPECT_EQ(description[listGone - 1], 0.0f) << "nothing while the list shows";
    EXPECT_GT(description[listGone + 2], 0.0f);
    EXPECT_EQ(mainMenuVisibility, 0.0f);
    const auto& slides = menuManagerModul::instance()->slideAnimators[briefing];
    ASSERT_EQ(slides.size(), 2u);
    EXPECT_EQ(slides[0].direction, 1) << "the buttons come in from a visibility of 0.3";
    EXPECT_GT(missionTableDraws, 0) << "the list is drawn while it fades";
}

TEST_F(Briefing, AStoryJustShownClearsTheOtherPanels) {
    listVisibility = listStatistics = mainMenuVisibility = upgradePanels[0] = upgradePanels[1] = 1.0f;
    newMissionSummary::instance()->panelVisibility = 1.0f;
    // This show needs true as its second argument, so it cannot go through showUntil, and the hook
    // has to end it. It finishes the screen from the first pass on, so a gradual fade from 1.0
    // would not have reached zero: the panels must be cleared at once.
    MenusTest::onPass = [&](int) { briefing->finish(u"STOPPED"); };
    briefing->show(nullptr, true, true, false);
    for (float value : {listVisibility, listStatistics, mainMenuVisibility, upgradePanels[0], upgradePanels[1],
                        newMissionSummary::instance()->panelVisibility})
        EXPECT_EQ(value, 0.0f);
}

TEST_F(Briefing, FocusModeBackIsIgnoredWhileTheFrameMoves) {
    padAsMainPlayer();
    // These record that both presses were really made; -1 means that the pass never came.
    int movingPress = -1, answeredPress = -1;
    const Tolm::WString answer = showUntil(400, [&](int tick) {
        // Tick 50 lies where only the moving frame can hold the button back: the description is in
        // after 40 steps of 0.025, while the frame needs 80 ticks. By tick 100 both are over.
        if (tick == 50) {
            ASSERT_NE(frameMoving, 0) << "the frame takes 80 ticks";
            ASSERT_GE(briefing->descriptionVisibility, 1.0f);
            pad(kPadBack, true);
            movingPress = tick;
        }
        // Lets the button go, so that tick 100 brings a new press and not the old one still held.
        if (tick == 54) pad(kPadBack, false);
        if (tick == 100) {
            ASSERT_EQ(frameMoving, 0);
            pad(kPadBack, true);
            answeredPress = tick;
        }
        if (tick == 104) pad(kPadBack, false);
    });
    EXPECT_EQ(answer, kResultMissionList);
    EXPECT_EQ(movingPress, 50);
    // This value is set only if the show was still running at tick 100, so it proves that the
    // press at tick 50 did not end it.
    EXPECT_EQ(answeredPress, 100);
}

TEST_F(Briefing, TheMainPlayerChangedFlagLeavesOnceTheDescriptionIsIn) {
    GameState::instance()->mainPlayerChanged = 1;
    const int before = MenusTest::passes;
    EXPECT_EQ(showUntil(400), kResultMissionList);
    // The fade from 0 to 1 takes 1 / 0.025 = 40 ticks, and one more pass goes by before the screen
    // leaves.
    EXPECT_NEAR(MenusTest::passes - before, 41, 2) << "0.025 a tick up to 1";
}

TEST_F(Briefing, StartFinishesSixtyOneTicksAfterThePressThenFadesToBlack) {
    int pressed = -1, fadeFrom = -1;
    const Tolm::WString answer = showUntil(1000, [&](int tick) {
        // By tick 100 the frame's 80 ticks and the description's fade are over. The test on
        // `pressed` makes it a single click.
        if (pressed < 0 && tick >= 100) {
            button(u"BTN_PLAYMISSION")->clicked = true;
            pressed = tick;
        }
        // The briefing has finished when the fade becomes the current module; only the first such
        // pass is kept.
        if (fadeFrom < 0 && Modul::current() == Fade::instance()) fadeFrom = tick;
    });
    EXPECT_EQ(answer, kResultStart);
    EXPECT_NEAR(fadeFrom - pressed, 61, 1);
    EXPECT_FLOAT_EQ(Fade::instance()->alpha, 1.0f) << "black when the level's loading begins";
}

}  // namespace
}  // namespace ScreensTest
