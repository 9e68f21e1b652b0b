#pragma once
// An audio backend that records what the device layer asks of the engine, so the pool, the
// voices and the stream threads can be checked without a device. "Playing" is done by the
// test: consume() plays queued buffers and calls the voice's callbacks as the engine would.
#include <FAudio.h>

#include <cstdint>
#include <mutex>
#include <vector>

namespace TolmTest {

struct FakeVoice {
    bool isSource = false;
    FAudioVoiceCallback* callback = nullptr;
    FAudioWaveFormatEx format{};
    bool destroyed = false;
    bool started = false;
    int starts = 0;
    int stops = 0;
    int submits = 0;
    int flushes = 0;
    bool discontinuity = false;
    uint32_t lastStartSet = 0;
    std::vector<FAudioBuffer> queued;
    std::vector<uint8_t> streamed;  // every byte submitted, in order
    uint64_t samplesPlayed = 0;
    float ratio = 1.0f;
    std::vector<float> matrix;
    uint32_t matrixSources = 0, matrixDestinations = 0;
    std::vector<FAudioVoice*> outputs;
};

class FakeBackend {
public:
    // Starts the device layer on the fake (once per process).
    static FakeBackend& install();

    std::mutex mutex;  // guards everything below and every FakeVoice
    std::vector<FakeVoice*> voices;
    std::vector<uint32_t> commits;

    FakeVoice* of(FAudioVoice* voice) { return reinterpret_cast<FakeVoice*>(voice); }
    // The last source voice created (null when none).
    FakeVoice* lastSource();
    // Plays every queued buffer of a voice to its end: samples played advance, the buffers'
    // end callbacks run, and an end-of-stream buffer reports the end of the stream.
    void consume(FakeVoice* voice);
};

}  // namespace TolmTest
