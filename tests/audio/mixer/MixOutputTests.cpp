// What the mixer and the sound manager put into the device mix, through SDL's "disk" driver.
// The test decides how many 10 ms quanta are mixed and keeps a copy of each: the copy is
// exactly what the driver writes to its file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <chrono>
#include <thread>
#include <vector>

#include "AudioTestFiles.h"
#include "audio/AudioDevice.h"
#include "audio/Sound_Buffer.h"
#include "audio/StreamQueue.h"
#include "audio/manager/SoundManager.h"
#include "audio/mixer/SoundSystem.h"
#include "audio/support/MixCapture.h"
#include "engine/files/FileSystem.h"
#include "engine/files/MemFile.h"

using namespace Tolm;
using namespace TolmTest;

namespace {

constexpr int kRate = kMixRate;
constexpr int kQuantum = kMixQuantum;

// One second of stereo whose left channel rises with the frame number and whose right channel
// holds a reference level, so left / right tells the frame whatever gain the mix applies.
constexpr int kRampFrames = kRate;
constexpr float kRampReference = 8000.0f;
std::vector<uint8_t> rampWav() {
    std::vector<int16_t> samples;
    for (int i = 0; i < kRampFrames; ++i) {
        samples.push_back(static_cast<int16_t>(std::lround(kRampReference * i / kRampFrames)));
        samples.push_back(static_cast<int16_t>(kRampReference));
    }
    return pcmWav(samples, 2, kRate);
}

// The capture and the disk file live for the whole process.
MixCapture* g_capture = nullptr;
std::string g_diskFile;

class DiskEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        g_diskFile = useDiskDriver("tolm-mixer-disk");
        ASSERT_TRUE(startAudio());
        g_capture = MixCapture::attach();
        ASSERT_NE(g_capture, nullptr) << "the device must mix at " << kRate << " Hz";
        enterScratchFolder("mixer-disk");
        writeFile("data/sounds/tone.wav", sineWav(1000.0f, 0.5f, 2.0f));
        writeFile("data/sounds/low.wav", sineWav(500.0f, 0.5f, 3.0f));
        writeFile("data/sounds/high.wav", sineWav(1500.0f, 0.5f, 3.0f));
    }
    void TearDown() override {
        if (g_capture != nullptr) g_capture->release();
        std::remove(g_diskFile.c_str());
    }
};
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new DiskEnvironment);

// Mixes one quantum and returns it, interleaved.
std::vector<float> mixQuantum() { return g_capture->mix(1); }

float channelRms(const std::vector<float>& quantum, int channel) {
    double sum = 0.0;
    for (int i = 0; i < kQuantum; ++i) {
        const float v = quantum[static_cast<size_t>(i * g_capture->channels() + channel)];
        sum += double{v} * v;
    }
    return static_cast<float>(std::sqrt(sum / kQuantum));
}

// Amplitude of one frequency (a whole number of cycles per quantum) in a channel.
float toneAmplitude(const std::vector<float>& quantum, int channel, float frequency) {
    double re = 0.0, im = 0.0;
    for (int i = 0; i < kQuantum; ++i) {
        const double phase = 2.0 * std::numbers::pi * frequency * i / kRate;
        const float v = quantum[static_cast<size_t>(i * g_capture->channels() + channel)];
        re += v * std::cos(phase);
        im += v * std::sin(phase);
    }
    return static_cast<float>(2.0 * std::hypot(re, im) / kQuantum);
}

std::unique_ptr<Sound_Buffer> loadSound(const std::string& name) {
    std::unique_ptr<IFile> file(FileSystem::instance().open("data/sounds/" + name, 3));
    return std::unique_ptr<Sound_Buffer>(SoundSystem::loadBuffer(file.get()));
}

}  // namespace

TEST(MixOutput, ASoundBesideTheListenerIsLouderOnThatSide) {
    auto tone = loadSound("tone.wav");
    ASSERT_NE(tone, nullptr);
    SoundSystem mixer(-4, 100);
    Matrix34 listener;
    listener.setTranslation({5.0f, 1.0f, 5.0f});
    mixer.setListener(listener, {});
    const struct {
        float x;
        int loud;
        int quiet;
    } cases[] = {{3.0f, 1, 0}, {-3.0f, 0, 1}};
    for (const auto& c : cases) {
        const SoundHandle h = mixer.play3D(tone.get(), 1.0f, 100.0f, true, 1, 1.0f);
        mixer.instance(h)->worldPosition = {5.0f + c.x, 1.0f, 5.0f};
        mixer.update();
        mixQuantum();  // the voice starts inside this one
        const std::vector<float> quantum = mixQuantum();
        const float loud = channelRms(quantum, c.loud);
        const float quiet = channelRms(quantum, c.quiet);
        EXPECT_GT(loud, 0.01f) << "x " << c.x;
        // Shares 0.95 and 0.05 of the attenuated gain: the levels differ by sqrt(19).
        EXPECT_NEAR(loud / quiet, std::sqrt(19.0f), 0.1f) << "x " << c.x;
        mixer.instance(h)->stop();
        mixer.update();
    }
}

TEST(MixOutput, AMusicCrossFadeMovesTheMixFromOneTrackToTheOther) {
    SoundManager manager;
    Sound_Buffer* low = manager.getSound({"low.wav", kSoundMusic, 0, false});
    Sound_Buffer* high = manager.getSound({"high.wav", kSoundMusic, 0, false});
    ASSERT_TRUE(low && high);
    manager.fadeToTrack(low, 0, 1.0f, true, 0);
    manager.tick();
    manager.updateListener(Matrix34());
    mixQuantum();
    const float lowAlone = toneAmplitude(mixQuantum(), 0, 500.0f);
    ASSERT_GT(lowAlone, 0.05f);

    manager.fadeToTrack(high, 1000, 1.0f, true, 0);
    std::vector<float> lowLevels, highLevels;
    for (int tick = 0; tick < 110; ++tick) {
        manager.tick();
        manager.updateListener(Matrix34());
        const std::vector<float> quantum = mixQuantum();
        lowLevels.push_back(toneAmplitude(quantum, 0, 500.0f));
        highLevels.push_back(toneAmplitude(quantum, 0, 1500.0f));
    }
    // The levels of a quantum follow the volumes set just before it: linear in time.
    for (int tick : {24, 49, 74}) {
        const float t = static_cast<float>(tick + 1) / 100.0f;
        EXPECT_NEAR(lowLevels[static_cast<size_t>(tick)] / lowAlone, 1.0f - t, 0.05f) << "tick " << tick;
        EXPECT_NEAR(highLevels[static_cast<size_t>(tick)] / lowAlone, t, 0.05f) << "tick " << tick;
    }
    EXPECT_LT(lowLevels.back(), 0.001f);
    EXPECT_NEAR(highLevels.back() / lowAlone, 1.0f, 0.05f);
    manager.stopCategories(kSoundAllCategories);
    manager.update();
}

TEST(MixOutput, ASoundWithoutAFiniteLevelIsSilentAndTheRestOfTheMixPlaysOn) {
    auto low = loadSound("low.wav");
    auto tone = loadSound("tone.wav");
    ASSERT_TRUE(low && tone);
    SoundSystem mixer(-4, 100);
    mixer.setListener(Matrix34(), {});
    const SoundHandle ordinary = mixer.play(low.get(), true, 1, 1.0f);
    mixer.update();
    mixQuantum();
    const float alone = toneAmplitude(mixQuantum(), 0, 500.0f);
    ASSERT_GT(alone, 0.05f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        Vec3 position;
        float volume;
    } cases[] = {{"NaN position", {nan, 0.0f, 1.0f}, 1.0f},
                 {"infinite position", {inf, 0.0f, 0.0f}, 1.0f},
                 {"NaN volume", {0.0f, 0.0f, 1.0f}, nan}};
    for (const auto& c : cases) {
        const SoundHandle bad = mixer.play3D(tone.get(), 1.0f, 100.0f, true, 1, 1.0f);
        mixer.instance(bad)->worldPosition = c.position;
        mixer.instance(bad)->volume = c.volume;
        testing::internal::CaptureStdout();
        std::vector<float> mixed;
        for (int tick = 0; tick < 5; ++tick) {
            mixer.update();
            const std::vector<float> quantum = mixQuantum();
            mixed.insert(mixed.end(), quantum.begin(), quantum.end());
        }
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(std::all_of(mixed.begin(), mixed.end(), [](float v) { return std::isfinite(v); })) << c.what;
        const std::vector<float> last(mixed.end() - kQuantum * g_capture->channels(), mixed.end());
        EXPECT_NEAR(toneAmplitude(last, 0, 500.0f), alone, 0.001f) << c.what;
        EXPECT_LT(toneAmplitude(last, 0, 1000.0f), 0.001f) << c.what;
        // Once per sound, not once per update.
        size_t lines = 0;
        const std::string line = "Sound muted: its position, gain or level is not finite";
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++lines;
        EXPECT_EQ(lines, 1u) << c.what;
        mixer.instance(bad)->stop();
    }
    mixer.instance(ordinary)->stop();
    mixer.update();
}

TEST(MixOutput, AStreamReportsThePositionThatIsHeardThroughLoopsAndSeeks) {
    // In memory, and kept for the rest of the run: the stream thread's last steps after the
    // test touch nothing that the process tears down at exit.
    static std::vector<uint8_t>& image = *new std::vector<uint8_t>(rampWav());  // never destroyed
    static Sound_Buffer* ramp = [] {
        MemFile file(image.data(), static_cast<int32_t>(image.size()), kFileDisk | kFileRead, "ramp.wav");
        return SoundSystem::openStreamBuffer(&file);
    }();
    ASSERT_NE(ramp, nullptr);
    SoundSystem mixer(-4, 100);
    mixer.setListener(Matrix34(), {});
    const SoundHandle h = mixer.play(ramp, true, 1, 1.0f);
    mixer.update();
    // The seeks land mid-loop, just before a wrap and back near the start.
    const std::vector<std::pair<int, float>> seeks = {{230, 0.5f}, {300, 0.97f}, {360, 0.1f}};
    constexpr int kUpdates = 450;  // two loops, then the seeks
    int heard = 0;
    float worst = 0.0f;
    // The position read after a quantum names the frame the voice plays next: the first frame
    // of the quantum after it.
    std::optional<float> reported;
    for (int update = 0; update < kUpdates; ++update) {
        for (const auto& [at, seconds] : seeks) {
            if (update == at) {
                mixer.instance(h)->startPosition = seconds;
                mixer.instance(h)->flags |= SoundInstance::kSeekPending;
            }
        }
        mixer.update();
        // Real time lets the stream thread keep its blocks queued, as it would in a game.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const std::vector<float> quantum = mixQuantum();
        const float left = quantum[0], right = quantum[1];
        if (reported && right > 0.01f) {
            ++heard;
            const float shown = left / right * kRampFrames / kRate;
            float error = std::fabs(*reported - shown);
            // A time on the other side of a wrap counts from that side; one outside the sound does not.
            if (*reported >= 0.0f && *reported <= 1.0f) error = std::min(error, 1.0f - error);
            worst = std::max(worst, error);
            EXPECT_LT(error, 0.02f) << "update " << update << ": reported " << *reported << " s, heard " << shown << " s";
            if (error >= 0.02f) break;
        }
        // Nothing queued yet at the start: no frame to compare with.
        reported = quantum[static_cast<size_t>((kQuantum - 1) * g_capture->channels()) + 1] > 0.01f
                       ? std::optional<float>(mixer.instance(h)->position())
                       : std::nullopt;
    }
    // A loaded machine may starve the voice now and then; most updates must still be heard.
    EXPECT_GT(heard, kUpdates * 2 / 3);
    RecordProperty("worstErrorMs", std::to_string(worst * 1000.0f));
    mixer.instance(h)->stop();
    mixer.update();
}


// One number in the compressor file that gives no finite gain (not a number, or so large that a
// gain overflows) must not turn every sample of the device mix into NaN: that compressor lets
// its bus through as it comes, as it does at its defaults.
TEST(MixOutput, CompressorSettingsWithoutAFiniteGainLetTheSoundThrough) {
    struct RemoveSettings {
        ~RemoveSettings() { std::remove("data/scompressor.txt"); }
    } removeSettings;
    // An effect (effects bus, then master) at 500 Hz and music (master only) at 1500 Hz.
    auto playBoth = [](const char* settings) {
        if (settings != nullptr) {
            writeText("data/scompressor.txt", settings);
        } else {
            std::remove("data/scompressor.txt");
        }
        SoundManager manager;
        Sound_Buffer* effect = manager.getSound({"low.wav", kSoundEffect, 0, false});
        Sound_Buffer* music = manager.getSound({"high.wav", kSoundMusic, 0, false});
        EXPECT_TRUE(effect && music);
        manager.play(effect, kSoundEffect, 1.0f, true, 1.0f);
        manager.play(music, kSoundMusic, 1.0f, true, 1.0f);
        std::vector<float> mixed;
        for (int tick = 0; tick < 10; ++tick) {
            manager.updateListener(Matrix34());
            const std::vector<float> quantum = mixQuantum();
            mixed.insert(mixed.end(), quantum.begin(), quantum.end());
        }
        manager.stopCategories(kSoundAllCategories);
        manager.update();
        return mixed;
    };
    const std::vector<float> reference = playBoth(nullptr);
    const std::vector<float> lastReference(reference.end() - kQuantum * g_capture->channels(), reference.end());
    const float effectAlone = toneAmplitude(lastReference, 0, 500.0f);
    const float musicAlone = toneAmplitude(lastReference, 0, 1500.0f);
    ASSERT_GT(effectAlone, 0.05f);
    ASSERT_GT(musicAlone, 0.05f);

    // Threshold, slope, make-up, attack, release: lines 1 to 5 for effects, 13 to 17 for master.
    const std::string plain = "0\n1\n0\n1\n1000\n";
    const std::string unused = "0\n0\n0\n0\n0\n0\n0\n";
    const struct {
        const char* what;
        std::string settings;
    } cases[] = {
        {"effects threshold not a number", "nan\n1\n0\n1\n1000\n"},
        {"effects slope overflowing the gain", "-20\n1e30\n0\n1\n1000\n"},
        {"effects make-up beyond a float", "0\n1\n1e39\n1\n1000\n"},
        {"master make-up infinite", plain + unused + "0\n1\ninf\n1\n1000\n"},
    };
    for (const auto& c : cases) {
        const std::vector<float> mixed = playBoth(c.settings.c_str());
        ASSERT_EQ(mixed.size(), reference.size());
        EXPECT_TRUE(std::all_of(mixed.begin(), mixed.end(), [](float v) { return std::isfinite(v); })) << c.what;
        const std::vector<float> last(mixed.end() - kQuantum * g_capture->channels(), mixed.end());
        EXPECT_NEAR(toneAmplitude(last, 0, 500.0f), effectAlone, 0.01f * effectAlone) << c.what;
        EXPECT_NEAR(toneAmplitude(last, 0, 1500.0f), musicAlone, 0.01f * musicAlone) << c.what;
    }
}

// A music or ambient file cut short or turned to garbage part way, decoded or streamed, plays
// its intact part and ends there: nothing louder than the sound reaches the mix, its slot is
// freed, and no stream thread is left running.
TEST(MixOutput, AnOggCutOrGarbledPartWayPlaysItsIntactPartAndEnds) {
    std::vector<uint8_t> intact(1 << 20);
    std::FILE* source = std::fopen(TOLM_SOUNDS_DIR "/wind.ogg", "rb");  // 4 s
    ASSERT_NE(source, nullptr);
    intact.resize(std::fread(intact.data(), 1, intact.size(), source));
    std::fclose(source);
    SoundSystem mixer(-4, 100);
    mixer.setListener(Matrix34(), {});
    // Plays the file until its sound ends (at most 5 s); the updates taken, or -1, the loudest
    // sample mixed and the furthest point of the sound heard, in seconds.
    auto play = [&](const std::vector<uint8_t>& bytes, bool streamed, float* peak, float* heard) {
        writeFile("data/sounds/damaged.ogg", bytes);
        std::unique_ptr<IFile> file(FileSystem::instance().open("data/sounds/damaged.ogg", 3));
        std::unique_ptr<Sound_Buffer> sound(streamed ? SoundSystem::openStreamBuffer(file.get())
                                                     : SoundSystem::loadBuffer(file.get()));
        EXPECT_NE(sound, nullptr);
        if (!sound) return -1;
        const SoundHandle h = mixer.play(sound.get(), false, 1, 1.0f);
        *peak = 0.0f;
        *heard = 0.0f;
        int updates = 0;
        for (; updates < 500 && mixer.instance(h) != nullptr; ++updates) {
            *heard = std::max(*heard, mixer.instance(h)->position());
            mixer.update();
            for (const float v : mixQuantum()) *peak = std::max(*peak, std::fabs(v));
            // Real time lets the stream thread keep its blocks queued.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (mixer.instance(h) == nullptr) return updates;
        mixer.instance(h)->stop();
        mixer.update();
        return -1;
    };
    float intactPeak = 0.0f;
    float intactHeard = 0.0f;
    ASSERT_GT(play(intact, false, &intactPeak, &intactHeard), 350);
    ASSERT_GT(intactHeard, 3.5f);
    const size_t half = intact.size() / 2;
    std::vector<uint8_t> cut(intact.begin(), intact.begin() + static_cast<std::ptrdiff_t>(half));
    std::vector<uint8_t> garbled = intact;
    uint32_t noise = 12345;
    for (size_t i = half; i < garbled.size(); ++i) {
        noise = noise * 1103515245u + 12345u;
        garbled[i] = static_cast<uint8_t>(noise >> 24);
    }
    const struct {
        const char* what;
        const std::vector<uint8_t>& bytes;
    } damages[] = {{"cut", cut}, {"garbled", garbled}};
    for (const auto& d : damages) {
        for (const bool streamed : {false, true}) {
            SCOPED_TRACE(std::string(d.what) + (streamed ? ", streamed" : ", decoded"));
            float peak = 0.0f;
            float heard = 0.0f;
            // It ends, about half of the sound heard (some 1.7 s). A stream thread the machine
            // slows down leaves some updates without frames, so what was heard is measured, not
            // the updates taken.
            EXPECT_GE(play(d.bytes, streamed, &peak, &heard), 0);
            EXPECT_GT(heard, 1.0f);
            EXPECT_LT(heard, 3.0f);
            EXPECT_LE(peak, intactPeak * 1.01f);
            EXPECT_TRUE(StreamQueue::waitUntilNoneRun(2000));
        }
    }
}

namespace {

// The tone of channel c of the multichannel sounds, in the order of the WAVE default layouts;
// the Ogg files of tools/sounds carry the same tones (channel 3 the low one).
float toneOfChannel(int c) { return c == 3 ? 200.0f : 600.0f + 200.0f * static_cast<float>(c); }

// Plays the sound until a quantum that it fills as the one before did (a stream thread that a
// loaded machine holds back leaves gaps a quantum would be measured across); that quantum.
std::vector<float> settledQuantum(SoundSystem& mixer, float (*level)(const std::vector<float>&)) {
    std::vector<float> quantum;
    float now = 0.0f, before = -1.0f;
    for (int update = 0; update < 300 && !(now > 0.01f && std::fabs(now - before) < 1e-3f * now); ++update) {
        mixer.update();
        // Real time lets the stream thread keep its blocks queued.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        quantum = mixQuantum();
        before = now;
        now = level(quantum);
    }
    return quantum;
}

}  // namespace

// A sound of 3 to 8 channels, WAVE or Ogg Vorbis, decoded or streamed, on the game's stereo
// speakers: every channel is heard where its speaker is, whatever order the file keeps its
// channels in. Front left and right stay on their side; centre, LFE and back centre fold into
// both at -3 dB, the left surrounds into the left and the right ones into the right at -3 dB.
TEST(MixOutput, EachChannelOfAThreeToEightChannelSoundIsHeardWhereItsSpeakerIs) {
    // Per channel count, where each channel of the WAVE order (FL FR FC LFE BL BR; FL FR FC LFE
    // BC SL SR for 7; FL FR FC LFE BL BR SL SR for 8) belongs on stereo speakers: L and R alone
    // on their side, C on both at -3 dB, l and r on the left or right at -3 dB.
    const char* const places[] = {"LRC", "LRlr", "LRClr", "LRCClr", "LRCCClr", "LRCClrlr"};
    SoundSystem mixer(-4, 100);
    mixer.setListener(Matrix34(), {});
    mixer.setSpeakerLayout(SpeakerLayout::stereo());
    const float folded = std::sqrt(0.5f);
    for (int channels = 3; channels <= 8; ++channels) {
        std::vector<int16_t> samples;
        for (int i = 0; i < kRate; ++i) {
            for (int c = 0; c < channels; ++c) {
                const double phase = 2.0 * std::numbers::pi * toneOfChannel(c) * i / kRate;
                samples.push_back(static_cast<int16_t>(std::lround(8000.0 * std::sin(phase))));
            }
        }
        const std::string name = "channels" + std::to_string(channels);
        writeFile("data/sounds/" + name + ".wav", pcmWav(samples, channels, kRate));
        std::ifstream ogg(std::string(TOLM_SOUNDS_DIR "/") + name + ".ogg", std::ios::binary);
        ASSERT_TRUE(ogg.good()) << name;
        writeFile("data/sounds/" + name + ".ogg",
                  std::vector<uint8_t>(std::istreambuf_iterator<char>(ogg), std::istreambuf_iterator<char>()));
        const std::string place = places[channels - 3];
        for (const char* format : {".wav", ".ogg"}) {
            // The Ogg's encoding blurs the levels (most its LFE), never the sides.
            const float tolerance = std::string(format) == ".wav" ? 0.02f : 0.25f;
            for (const bool streamed : {false, true}) {
                SCOPED_TRACE(name + format + (streamed ? ", streamed" : ", decoded"));
                std::unique_ptr<IFile> file(FileSystem::instance().open("data/sounds/" + name + format, 3));
                std::unique_ptr<Sound_Buffer> sound(streamed ? SoundSystem::openStreamBuffer(file.get())
                                                             : SoundSystem::loadBuffer(file.get()));
                ASSERT_NE(sound, nullptr);
                ASSERT_EQ(sound->channels(), channels);
                const SoundHandle h = mixer.play(sound.get(), true, 1, 1.0f);
                const std::vector<float> quantum = settledQuantum(
                    mixer, [](const std::vector<float>& q) { return toneAmplitude(q, 0, toneOfChannel(0)); });
                const float own = toneAmplitude(quantum, 0, toneOfChannel(0));
                ASSERT_GT(own, 0.005f);
                for (int c = 0; c < channels; ++c) {
                    const char where = place[static_cast<size_t>(c)];
                    const float left = where == 'L' ? 1.0f : where == 'C' || where == 'l' ? folded : 0.0f;
                    const float right = where == 'R' ? 1.0f : where == 'C' || where == 'r' ? folded : 0.0f;
                    const float heard[2] = {toneAmplitude(quantum, 0, toneOfChannel(c)),
                                            toneAmplitude(quantum, 1, toneOfChannel(c))};
                    const float wanted[2] = {left * own, right * own};
                    for (int side = 0; side < 2; ++side) {
                        if (wanted[side] == 0.0f) {
                            EXPECT_LT(heard[side], 0.02f * own) << "channel " << c << " (" << where << ") side " << side;
                        } else {
                            EXPECT_NEAR(heard[side], wanted[side], tolerance * wanted[side])
                                << "channel " << c << " (" << where << ") side " << side;
                        }
                    }
                }
                mixer.instance(h)->stop();
                mixer.update();
                EXPECT_TRUE(StreamQueue::waitUntilNoneRun(2000));
            }
        }
    }
}

// A sound of 3 to 8 channels, all of them loud at once and in phase, reaches no speaker louder
// than its loudest channel at that speaker's level (0.7 for a sound that is not placed): a sine
// at 0.98 of full scale stays below full scale on both sides.
TEST(MixOutput, AThreeToEightChannelSoundLoudOnEveryChannelStaysWithinItsLoudestChannel) {
    SoundSystem mixer(-4, 100);
    mixer.setListener(Matrix34(), {});
    mixer.setSpeakerLayout(SpeakerLayout::stereo());
    constexpr float kAmplitude = 0.98f;
    for (int channels = 2; channels <= 8; ++channels) {
        const std::string path = "data/sounds/loud" + std::to_string(channels) + ".wav";
        writeFile(path, sineWav(1000.0f, kAmplitude, 1.0f, channels));
        SCOPED_TRACE(std::to_string(channels) + " channels");
        auto sound = loadSound("loud" + std::to_string(channels) + ".wav");
        ASSERT_NE(sound, nullptr);
        const SoundHandle h = mixer.play(sound.get(), true, 1, 1.0f);
        mixer.update();
        mixQuantum();  // the voice starts inside this one
        float peaks[2] = {0.0f, 0.0f};
        for (int quantum = 0; quantum < 5; ++quantum) {
            const std::vector<float> mixed = mixQuantum();
            for (size_t i = 0; i < mixed.size(); ++i) {
                const int side = static_cast<int>(i % static_cast<size_t>(g_capture->channels()));
                if (side < 2) peaks[side] = std::max(peaks[side], std::fabs(mixed[i]));
            }
        }
        RecordProperty("peak" + std::to_string(channels), std::to_string(peaks[0]));
        for (const float peak : peaks) {
            EXPECT_GT(peak, 0.1f);
            EXPECT_LE(peak, kAmplitude * 0.7f * 1.01f);
        }
        mixer.instance(h)->stop();
        mixer.update();
    }
}

// A placed 5.1 sound on 5.1 speakers: the channels whose speakers pan (front and rear pairs)
// stay each on its own speaker at that speaker's level; the centre and LFE, which the layout
// gives no level for a placed sound, fold into the front pair.
TEST(MixOutput, APlacedSurroundSoundKeepsItsChannelsOnTheirOwnSpeakers) {
    auto toneOf = [](int channel) { return 600.0f + 200.0f * static_cast<float>(channel); };
    std::vector<int16_t> samples;
    for (int i = 0; i < kRate; ++i) {
        for (int c = 0; c < 6; ++c) {
            const double phase = 2.0 * std::numbers::pi * toneOf(c) * i / kRate;
            samples.push_back(static_cast<int16_t>(std::lround(8000.0 * std::sin(phase))));
        }
    }
    writeFile("data/sounds/surround.wav", pcmWav(samples, 6, kRate));
    auto sound = loadSound("surround.wav");
    ASSERT_NE(sound, nullptr);
    SoundSystem mixer(-4, 100);
    mixer.setListener(Matrix34(), {});
    mixer.setSpeakerLayout(SpeakerLayout::surround51());
    const SoundHandle h = mixer.play3D(sound.get(), 1.0f, 100.0f, true, 1, 1.0f);
    mixer.instance(h)->worldPosition = {2.0f, 0.0f, -2.0f};  // ahead and to the right
    mixer.update();
    mixQuantum();  // the voice starts inside this one
    const std::vector<float> quantum = mixQuantum();
    for (const int own : {0, 1, 4, 5}) {
        EXPECT_GT(toneAmplitude(quantum, own, toneOf(own)), 0.005f) << "channel " << own;
        for (int output = 0; output < 8; ++output) {
            if (output != own) {
                EXPECT_LT(toneAmplitude(quantum, output, toneOf(own)), 1e-4f) << own << " on " << output;
            }
        }
    }
    for (const int folded : {2, 3}) {
        for (const int front : {0, 1}) {
            EXPECT_NEAR(toneAmplitude(quantum, front, toneOf(folded)),
                        std::sqrt(0.5f) * toneAmplitude(quantum, front, toneOf(front)), 1e-3f)
                << folded << " on " << front;
        }
        EXPECT_LT(toneAmplitude(quantum, folded, toneOf(folded)), 1e-4f) << "channel " << folded;
    }
    mixer.instance(h)->stop();
    mixer.update();
}
