// The mixer over the real engine (SDL's dummy driver) with mixing frozen, so voices keep the
// state the mixer gave them and nothing ends behind a test's back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <thread>
#include <chrono>

#include "AudioTestFiles.h"
#include "audio/HWVoice.h"
#include "audio/Sound_Buffer.h"
#include "audio/StreamQueue.h"
#include "audio/VoicePool.h"
#include "audio/XABus.h"
#include "audio/XAVoice.h"
#include "audio/mixer/SoundSystem.h"
#include "engine/files/FileSystem.h"
#include "engine/files/MemFile.h"

using namespace Tolm;
using namespace TolmTest;

namespace {

class MixerEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        enterScratchFolder("mixer");
        ASSERT_TRUE(startAudio());
        freezeMixing();
        writeFile("data/sounds/tone.wav", sineWav(440.0f, 0.5f, 1.0f));
    }
};
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new MixerEnvironment);

std::unique_ptr<Sound_Buffer> loadSound(const std::string& name) {
    std::unique_ptr<IFile> file(FileSystem::instance().open("data/sounds/" + name, 3));
    return std::unique_ptr<Sound_Buffer>(SoundSystem::loadBuffer(file.get()));
}

bool voiceIsFree(const SoundInstance& s) {
    return s.voice == nullptr;
}

Matrix34 listenerAt(const Vec3& position) {
    Matrix34 m;
    m.setTranslation(position);
    return m;
}

float ratioOf(const SoundInstance& s) { return static_cast<XAVoice*>(s.voice)->frequencyRatio(); }

class MixerTest : public ::testing::Test {
protected:
    void SetUp() override {
        tone = loadSound("tone.wav");
        ASSERT_NE(tone, nullptr);
    }
    std::unique_ptr<Sound_Buffer> tone;
};

}  // namespace

TEST_F(MixerTest, SizesFollowThePoolAndTheExtraShare) {
    SoundSystem game(-4, 100);
    EXPECT_EQ(game.voiceCount(), 124);
    EXPECT_EQ(game.slotCount(), 248);
    SoundSystem small(3, 50);
    EXPECT_EQ(small.voiceCount(), 3);
    EXPECT_EQ(small.slotCount(), 4);
    EXPECT_NE(game.effectsCompressor(), nullptr);
    EXPECT_NE(game.masterCompressor(), nullptr);
}

TEST_F(MixerTest, BadStartsGiveNoHandle) {
    SoundSystem mixer(2, 100);
    Sound_Buffer empty;
    EXPECT_EQ(mixer.play(nullptr, false, 1, 1.0f), 0);
    EXPECT_EQ(mixer.play(&empty, false, 1, 1.0f), 0);
    EXPECT_EQ(mixer.play(tone.get(), false, 32, 1.0f), 0);
    EXPECT_EQ(mixer.play(tone.get(), false, -1, 1.0f), 0);
    EXPECT_EQ(mixer.instance(0), nullptr);
    EXPECT_EQ(mixer.instance(0x7FFF0000 | 4), nullptr);  // index past the slots
}

TEST_F(MixerTest, HandlesStopResolvingWhenTheSoundEndsOrItsSlotIsStartedAgain) {
    SoundSystem mixer(2, 100);  // 4 slots
    const SoundHandle first = mixer.play(tone.get(), true, 1, 1.0f);
    ASSERT_NE(mixer.instance(first), nullptr);
    EXPECT_EQ(mixer.instance(first)->volume, 1.0f);
    EXPECT_EQ(mixer.instance(first)->flags & SoundInstance::kLooped, SoundInstance::kLooped);
    // Four more starts in one frame wrap round to the first one's slot.
    SoundHandle last = 0;
    for (int i = 0; i < 4; ++i) last = mixer.play(tone.get(), false, 1, 1.0f);
    EXPECT_EQ(last & 0xFFFF, first & 0xFFFF);
    EXPECT_EQ(mixer.instance(first), nullptr) << "an old handle must not steer the new sound";
    ASSERT_NE(mixer.instance(last), nullptr);
    mixer.instance(last)->stop();
    EXPECT_EQ(mixer.instance(last), nullptr);
}

TEST_F(MixerTest, NoStartEverGivesHandleZeroOrAZeroGeneration) {
    SoundSystem mixer(1, 0);  // one slot: index 0 every time
    ASSERT_EQ(mixer.slotCount(), 1);
    std::set<int> generations;
    for (int i = 0; i < 70000; ++i) {
        const SoundHandle h = mixer.play(tone.get(), false, 1, 1.0f);
        ASSERT_NE(h, 0);
        ASSERT_NE(static_cast<uint32_t>(h) >> 16, 0u);
        ASSERT_NE(mixer.instance(h), nullptr);
        if (i % 2 == 0) mixer.instance(h)->stop();
    }
}

TEST_F(MixerTest, TheBestRankedSoundsGetTheVoicesAndTheRestAreEndedOrWait) {
    SoundSystem mixer(2, 100);
    const SoundHandle loud = mixer.play(tone.get(), false, 1, 3.0f);
    const SoundHandle middle = mixer.play(tone.get(), false, 1, 2.0f);
    const SoundHandle quietOnce = mixer.play(tone.get(), false, 1, 1.0f);
    const SoundHandle quietLoop = mixer.play(tone.get(), true, 1, 0.5f);
    mixer.update();
    ASSERT_NE(mixer.instance(loud), nullptr);
    EXPECT_NE(mixer.instance(loud)->voice, nullptr);
    EXPECT_NE(mixer.instance(middle)->voice, nullptr);
    EXPECT_EQ(mixer.instance(quietOnce), nullptr) << "a one-shot without a voice is over";
    ASSERT_NE(mixer.instance(quietLoop), nullptr) << "a loop keeps its slot";
    EXPECT_TRUE(voiceIsFree(*mixer.instance(quietLoop)));

    // The loop ranks in once the others go, and starts over with a voice of its own.
    mixer.instance(loud)->stop();
    mixer.instance(middle)->stop();
    mixer.update();
    SoundInstance* loop = mixer.instance(quietLoop);
    ASSERT_NE(loop, nullptr);
    ASSERT_NE(loop->voice, nullptr);
    EXPECT_EQ(loop->voice->state(), 2);
    EXPECT_FLOAT_EQ(loop->gain, 1.0f);
    EXPECT_FLOAT_EQ(loop->priority, 0.5f);
}

TEST_F(MixerTest, OneHundredTwentyFiveStartsTakeOverTheLowestRankedVoice) {
    SoundSystem mixer(-4, 100);
    std::vector<SoundHandle> playing;
    for (int i = 0; i < 124; ++i) playing.push_back(mixer.play(tone.get(), true, 1, 1.0f + static_cast<float>(i)));
    mixer.update();
    for (SoundHandle h : playing) ASSERT_NE(mixer.instance(h)->voice, nullptr);
    SoundInstance* weakest = mixer.instance(playing[0]);
    const VoiceHandle weakestVoice = weakest->voiceHandle;

    std::vector<SoundHandle> started;
    for (int i = 0; i < 125; ++i) started.push_back(mixer.play(tone.get(), true, 1, 0.5f));
    EXPECT_EQ(started.back() & 0xFFFF, playing[0] & 0xFFFF) << "124 free slots first, then the weakest voiced";
    EXPECT_EQ(mixer.instance(playing[0]), nullptr);
    int index = -1;
    EXPECT_EQ(voiceByHandle(weakestVoice, &index), nullptr) << "the slot's old voice is stopped";
    EXPECT_EQ(mixer.instance(started.back())->voice, nullptr);
    for (size_t i = 1; i < playing.size(); ++i) EXPECT_NE(mixer.instance(playing[i]), nullptr);
}

// A weight or volume from a sound's file can make a priority negative, even -infinity. Such a
// sound still ranks above the empty slots: it gets a free voice, and new sounds take the empty
// slots before its own.
TEST_F(MixerTest, ASoundOfNegativePriorityStillRanksAboveTheEmptySlots) {
    const struct {
        float volume;
        float weight;
    } cases[] = {{1.0f, -2.0f}, {-3.0f, 1.0f}, {1.0f, -std::numeric_limits<float>::infinity()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << ", weight " << c.weight);
        SoundSystem mixer(2, 100);  // 4 slots
        for (const bool loop : {false, true}) {
            const SoundHandle h = mixer.play(tone.get(), loop, 1, c.weight);
            mixer.instance(h)->volume = c.volume;
            mixer.update();
            ASSERT_NE(mixer.instance(h), nullptr) << "loop " << loop;
            EXPECT_NE(mixer.instance(h)->voice, nullptr) << "loop " << loop;
            for (int i = 0; i < 3; ++i) mixer.play(tone.get(), false, 1, 1.0f);
            EXPECT_NE(mixer.instance(h), nullptr) << "three new sounds fill the three empty slots";
            mixer.stopGroup(1);
        }
    }
}

TEST_F(MixerTest, APausedSoundRanksAtATenthOfItsPriority) {
    SoundSystem mixer(1, 100);
    const SoundHandle paused = mixer.play(tone.get(), true, 1, 1.0f);
    const SoundHandle other = mixer.play(tone.get(), true, 1, 0.2f);
    mixer.instance(paused)->flags |= SoundInstance::kPaused;
    mixer.update();
    EXPECT_FLOAT_EQ(mixer.instance(paused)->priority, 0.1f);
    EXPECT_EQ(mixer.instance(paused)->voice, nullptr);
    ASSERT_NE(mixer.instance(other)->voice, nullptr);

    mixer.instance(other)->priorityWeight = 0.05f;
    mixer.update();
    SoundInstance* s = mixer.instance(paused);
    ASSERT_NE(s->voice, nullptr);
    EXPECT_EQ(s->voice->state(), 1) << "voiced but held paused";
    s->flags &= ~SoundInstance::kPaused;
    mixer.update();
    EXPECT_EQ(s->voice->state(), 2);
}

TEST_F(MixerTest, GroupsScaleStopPauseAndRoute) {
    SoundSystem mixer(4, 100);
    const SoundHandle a = mixer.play(tone.get(), true, 1, 1.0f);
    const SoundHandle b = mixer.play(tone.get(), true, 2, 1.0f);
    mixer.setGroupVolume(1, 0.25f);
    mixer.setGroupRoute(2, false);
    mixer.setGroupPaused(2, true);
    mixer.setGroupPitch(1, 0.5f);
    mixer.update();
    EXPECT_FLOAT_EQ(mixer.instance(a)->gain, 0.25f);
    EXPECT_EQ(mixer.instance(a)->outputBus, mixer.effectsBus());
    EXPECT_EQ(mixer.instance(b)->outputBus, mixer.masterBus());
    EXPECT_EQ(mixer.instance(b)->voice->state(), 1);
    EXPECT_FLOAT_EQ(ratioOf(*mixer.instance(a)), 0.5f);
    mixer.stopGroup(1);
    EXPECT_EQ(mixer.instance(a), nullptr) << "stopGroup ends loops too";
    EXPECT_NE(mixer.instance(b), nullptr);
}

TEST(MixerPanning, SharesSumToOneAtEveryAngleInEveryLayout) {
    SoundSystem mixer(1, 0);
    for (const SpeakerLayout& layout : {SpeakerLayout::stereo(), SpeakerLayout::surround51(), SpeakerLayout::surround71()}) {
        mixer.setSpeakerLayout(layout);
        for (float h : {0.0f, 0.3f, 0.9f}) {
            for (int degrees = -180; degrees <= 180; ++degrees) {
                const float a = static_cast<float>(degrees) * std::numbers::pi_v<float> / 180.0f;
                const Vec3 d = {std::sin(a), 0.0f, -std::cos(a)};
                float levels[8];
                mixer.panToSpeakers(d, h, 2.0f, levels);
                float sum = 0.0f;
                for (int c = 0; c < 8; ++c) {
                    sum += levels[c] * levels[c];
                    if (!layout.channels[c].pans) {
                        EXPECT_EQ(levels[c], 0.0f);
                    }
                }
                ASSERT_NEAR(sum, 4.0f, 1e-4f) << "angle " << degrees << " h " << h;
            }
        }
    }
}

TEST(MixerPanning, DirectionPicksTheNearSpeakers) {
    SoundSystem mixer(1, 0);
    float levels[8];
    mixer.panToSpeakers({1.0f, 0.0f, 0.0f}, 0.9f, 1.0f, levels);  // right
    EXPECT_NEAR(levels[1] * levels[1], 0.05f + 0.9f, 1e-5f);
    EXPECT_NEAR(levels[0] * levels[0], 0.05f, 1e-5f);
    mixer.panToSpeakers({0.0f, 0.0f, -1.0f}, 0.9f, 1.0f, levels);  // ahead
    EXPECT_NEAR(levels[0], levels[1], 1e-6f);
    mixer.setSpeakerLayout(SpeakerLayout::surround51());
    mixer.panToSpeakers({-0.7071f, 0.0f, 0.7071f}, 0.9f, 1.0f, levels);  // behind left, at -135
    EXPECT_NEAR(levels[4] * levels[4], 0.9f + 0.1f / 4.0f, 1e-4f);
    EXPECT_EQ(levels[2], 0.0f) << "the centre carries no positional sound";
}

TEST_F(MixerTest, AttenuationAndPanningFollowDistanceAndTheMinimumDistance) {
    SoundSystem mixer(4, 100);
    mixer.setListener(listenerAt({10.0f, 0.0f, 0.0f}), {});
    struct Case {
        Vec3 position;
        float minDistance;
        float gain;
    } cases[] = {
        {{14.0f, 0.0f, 0.0f}, 1.0f, 0.25f},  // 4 units right
        {{10.0f, 3.0f, -4.0f}, 1.0f, 0.2f},  // 5 units up and ahead
        {{11.0f, 0.0f, 0.0f}, 5.0f, 0.2f},   // inside the minimum distance: as loud as at 5
        {{10.0f, 0.0f, 0.0f}, 0.0f, 1.0f / SoundSystem::kDistanceFloor},  // at the listener, no minimum
    };
    for (const Case& c : cases) {
        const SoundHandle h = mixer.play3D(tone.get(), c.minDistance, 100.0f, true, 1, 1.0f);
        mixer.instance(h)->worldPosition = c.position;
        mixer.update();
        SoundInstance* s = mixer.instance(h);
        EXPECT_NEAR(s->gain, c.gain, 1e-5f);
        EXPECT_TRUE(std::isfinite(s->gain));
        ASSERT_NE(s->voice, nullptr);
        EXPECT_FLOAT_EQ(ratioOf(*s), 1.0f) << "nobody moves";
        s->stop();
    }
}

TEST_F(MixerTest, CloserThanTheMinimumDistanceSpreadsOverBothSides) {
    SoundSystem mixer(1, 0);
    float atEdge[8], inside[8];
    // What the update pans with: d = listener-space position x attenuation.
    const Vec3 right = {5.0f, 0.0f, 0.0f};
    mixer.panToSpeakers(right * (1.0f / 5.0f), std::min(1.0f, 0.9f), 1.0f, atEdge);
    const Vec3 near = {1.0f, 0.0f, 0.0f};
    mixer.panToSpeakers(near * (1.0f / 5.0f), 0.2f, 1.0f, inside);
    EXPECT_GT(atEdge[1] / atEdge[0], inside[1] / inside[0]);
    EXPECT_GT(inside[0], atEdge[0]);
}

TEST(MixerDoppler, RatioFollowsTheFormulaAndStaysInTheVoiceRange) {
    SoundSystem mixer(1, 0);
    const Vec3 source = {0.0f, 0.0f, -10.0f};  // ahead; u points from the listener to it
    struct Case {
        Vec3 sourceVelocity;
        Vec3 listenerVelocity;
        float ratio;
    } cases[] = {
        {{}, {}, 1.0f},
        {{0.0f, 0.0f, 34.0f}, {}, 340.0f / 306.0f},     // source closing in
        {{0.0f, 0.0f, -34.0f}, {}, 340.0f / 374.0f},    // source moving off
        {{}, {0.0f, 0.0f, -34.0f}, 374.0f / 340.0f},    // listener closing in
        {{}, {0.0f, 0.0f, 34.0f}, 306.0f / 340.0f},     // listener moving off
        {{20.0f, 0.0f, 0.0f}, {}, 1.0f},                // crossing: no radial speed
        {{0.0f, 0.0f, -1000.0f}, {}, 340.0f / 680.0f},  // clamped to the speed of sound
        {{}, {0.0f, 0.0f, 340.0f}, 0.0f},               // listener off at the speed of sound
        {{0.0f, 0.0f, 340.0f}, {}, SoundSystem::kMaxPitch},  // source in at the speed of sound
    };
    for (const Case& c : cases) {
        const float r = mixer.dopplerRatio(source, c.sourceVelocity, {}, c.listenerVelocity);
        EXPECT_TRUE(std::isfinite(r));
        EXPECT_NEAR(r, c.ratio, 1e-5f);
    }
    EXPECT_EQ(mixer.dopplerRatio({}, {0.0f, 0.0f, 340.0f}, {}, {5.0f, 0.0f, 0.0f}), 1.0f) << "source at the listener";
}

TEST_F(MixerTest, TheVoiceGetsTheDopplerPitchWithinItsRange) {
    SoundSystem mixer(1, 0);
    mixer.setListener(listenerAt({}), {0.0f, 0.0f, 340.0f});  // away from a source ahead
    const SoundHandle h = mixer.play3D(tone.get(), 1.0f, 100.0f, true, 1, 1.0f);
    mixer.instance(h)->worldPosition = {0.0f, 0.0f, -10.0f};
    mixer.update();
    EXPECT_FLOAT_EQ(ratioOf(*mixer.instance(h)), SoundSystem::kMinPitch);
    mixer.setListener(listenerAt({}), {0.0f, 0.0f, -34.0f});
    mixer.setGroupPitch(1, 2.0f);
    mixer.update();
    EXPECT_NEAR(ratioOf(*mixer.instance(h)), 2.0f * 374.0f / 340.0f, 1e-5f);
    mixer.instance(h)->pitch = 4.0f;
    mixer.update();
    EXPECT_FLOAT_EQ(ratioOf(*mixer.instance(h)), SoundSystem::kMaxPitch);
}

TEST_F(MixerTest, ASeekIsPassedOnAndPositionReadsIt) {
    SoundSystem mixer(1, 0);
    const SoundHandle h = mixer.play(tone.get(), true, 1, 1.0f);
    SoundInstance* s = mixer.instance(h);
    EXPECT_EQ(s->position(), 0.0f) << "no voice yet";
    s->startPosition = 0.25f;
    s->flags |= SoundInstance::kSeekPending;
    EXPECT_EQ(s->position(), 0.25f);
    mixer.update();
    EXPECT_EQ(s->flags & SoundInstance::kSeekPending, 0);
    EXPECT_EQ(s->startPosition, -1.0f);
    EXPECT_NEAR(s->position(), 0.25f, 1e-4f) << "the voice stands where it was sent (mixing is frozen)";
}

TEST_F(MixerTest, AStreamedSoundIsPlayableAtOnce) {
    // The stream thread may read the sound until it notices its voice is gone: the sound
    // and its bytes stay for the rest of the run. They live in memory, so the thread's last
    // steps touch nothing that the process tears down at exit.
    static std::vector<uint8_t>& image = *new std::vector<uint8_t>(sineWav(440.0f, 0.5f, 1.0f));  // never destroyed
    static Sound_Buffer* streamed = [] {
        MemFile file(image.data(), static_cast<int32_t>(image.size()), kFileDisk | kFileRead, "tone.wav");
        return SoundSystem::openStreamBuffer(&file);
    }();
    ASSERT_NE(streamed, nullptr);
    SoundSystem mixer(1, 0);
    const SoundHandle h = mixer.play(streamed, false, 1, 1.0f);
    ASSERT_NE(h, 0);
    mixer.update();
    ASSERT_NE(mixer.instance(h), nullptr);
    EXPECT_NE(mixer.instance(h)->voice, nullptr);
    mixer.stopGroup(1);
    // The thread polls every 10 ms; let it see the stop and end before the process does.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

TEST_F(MixerTest, ForgettingABufferFreesItsSlots) {
    SoundSystem mixer(2, 100);
    auto other = loadSound("tone.wav");
    const SoundHandle a = mixer.play(tone.get(), true, 1, 1.0f);
    const SoundHandle b = mixer.play(other.get(), true, 1, 1.0f);
    mixer.update();
    mixer.forgetBuffer(tone.get());
    EXPECT_EQ(mixer.instance(a), nullptr);
    EXPECT_NE(mixer.instance(b), nullptr);
}

// A looped stream of a sound that holds no frame it can play (empty, or 4-bit samples no
// stream converts) is silent. It keeps the voice it was given: ending that voice's stream
// would have the mixer start it again on every update, with a new stream thread each time.
// Not looped, it ends at once as any stream that runs out.
TEST_F(MixerTest, AStreamWithNothingToPlayIsNotStartedAgainOnEveryUpdate) {
    // Read by stream threads that may outlive the test: never destroyed.
    static auto& images = *new std::vector<std::vector<uint8_t>>{
        pcmWav({}, 1, 48000),
        [] {
            // "fmt " of 4-bit mono (tag 0x11) and 100 bytes of data.
            std::vector<uint8_t> wav = pcmWav(std::vector<int16_t>(50, 0), 1, 8000);
            const uint8_t format[] = {0x11, 0, 1, 0, 0x40, 0x1F, 0, 0, 0xA0, 0x0F, 0, 0, 1, 0, 4, 0};
            std::copy(std::begin(format), std::end(format), wav.begin() + 20);
            return wav;
        }()};
    for (size_t i = 0; i < images.size(); ++i) {
        MemFile file(images[i].data(), static_cast<int32_t>(images[i].size()), kFileDisk | kFileRead, "nothing.wav");
        std::unique_ptr<Sound_Buffer> sound(SoundSystem::openStreamBuffer(&file));
        ASSERT_NE(sound, nullptr) << i;
        Sound_Buffer* streamed = sound.get();
        for (const bool loop : {true, false}) {
            const std::string what = (i == 0 ? "empty" : "4-bit") + std::string(loop ? ", looped" : "");
            SoundSystem mixer(1, 0);
            const SoundHandle h = mixer.play(streamed, loop, 1, 1.0f);
            std::set<VoiceHandle> voices;
            // Six updates for a loop; for a sound that ends, until it has (two seconds at most).
            for (int update = 0; update < (loop ? 6 : 100) && mixer.instance(h) != nullptr; ++update) {
                mixer.update();
                if (mixer.instance(h) != nullptr) voices.insert(mixer.instance(h)->voiceHandle);
                // Time for the stream thread to read nothing and act on it.
                std::this_thread::sleep_for(std::chrono::milliseconds(loop ? 50 : 20));
            }
            if (loop) {
                ASSERT_NE(mixer.instance(h), nullptr) << what;
                EXPECT_EQ(voices.size(), 1u) << what;
                EXPECT_EQ(mixer.instance(h)->voice->state(), 2) << what;
                EXPECT_TRUE(StreamQueue::waitUntilNoneRun(2000)) << what << ": its stream thread has ended";
                mixer.stopGroup(1);
            } else {
                EXPECT_EQ(mixer.instance(h), nullptr) << what;
            }
        }
    }
}
