// The story screen on its sample layout: when select counts, the music under the voice, which
// voice-over plays, and how long a page stays.
#include <gtest/gtest.h>

#include "ScreensFixture.h"
#include "game/shell/ScreenResults.h"

namespace ScreensTest {
namespace {

class Story : public ScreensFixture {
protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        story = plotScreen::instance();
        loadScreen(*story);
    }
    // Shows the page; passes it took, or -1 when it was still up at lastPass (then ended).
    int showFor(const Tolm::WString& key, int waitMode, int lastPass, const std::function<void(int)>& each = nullptr) {
        const Run got = runScreen(*story, lastPass, [&] { return story->show(key, waitMode, nullptr, true, false); }, each);
        EXPECT_EQ(got.answer, got.stopped ? u"STOPPED" : kResultDone);
        return got.stopped ? -1 : got.passes;
    }
    guiLabel* label(const char16_t* name) { return element<guiLabel>(story->layout, name); }

    plotScreen* story = nullptr;
};

TEST(StoryVoice, ByKeyWithTheJapaneseFileWhereTheSampleFolderHasIt) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(TOLM_RUN_DIR), 0);
    const struct {
        const char16_t* key;
        bool japanese;
        const char* path;
    } rows[] = {
        {u"Game Start", false, "plot/story_rm_intro.ogg"},
        {u"Game Start", true, "plot/jp/story_rm_intro.ogg"},
        {u"Veteran Start", false, "plot/story_vm_intro.ogg"},
        {u"Epilogue", true, "plot/epilogue.ogg"},
        {u"Mission 23 Info", false, ""},
    };
    for (const auto& row : rows) EXPECT_EQ(plotScreen::voicePath(row.key, row.japanese), row.path);
    EXPECT_EQ(chdir(cwd), 0);
}

TEST_F(Story, SelectHeldOverIsIgnoredForHalfASecond) {
    // Held only for the first 40 ticks: the page stays; held on: it closes once 500 ms are up
    // and the text is in, 350 ms later.
    EXPECT_EQ(showFor(u"Game Start", 5000, 300,
                      [](int tick) {
                          if (tick == 0) MenusTest::pressSelect(true);
                          if (tick == 40) MenusTest::pressSelect(false);
                      }),
              -1);
    MenusTest::pressSelect(true);
    const int passes = showFor(u"Game Start", 5000, 300);
    MenusTest::pressSelect(false);
    EXPECT_NEAR(passes, 50 + 35, 2);
    EXPECT_EQ(label(u"LABEL_plotText")->text(), u"The war came to the valley in the spring. | Your unit was sent to hold the line.");
    EXPECT_EQ(label(u"LABEL_plotContinue")->text(), u"Click to continue");
}

TEST_F(Story, WaitModeZeroClosesOnceTheTextIsIn) {
    EXPECT_NEAR(showFor(u"Epilogue", 0, 300), 35 + 35, 2);
}

TEST_F(Story, MusicUnderTheVoiceAndBackAfterwards) {
    SoundManager& sounds = *SoundManager::instance();
    const struct {
        float music, voice, during;
    } rows[] = {{0.8f, 0.4f, 0.1f}, {0.3f, 0.4f, 0.3f}, {0.0f, 0.4f, 0.0f}};
    for (const auto& row : rows) {
        sounds.setCategoryVolume(row.music, kSoundMusic);
        sounds.setCategoryVolume(row.voice, kSoundVoice);
        float during = -1.0f;
        showFor(u"Game Start", 0, 300, [&](int) { during = sounds.categoryVolume(kSoundMusic); });
        EXPECT_FLOAT_EQ(during, row.during) << row.music;
        EXPECT_FLOAT_EQ(sounds.categoryVolume(kSoundMusic), row.music);
    }
}

TEST_F(Story, EachShowReleasesTheVoiceOfThePageBefore) {
    setJapaneseLanguage(true);
    std::vector<std::string> during;
    showFor(u"Game Start", 0, 300, [&](int) { during = loaded(kSoundVoice); });
    EXPECT_EQ(during, std::vector<std::string>{"plot/jp/story_rm_intro.ogg"});
    EXPECT_EQ(loaded(kSoundVoice), during) << "kept after the page";
    const SoundHandle first = story->voiceHandle;
    EXPECT_EQ(SoundManager::instance()->instance(first), nullptr) << "the voice is cut off with the page";

    showFor(u"Epilogue", 0, 300, [&](int) { during = loaded(kSoundVoice); });
    EXPECT_EQ(during, std::vector<std::string>{"plot/epilogue.ogg"}) << "the Japanese folder has no epilogue";

    // A key without a voice-over plays none and keeps none.
    showFor(u"Mission 23 Info", 0, 300, [&](int) { during = loaded(kSoundVoice); });
    EXPECT_TRUE(during.empty());
    EXPECT_EQ(story->voiceBuffer, nullptr);
}

}  // namespace
}  // namespace ScreensTest
