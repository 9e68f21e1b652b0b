// The typewriter line: letters revealed on the interval with a key sound, then the fade.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "audio/manager/SoundCategory.h"
#include "audio/manager/SoundManager.h"
#include "audio/mixer/AudioTestFiles.h"
#include "game/gui/TypewriterText.h"

namespace {

class Typewriter : public ::testing::Test {
protected:
    void SetUp() override {
        TolmTest::enterScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        TolmTest::writeFile("data/sounds/key.wav", TolmTest::sineWav(800.0f, 0.5f, 0.05f));
        key = SoundManager::instance()->getSound({"key.wav", kSoundEffect, 0, false});
        ASSERT_NE(key, nullptr);
    }
    void TearDown() override { SoundManager::instance(true); }
    int keySounds() const {
        SoundManager& sound = *SoundManager::instance();
        int count = 0;
        for (int i = 0; i < sound.slotCount(); ++i)
            if (!sound.slot(i).isFree() && sound.slot(i).buffer == key) ++count;
        return count;
    }
    Tolm::Sound_Buffer* key = nullptr;
};

TEST_F(Typewriter, ALetterASpaceAndALetterTakeTwoStepsWithAKeySoundEach) {
    TypewriterText line;
    line.setText(u"a b", 0.0f, 0.0f, 1.0f, 0.2f);
    line.setTiming(50, 0);
    line.setKeySound(key);
    line.update(10);
    EXPECT_EQ(line.revealed(), 0) << "inactive";
    line.setActive(true);
    std::vector<int> revealed, sounds;
    for (int i = 0; i < 12; ++i) {
        line.update(10);
        revealed.push_back(line.revealed());
        sounds.push_back(keySounds());
    }
    // Steps when the accumulator passes 50: after 6 and after 11 updates.
    EXPECT_EQ(revealed, (std::vector<int>{0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 3, 3}));
    EXPECT_EQ(sounds.back(), 2);
}

TEST_F(Typewriter, TheWholeLineFadesByAllTheTimeSinceTheFadeBegan) {
    TypewriterText line;
    line.setText(u"ab", 0.0f, 0.0f, 1.0f, 0.2f);
    line.setTiming(5, 100);
    line.setActive(true);
    line.update(10);  // 'a'
    line.update(10);  // 'b': whole at 20 ms
    EXPECT_EQ(line.alpha(), 1.0f);
    for (int i = 0; i < 10; ++i) line.update(10);  // 120 ms: not past 100 + 20
    EXPECT_EQ(line.alpha(), 1.0f);
    line.update(10);  // 10 ms past
    EXPECT_FLOAT_EQ(line.alpha(), 1.0f - 10.0f / 1650.0f);
    line.update(10);  // 20 ms past, taken off again in full
    EXPECT_FLOAT_EQ(line.alpha(), 1.0f - 30.0f / 1650.0f);
    for (int i = 0; i < 100; ++i) line.update(10);
    EXPECT_EQ(line.alpha(), 0.0f);
    line.reset();
    EXPECT_EQ(line.alpha(), 1.0f);
    EXPECT_EQ(line.revealed(), 0);
}

// Timings come from the level script and reach the int's ends: a huge fade delay keeps the
// line whole and opaque, a negative interval reveals a letter a step as 0 does, a huge one none.
TEST_F(Typewriter, TimingsAtTheIntsEndsRevealAndFadeAsTheirNearestSaneValues) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    const struct {
        int interval, fadeDelay;
        int revealed;
    } cases[] = {{5, kMax, 3}, {kMin, kMax, 3}, {kMin, 0, 3}, {kMax, kMax, 0}, {kMax, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "interval " << c.interval << ", fade delay " << c.fadeDelay);
        TypewriterText line;
        line.setText(u"abc", 0.0f, 0.0f, 1.0f, 0.2f);
        line.setTiming(c.interval, c.fadeDelay);
        line.setActive(true);
        for (int i = 0; i < 50; ++i) line.update(10);
        // The count runs on past the line's end; the draw shows the whole line.
        EXPECT_EQ(std::min(line.revealed(), 3), c.revealed);
        EXPECT_EQ(line.alpha(), 1.0f);
    }
}

}  // namespace
