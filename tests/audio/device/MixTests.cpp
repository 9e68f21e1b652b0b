// Sounds through the real engine into SDL's "disk" driver. The test decides how many 10 ms
// quanta are mixed and keeps a copy of each: the measured mix is exactly what the driver
// writes to its file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "TestSounds.h"
#include "audio/AudioCompressor.h"
#include "audio/AudioDevice.h"
#include "audio/HWVoice.h"
#include "audio/Sound_Buffer.h"
#include "audio/VoicePool.h"
#include "audio/XABus.h"
#include "audio/support/MixCapture.h"
#include "engine/files/FileSystem.h"

using namespace Tolm;
using namespace TolmTest;

namespace {

constexpr int kRate = kMixRate;

// The capture and the disk file live for the whole process.
MixCapture* g_capture = nullptr;
std::string g_diskFile;

class MixEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        g_diskFile = useDiskDriver("tolm-audio-mix");
        ASSERT_EQ(initAudio(), 0u);
        g_capture = MixCapture::attach();
        ASSERT_NE(g_capture, nullptr) << "the device must mix at " << kRate << " Hz";
    }
    void TearDown() override {
        if (g_capture != nullptr) g_capture->release();
        std::remove(g_diskFile.c_str());
    }
};
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new MixEnvironment);

class MixTest : public ::testing::Test {
protected:
    // Mixes quanta more 10 ms quanta and returns channel 0 of them.
    static std::vector<float> mix(int quanta) {
        last = g_capture->mix(quanta);
        return lastMixed(0);
    }
    // Another channel of the quanta the last mix call produced.
    static std::vector<float> lastMixed(int channel) {
        std::vector<float> out;
        for (size_t i = static_cast<size_t>(channel); i < last.size(); i += static_cast<size_t>(g_capture->channels()))
            out.push_back(last[i]);
        return out;
    }
    static inline std::vector<float> last;
    static float rms(const std::vector<float>& x, size_t from, size_t to) {
        double sum = 0;
        for (size_t i = from; i < to; ++i) sum += double{x[i]} * x[i];
        return static_cast<float>(std::sqrt(sum / static_cast<double>(to - from)));
    }
    static std::pair<size_t, size_t> soundingSpan(const std::vector<float>& x) {
        size_t first = x.size(), last = 0;
        for (size_t i = 0; i < x.size(); ++i) {
            if (std::fabs(x[i]) > 1e-3f) {
                first = std::min(first, i);
                last = i;
            }
        }
        return {first, last};
    }
    static bool loadFile(Sound_Buffer& sound, const std::string& name) {
        std::unique_ptr<IFile> file(FileSystem::instance().open(soundPath(name), 3));
        return file && sound.load(file.get()) && sound.isReady();
    }
    // Starts a chain on the root bus with channel 0 at level 1 only.
    static HWVoice* startOnChannel0(Sound_Buffer& sound, VoiceHandle* handle, bool loop, AudioBus* output) {
        lockAudio();
        HWVoice* voice = sound.play(kMixerPriority, handle, loop);
        if (voice != nullptr) {
            AudioBus* outputs[] = {output};
            voice->setOutputs(outputs, 1);
            const float levels[8] = {1, 0, 0, 0, 0, 0, 0, 0};
            voice->setOutputMatrix(levels, 0);
            voice->setState(2);
        }
        unlockAudio();
        return voice;
    }
    static bool resolves(VoiceHandle handle) {
        int index = -1;
        return voiceByHandle(handle, &index) != nullptr;
    }
};

}  // namespace

TEST_F(MixTest, ASineThroughThePoolHasItsLengthAndLevel) {
    Sound_Buffer sound;
    ASSERT_TRUE(loadFile(sound, "sine1k.wav"));  // 1 s of 1 kHz at half scale, 48 kHz mono
    VoiceHandle handle = -1;
    ASSERT_NE(startOnChannel0(sound, &handle, false, rootBus()), nullptr);
    const std::vector<float> left = mix(150);
    const std::vector<float> right = lastMixed(1);
    const auto [first, last] = soundingSpan(left);
    ASSERT_LT(first, left.size());
    EXPECT_NEAR(static_cast<double>(last - first + 1), kRate, 4.0);
    EXPECT_NEAR(rms(left, first + 4800, last - 4800), 0.5f / std::sqrt(2.0f), 0.002f);
    EXPECT_EQ(rms(right, 0, right.size()), 0.0f);
    // The end of the sound frees its voice.
    for (int i = 0; i < 200 && resolves(handle); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(resolves(handle));
}

// Waits, two seconds at most, until the streamed voice wants no more blocks.
static void waitUntilStreamQueueIsFull(VoiceHandle handle) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        lockAudio();
        int index = -1;
        int type = 0;
        int wanted = -1;
        if (HWVoice* voice = voiceByHandle(handle, &index)) wanted = voice->bytesWanted(&type);
        unlockAudio();
        if (wanted <= 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TEST_F(MixTest, ALoopingStreamPlaysTheSourceOverAndOverWithoutAGap) {
    // Read by the stream thread for the rest of the run, so never destroyed: exit handlers
    // would free it under the thread.
    static std::vector<uint8_t>& image = *new std::vector<uint8_t>;
    std::vector<int16_t> samples(4801);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(((i * 37) % 2000 + 100) * 8);
    image = wav16(samples, 1, kRate);
    Sound_Buffer sound;
    {
        auto file = memoryFile(image, true);
        ASSERT_TRUE(sound.openStream(file.get()));
    }
    VoiceHandle handle = -1;
    ASSERT_NE(startOnChannel0(sound, &handle, true, rootBus()), nullptr);
    ASSERT_NE(sound.startStream(handle, 0.0f, true), nullptr);
    // Mix in short steps, each once the stream thread has filled every free block, so a busy
    // machine cannot starve the voice into a gap that real time would not have.
    std::vector<float> out;
    for (int step = 0; step < 40; ++step) {
        waitUntilStreamQueueIsFull(handle);
        const std::vector<float> part = mix(5);
        out.insert(out.end(), part.begin(), part.end());
    }
    const auto [first, last] = soundingSpan(out);
    ASSERT_LT(first, out.size());
    ASSERT_GT(last - first, 3 * samples.size());
    for (size_t i = first; i <= last; ++i) {
        ASSERT_NEAR(out[i], samples[(i - first) % samples.size()] / 32768.0f, 1e-6f) << "frame " << i - first;
    }
    lockAudio();
    int index = -1;
    if (HWVoice* voice = voiceByHandle(handle, &index)) voice->setState(0);
    unlockAudio();
}

TEST_F(MixTest, TheCompressorCutsALoudSineAsItsParametersSay) {
    XABus* parents[] = {rootBus()};
    XABus* bus = createBus(1, kRate, parents, 1);
    ASSERT_NE(bus, nullptr);
    std::unique_ptr<AudioCompressor> compressor(createCompressor(bus, 0));
    compressor->setParameters(-20.0f, 0.5f, 0.0f, 1.0f, 1000.0f, 1);
    lockAudio();
    const float toChannel0[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    bus->setOutputMatrix(0, toChannel0);
    unlockAudio();
    Sound_Buffer sound;
    ASSERT_TRUE(loadFile(sound, "loud1k.wav"));  // 1 s of 1 kHz at 0.9 of full scale
    VoiceHandle handle = -1;
    ASSERT_NE(startOnChannel0(sound, &handle, false, bus), nullptr);
    std::vector<float> out = mix(75);
    float level = 0, gain = 0;
    compressor->meters(&level, &gain);  // in the middle of the sound
    const std::vector<float> rest = mix(75);
    out.insert(out.end(), rest.begin(), rest.end());
    const auto [first, last] = soundingSpan(out);
    ASSERT_LT(first, out.size());
    // Peak detection reads 0.9 (-0.92 dB): 19.1 dB over -20 at 2:1 leaves a gain of -9.54 dB.
    const float expectedGain = -0.5f * (20.0f * std::log10(0.9f) + 20.0f);
    float peak = 0;
    for (size_t i = first + 4800; i < last - 4800; ++i) peak = std::max(peak, std::fabs(out[i]));
    EXPECT_NEAR(peak, 0.9f * std::pow(10.0f, expectedGain / 20.0f), 0.005f);
    EXPECT_NEAR(level, 20.0f * std::log10(0.9f), 0.05f);
    EXPECT_NEAR(gain, expectedGain, 0.05f);
    compressor.reset();
    bus->release();
}

TEST_F(MixTest, TheDiskDriverWroteTheMix) {
    Sound_Buffer sound;
    ASSERT_TRUE(loadFile(sound, "sine1k.wav"));
    VoiceHandle handle = -1;
    ASSERT_NE(startOnChannel0(sound, &handle, false, rootBus()), nullptr);
    mix(60);
    mix(20);  // the driver writes each buffer after the engine filled it
    const std::vector<float> written = readFloats(g_diskFile);
    const std::vector<float> captured = g_capture->mixed();
    // The engine ran a few quanta of silence before the test wrapped its tick: align the two
    // on the first sound.
    auto firstSound = [](const std::vector<float>& x) {
        return static_cast<size_t>(std::find_if(x.begin(), x.end(), [](float v) { return v != 0.0f; }) - x.begin());
    };
    const size_t inFile = firstSound(written), inCapture = firstSound(captured);
    ASSERT_LT(inCapture, captured.size());
    ASSERT_LT(inFile, written.size());
    ASSERT_GE(inFile, inCapture);
    const size_t shift = inFile - inCapture;
    ASSERT_EQ(shift % static_cast<size_t>(g_capture->channels()), 0u);
    const size_t common = std::min(written.size() - shift, captured.size());
    ASSERT_GT(common, 60u * kMixQuantum * g_capture->channels());
    for (size_t i = 0; i < common; ++i) ASSERT_EQ(written[i + shift], captured[i]) << i;
}
