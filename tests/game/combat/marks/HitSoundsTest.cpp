// Hit sounds on the dummy audio driver with mixing frozen, so that no sound ends by itself:
// the weighted choice with silent entries, the five voices and the material index.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AudioTestFiles.h"
#include "RandomSeeds.h"
#include "audio/manager/SoundManager.h"
#include "game/combat/HitSounds.h"
#include "game/shell/Tweaks.h"

namespace {

// Starts the audio once for the whole program. Mixing is frozen after the start, and from then on
// a sound ends only when something stops it, which the voice counts below rely on.
class AudioEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(TolmTest::startAudio());
        TolmTest::freezeMixing();
    }
};
// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// environment, so nothing here deletes it.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new AudioEnvironment);

class HitSoundsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is entered first because the sound files are written to a relative path, and
        // they must exist before getSound() asks for them.
        TolmTest::enterScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        for (const char* name : {"ricochet.wav", "thud.wav"})
            TolmTest::writeFile(std::string("data/sounds/") + name, TolmTest::sineWav(440.0f, 0.5f, 1.0f));
        sounds_ = std::make_unique<SoundManager>();
        ricochet_ = sounds_->getSound({"ricochet.wav", kSoundEffect, 0, false});
        thud_ = sounds_->getSound({"thud.wav", kSoundEffect, 0, false});
        ASSERT_NE(ricochet_, nullptr);
        ASSERT_NE(thud_, nullptr);
        tuning_ = Tolm::parseTweaks({"tuning", "40:0.7"});
    }
    void TearDown() override { sounds_.reset(); }

    // One material of the given choices; a null sound is a silent choice.
    static std::vector<CollisionMaterial> material(const std::vector<CollisionMaterial::SoundChoice>& choices) {
        // The list has one entry, so 0 is its one valid index; the test of material indices builds
        // on that.
        std::vector<CollisionMaterial> list(1);
        list[0].name = "metal";
        list[0].sounds = choices;
        return list;
    }
    SoundHandle play(HitSounds& hits, const std::vector<CollisionMaterial>& list, int index = 0,
                     const Tolm::Vec3& at = {}) {
        return hits.play(list, tuning_, index, at, *sounds_);
    }

    std::unique_ptr<SoundManager> sounds_;
    Tolm::Sound_Buffer* ricochet_ = nullptr;
    Tolm::Sound_Buffer* thud_ = nullptr;
    Tolm::TuningValues tuning_;
};

// Draws run from 0 to 32767 and pick by share of the total weight. With 30 and 70, a draw of 1000
// is about 3 percent and takes the first sound, 30000 is about 92 percent and takes the second. A
// silent choice passes its share to the sound after it; at the end of the list there is none, so
// the result is silence.
TEST_F(HitSoundsTest, ASilentChoiceHandsItsWeightToTheNextSound) {
    const struct {
        const char* name;
        std::vector<CollisionMaterial::SoundChoice> choices;
        int draw;  // the next randomInt()
        int expected;  // 0 nothing, 1 ricochet, 2 thud
    } cases[] = {
        {"NULL 50, sound 50: lowest draw", {{nullptr, 50, "NULL"}, {ricochet_, 50, "r"}}, 0, 1},
        {"NULL 50, sound 50: middle draw", {{nullptr, 50, "NULL"}, {ricochet_, 50, "r"}}, 16383, 1},
        {"NULL 50, sound 50: highest draw", {{nullptr, 50, "NULL"}, {ricochet_, 50, "r"}}, 32767, 1},
        {"sound 50, NULL 50: low draw", {{ricochet_, 50, "r"}, {nullptr, 50, "NULL"}}, 100, 1},
        {"sound 50, NULL 50: high draw plays nothing", {{ricochet_, 50, "r"}, {nullptr, 50, "NULL"}}, 32000, 0},
        {"two sounds: low draw takes the first", {{ricochet_, 30, "r"}, {thud_, 70, "t"}}, 1000, 1},
        {"two sounds: high draw takes the second", {{ricochet_, 30, "r"}, {thud_, 70, "t"}}, 30000, 2},
        {"no choices", {}, 0, 0},
        {"only silence", {{nullptr, 10, "NULL"}}, 5000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HitSounds hits;
        // Seeded directly before play(), since any other random draw in between would use up the
        // chosen number.
        CombatTest::seedForNext(c.draw);
        const SoundHandle handle = play(hits, material(c.choices));
        if (c.expected == 0) {
            // Silence returns handle 0 and must not occupy a voice either.
            EXPECT_EQ(handle, 0);
            EXPECT_EQ(hits.voices()[0], 0);
            continue;
        }
        ASSERT_NE(handle, 0);
        ASSERT_NE(sounds_->instance(handle), nullptr);
        EXPECT_EQ(sounds_->instance(handle)->buffer, c.expected == 1 ? ricochet_ : thud_);
        EXPECT_EQ(hits.voices()[0], handle);
        // The manager is shared by all cases and frozen mixing never ends a sound, so it is
        // stopped here before the next case starts.
        sounds_->instance(handle)->stop();
    }
}

TEST_F(HitSoundsTest, ASixthSoundStopsTheOldestOfFive) {
    const auto list = material({{ricochet_, 1, "r"}});
    HitSounds hits;
    std::vector<SoundHandle> started;
    // Each sound gets its own x, so the loop below can tell that every voice kept the position it
    // was started with.
    for (int i = 0; i < 5; ++i) started.push_back(play(hits, list, 0, {float(i), 2, 3}));
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(started[i], 0);
        EXPECT_EQ(hits.voices()[i], started[i]);
        EXPECT_EQ(sounds_->instance(started[i])->worldPosition, (Tolm::Vec3{float(i), 2, 3}));
    }
    EXPECT_EQ(sounds_->instance(started[0])->volume, 70.0f) << "tuning value 40, as effects play it";

    // All five voices are live, so room has to be made by stopping the first. The others move down
    // one slot and the new sound goes last, which keeps the array ordered from oldest to newest.
    const SoundHandle sixth = play(hits, list);
    ASSERT_NE(sixth, 0);
    EXPECT_EQ(sounds_->instance(started[0]), nullptr) << "the oldest was stopped";
    for (int i = 1; i < 5; ++i) EXPECT_NE(sounds_->instance(started[i]), nullptr);
    const std::array<SoundHandle, HitSounds::kVoices> after = {started[1], started[2], started[3], started[4], sixth};
    EXPECT_EQ(hits.voices(), after);
}

TEST_F(HitSoundsTest, EndedSoundsLeaveTheirSlotsWithoutStoppingTheOldest) {
    const auto list = material({{ricochet_, 1, "r"}});
    HitSounds hits;
    std::vector<SoundHandle> started;
    for (int i = 0; i < 5; ++i) started.push_back(play(hits, list));
    // With mixing frozen, stopping two sounds by hand takes the place of their running out.
    sounds_->instance(started[1])->stop();
    sounds_->instance(started[3])->stop();
    const SoundHandle next = play(hits, list);
    ASSERT_NE(next, 0);
    EXPECT_NE(sounds_->instance(started[0]), nullptr) << "four live ones leave room";
    // The three live handles close up in their starting order, the new one follows, and the unused
    // fifth slot reads 0. Had the ended ones still counted, started[0] would have been stopped.
    const std::array<SoundHandle, HitSounds::kVoices> after = {started[0], started[2], started[4], next, 0};
    EXPECT_EQ(hits.voices(), after);
}

TEST_F(HitSoundsTest, AMaterialOutsideTheListPlaysNothing) {
    const auto list = material({{ricochet_, 1, "r"}});
    // One below the list, one just past its single entry, and 255. None of them may start a sound
    // or take a voice.
    for (int index : {-1, 1, 255}) {
        HitSounds hits;
        EXPECT_EQ(play(hits, list, index), 0) << index;
        EXPECT_EQ(hits.voices()[0], 0) << index;
    }
}

}  // namespace
