// The compressor fed known buffers through its engine interface, as the engine calls it.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>

#include "audio/CompressorXAPO.h"

using namespace Tolm;

namespace {

constexpr int kRate = 48000;
constexpr float kPi = 3.14159265358979f;

// GoogleTest builds a new fixture for each test, so every test starts with a fresh compressor
// whose parameters are the defaults and whose envelope no earlier test has moved.
class CompressorTest : public ::testing::Test {
protected:
    // Must run before process(), with the channel count the test's samples are interleaved for.
    // Input and output share one format description. A failed assertion in here leaves only this
    // helper, not the test that called it.
    void lock(int channels) {
        format.wFormatTag = FAUDIO_FORMAT_IEEE_FLOAT;
        format.nChannels = static_cast<uint16_t>(channels);
        format.nSamplesPerSec = kRate;
        format.wBitsPerSample = 32;
        format.nBlockAlign = static_cast<uint16_t>(4 * channels);
        format.nAvgBytesPerSec = kRate * format.nBlockAlign;
        // 4800 frames is 100 ms at 48 kHz and the longest buffer any test here sends.
        const FAPOLockForProcessBufferParameters parameters = {&format, 4800};
        ASSERT_EQ(effect()->LockForProcess(effect(), 1, &parameters, 1, &parameters), 0u);
        this->channels = channels;
    }
    FAPO* effect() { return compressor.effect(); }
    // Processes the samples in place; returns the output record.
    FAPOProcessBufferParameters process(std::vector<float>& samples, bool silent = false) {
        // An empty vector may hand out a null data pointer, so a zero-frame buffer points at this
        // one sample instead.
        float none = 0.0f;
        // The vector holds interleaved samples while the engine counts frames: 9600 samples on 2
        // channels are 4800 frames.
        FAPOProcessBufferParameters in = {samples.empty() ? &none : samples.data(),
                                          silent ? FAPO_BUFFER_SILENT : FAPO_BUFFER_VALID,
                                          static_cast<uint32_t>(samples.size() / channels)};
        // Copying the input record gives both the same sample pointer, which is what makes the
        // processing in place. Process may still change the flags and frame count of this record.
        FAPOProcessBufferParameters out = in;
        effect()->Process(effect(), 1, &in, 1, &out, 1);
        return out;
    }
    float level() {
        float l, g;
        compressor.meters(&l, &g);
        return l;
    }
    float gain() {
        float l, g;
        compressor.meters(&l, &g);
        return g;
    }
    // A 1 kHz tone has exactly 48 frames per period at this rate, so 480 or 4800 frames hold whole
    // periods and the RMS is the amplitude divided by the square root of two. Every channel gets
    // the same samples.
    static std::vector<float> sine(int frames, float amplitude, int channels = 1) {
        std::vector<float> out(static_cast<size_t>(frames) * channels);
        for (int f = 0; f < frames; ++f)
            for (int c = 0; c < channels; ++c)
                out[static_cast<size_t>(f) * channels + c] = amplitude * std::sin(2 * kPi * 1000.0f * f / kRate);
        return out;
    }

    CompressorXAPO compressor{nullptr, 0};
    FAudioWaveFormatEx format{};
    // Set by lock() and used by process() to turn a sample count into frames; the two must agree.
    int channels = 1;
};

}  // namespace

TEST_F(CompressorTest, RegistersAsTheEffectTheEngineExpects) {
    FAPORegistrationProperties* pointer = nullptr;
    ASSERT_EQ(effect()->GetRegistrationProperties(effect(), &pointer), 0u);
    ASSERT_NE(pointer, nullptr);
    const FAPORegistrationProperties properties = *pointer;
    std::free(pointer);  // the engine's base hands out a copy
    EXPECT_EQ(properties.clsid.Data1, 1u);
    EXPECT_EQ(properties.FriendlyName[0], 'f');
    EXPECT_EQ(properties.CopyrightInfo[5], 'A');
    EXPECT_EQ(properties.Flags, 0x1Fu);
    EXPECT_EQ(properties.MaxInputBufferCount, 1u);
    EXPECT_EQ(effect()->CalcInputFrames(effect(), 480), 480u);
    // The count goes from 1 to 2 and back to 1. It must not reach zero here, because the fixture
    // owns the compressor as a plain member.
    EXPECT_EQ(effect()->AddRef(effect()), 2);
    EXPECT_EQ(effect()->Release(effect()), 1);
}

TEST_F(CompressorTest, DefaultsLeaveTheSignalAlone) {
    lock(2);
    std::vector<float> samples = sine(4800, 0.8f, 2);
    // Kept aside because processing overwrites the samples.
    const std::vector<float> original = samples;
    const FAPOProcessBufferParameters out = process(samples);
    EXPECT_EQ(out.ValidFrameCount, 4800u);
    EXPECT_EQ(out.BufferFlags, FAPO_BUFFER_VALID);
    for (size_t i = 0; i < samples.size(); ++i) ASSERT_FLOAT_EQ(samples[i], original[i]);
    EXPECT_NEAR(gain(), 0.0f, 1e-4f);
}

TEST_F(CompressorTest, LevelDetectorReadsRmsAndPeakMagnitude) {
    lock(1);
    struct Case {
        const char* what;
        std::vector<float> samples;
        int peak;
        float level;
    };
    const std::vector<Case> cases = {
        {"full-scale sine, RMS", sine(4800, 1.0f), 0, 0.02f},
        {"silence, RMS", std::vector<float>(480, 0.0f), 0, -96.97f},
        {"silence, peak", std::vector<float>(480, 0.0f), 1, -100.0f},
        {"half-scale sine, peak", sine(4800, 0.5f), 1, -6.02f},
        {"negative samples only, peak", std::vector<float>(480, -0.5f), 1, -6.02f},
        {"no frames, RMS", {}, 0, -96.97f},
    };
    for (const Case& c : cases) {
        compressor.setParameters(0, 1, 0, 1, 1000, c.peak);
        std::vector<float> samples = c.samples;
        process(samples);
        EXPECT_NEAR(level(), c.level, 0.02f) << c.what;
    }
}

TEST_F(CompressorTest, SettlesOnTheStaticCurveWithMakeUp) {
    lock(1);
    // Input at -10 dB against threshold -20 and 2:1: the level should be -15 dB.
    const float amplitude = std::pow(10.0f, -10.0f / 20.0f);
    // The meter leaves make-up out while the samples include it: with 3 dB of make-up the gain
    // still reads -5 dB, but the output lands at -10 - 5 + 3 = -12 dB.
    for (float makeUp : {0.0f, 3.0f}) {
        compressor.setParameters(-20, 0.5f, makeUp, 1, 1, 1);
        std::vector<float> samples;
        for (int pass = 0; pass < 20; ++pass) {
            // Refilled on each pass, since the previous one left compressed samples behind. Twenty
            // passes are 200 ms, far beyond the 1 ms attack and release.
            samples.assign(480, amplitude);
            process(samples);
        }
        EXPECT_NEAR(gain(), -5.0f, 0.01f) << makeUp;
        EXPECT_NEAR(samples.back(), amplitude * std::pow(10.0f, (-5.0f + makeUp) / 20.0f), 1e-4f) << makeUp;
    }
}

TEST_F(CompressorTest, AttackSmoothsPerFrame) {
    lock(1);
    const float amplitude = std::pow(10.0f, -10.0f / 20.0f);
    // The release is 1000 times the attack, so using the wrong one of the two would miss the
    // expected value.
    compressor.setParameters(-20, 0.5f, 0, 1, 1000, 1);  // target gain -5 dB from 0 dB
    std::vector<float> samples(1, amplitude);
    process(samples);
    const double target = std::pow(10.0, -5.0 / 20.0);
    // One frame moves the linear gain, not its dB value, by a factor of exp(-2 / (attack in ms *
    // 48 frames per ms)). From 1.0 towards 0.5623 that gives about 0.9821, or -0.16 dB.
    const double expected = target + (1.0 - target) * std::exp(-2.0 / 48.0);
    EXPECT_NEAR(samples[0], amplitude * expected, 1e-6);
    EXPECT_NEAR(gain(), 20.0 * std::log10(expected), 1e-4);
}

TEST_F(CompressorTest, ASilentBufferAdvancesTheEnvelopeWithoutTouchingSamples) {
    lock(1);
    compressor.setParameters(-20, 0.5f, 0, 1, 10, 1);
    std::vector<float> loud(4800, 0.9f);
    process(loud);
    const float compressed = gain();
    ASSERT_LT(compressed, -5.0f);
    // The flag has to win over the contents: 0.25 would read about -12 dB if it were measured, yet
    // the level below must be the -100 dB floor.
    std::vector<float> marker(480, 0.25f);
    const FAPOProcessBufferParameters out = process(marker, true);
    EXPECT_EQ(out.BufferFlags, FAPO_BUFFER_SILENT);
    for (float s : marker) ASSERT_EQ(s, 0.25f);
    EXPECT_EQ(level(), -100.0f);
    // 10 ms release over 480 frames at 48 kHz: the gain moves e^-2 of the way back to 0 dB.
    const double back = 1.0 + (std::pow(10.0, compressed / 20.0) - 1.0) * std::exp(-2.0);
    EXPECT_NEAR(gain(), 20.0 * std::log10(back), 1e-3);
}

TEST_F(CompressorTest, ZeroOrNegativeTimesFollowAtOnceAndNeverRunAway) {
    lock(1);
    // Put straight into the exponential, a negative time would give a factor above one, and the
    // envelope would grow with each frame instead of settling.
    for (float time : {0.0f, -5.0f, -1e9f}) {
        compressor.setParameters(-20, 0.5f, 0, time, time, 1);
        for (int pass = 0; pass < 50; ++pass) {
            // Alternates between about -40 dB, below the threshold, and -0.9 dB, above it, so both
            // the release and the attack time are used.
            std::vector<float> samples(480, pass % 2 ? 0.9f : 0.01f);
            process(samples);
            ASSERT_TRUE(std::isfinite(gain())) << time;
            ASSERT_LE(gain(), 0.001f) << time;
            ASSERT_GE(gain(), -20.0f) << time;
            for (float s : samples) ASSERT_TRUE(std::isfinite(s));
        }
        std::vector<float> loud(1, 0.9f);
        process(loud);
        // At once: the first frame already carries the full target gain.
        const float over = 20.0f * std::log10(0.9f) + 20.0f;
        // 0.9 is about 19.08 dB over the threshold, and half of that gives -9.54 dB.
        EXPECT_NEAR(gain(), -over * 0.5f, 1e-3f) << time;
    }
}

TEST_F(CompressorTest, SettingsWithoutAFiniteGainPassTheSamplesAndTheEnvelopeStartsAgain) {
    lock(1);
    const float amplitude = std::pow(10.0f, -10.0f / 20.0f);
    auto settle = [&] {
        for (int pass = 0; pass < 20; ++pass) {
            std::vector<float> samples(480, amplitude);
            process(samples);
        }
    };
    compressor.setParameters(-20, 0.5f, 0, 1, 1, 1);
    settle();
    ASSERT_NEAR(gain(), -5.0f, 0.01f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The last case is a finite number in dB, but 10 to the power 1e30 / 20 overflows a float once
    // it becomes a linear factor.
    const struct {
        const char* what;
        float threshold, slope, makeUp;
    } cases[] = {{"threshold not a number", nan, 0.5f, 0}, {"slope overflowing", -20, 1e30f, 0},
                 {"infinite make-up", -20, 0.5f, inf},    {"make-up past a float", -20, 0.5f, 1e30f}};
    for (const auto& c : cases) {
        compressor.setParameters(c.threshold, c.slope, c.makeUp, 1, 1, 1);
        // In place, and into an output buffer of its own.
        std::vector<float> samples = sine(480, 0.5f);
        const std::vector<float> original = samples;
        process(samples);
        EXPECT_EQ(samples, original) << c.what;
        // The 99 fill shows any sample that was not copied across.
        std::vector<float> separate(480, 99.0f);
        FAPOProcessBufferParameters in = {samples.data(), FAPO_BUFFER_VALID, 480};
        // The output record starts out silent and with zero frames, so the checks below pass only
        // if Process fills in both fields.
        FAPOProcessBufferParameters out = {separate.data(), FAPO_BUFFER_SILENT, 0};
        effect()->Process(effect(), 1, &in, 1, &out, 1);
        EXPECT_EQ(separate, original) << c.what;
        EXPECT_EQ(out.BufferFlags, FAPO_BUFFER_VALID) << c.what;
        EXPECT_EQ(out.ValidFrameCount, 480u) << c.what;
        // Zero dB means the envelope was reset and not left at the -5 dB it had settled on.
        EXPECT_EQ(gain(), 0.0f) << c.what;
        // Finite settings again: the gain law holds as before.
        compressor.setParameters(-20, 0.5f, 0, 1, 1, 1);
        settle();
        EXPECT_NEAR(gain(), -5.0f, 0.01f) << c.what;
    }
}

// The lock comes before the thread starts, because process() reads the channel count it sets. From
// then on this thread only changes parameters and reads meters, while the other one processes.
TEST_F(CompressorTest, ParametersChangeWhileTheEngineProcesses) {
    lock(2);
    std::atomic<bool> stop{false};
    std::thread engine([&] {
        std::vector<float> samples;
        while (!stop.load()) {
            samples = sine(480, 0.7f, 2);
            process(samples);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        // The threshold sweeps from 0 to -29 dB and the detector flips between RMS and peak on
        // every call.
        compressor.setParameters(-static_cast<float>(i % 30), 0.5f, 1, 5, 100, i % 2);
        float l, g;
        compressor.meters(&l, &g);
        ASSERT_TRUE(std::isfinite(g));
    }
    // The flag must be set before the join, as the engine loop has no other way to end.
    stop.store(true);
    engine.join();
}
