// Stream queues feeding voices on a fake engine: start position, seeks, looping without a
// gap, the end of a stream and a stopped voice. These run threads; they are part of the
// ThreadSanitizer build.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <future>
#include <limits>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "FakeBackend.h"
#include "TestSounds.h"
#include "audio/AudioDevice.h"
#include "audio/HWVoice.h"
#include "audio/Sound_Buffer.h"
#include "audio/StreamQueue.h"
#include "audio/VoiceDestructor.h"
#include "audio/VoicePool.h"
#include "engine/core/Eventually.h"
#include "engine/core/Log.h"
#include "engine/files/FileSystem.h"

using namespace Tolm;
using namespace TolmTest;

namespace {

constexpr int kRamp = 30000;

// The stream threads' information lines are checked below; the level is switched on once,
// before any thread runs, and stays on.
class InformationLines : public ::testing::Environment {
public:
    void SetUp() override { engineLog->levelOff[4] = false; }
};
const auto* const g_informationLines = ::testing::AddGlobalTestEnvironment(new InformationLines);

// A mono 16-bit ramp: sample n is n modulo kRamp, so every sample names its frame.
std::vector<int16_t> ramp(int frames) {
    std::vector<int16_t> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) samples[static_cast<size_t>(i)] = static_cast<int16_t>(i % kRamp);
    return samples;
}

std::vector<int16_t> asSamples(const std::vector<uint8_t>& bytes) {
    std::vector<int16_t> out(bytes.size() / 2);
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

template <typename Predicate>
bool waitFor(Predicate done, int milliseconds = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class StreamTest : public ::testing::Test {
protected:
    void SetUp() override { fake = &FakeBackend::install(); }
    // Stops the voice, so its stream thread ends.
    void TearDown() override {
        lockAudio();
        int index = -1;
        if (HWVoice* playing = voiceByHandle(handle, &index)) playing->setState(0);
        unlockAudio();
    }

    // Opens a streamed sound over a WAVE image and starts a voice chain for it.
    void start(const std::vector<int16_t>& samples, int rate, float startSeconds, bool loop) {
        startImage(wav16(samples, 1, rate), true, startSeconds, loop);
    }
    // The same over any sound file image. The image stays alive for the whole run: a stream
    // thread may still read it after its test.
    void startImage(std::vector<uint8_t> bytes, bool seekable, float startSeconds, bool loop) {
        playImage(std::move(bytes), seekable, loop);
        ASSERT_NE(sound.startStream(handle, startSeconds, loop), nullptr);
    }
    // Opens the streamed sound and plays its voice chain, with no stream started yet.
    void playImage(std::vector<uint8_t> bytes, bool seekable, bool loop) {
        static std::deque<std::vector<uint8_t>> images;
        images.push_back(std::move(bytes));
        std::vector<uint8_t>& image = images.back();
        auto file = memoryFile(image, seekable);
        ASSERT_TRUE(sound.openStream(file.get()));
        lockAudio();
        voice = sound.play(kMixerPriority, &handle, loop);
        ASSERT_NE(voice, nullptr);
        voice->setState(2);
        source = fake->lastSource();
        unlockAudio();
    }
    size_t streamedBytes() {
        std::lock_guard<std::mutex> lock(fake->mutex);
        return source->streamed.size();
    }
    std::vector<int16_t> streamed() {
        std::lock_guard<std::mutex> lock(fake->mutex);
        return asSamples(source->streamed);
    }
    bool registered() {
        int index = -1;
        lockAudio();
        const bool result = voiceByHandle(handle, &index) != nullptr && voiceStreamQueue(index) != nullptr;
        unlockAudio();
        return result;
    }

    FakeBackend* fake = nullptr;
    Sound_Buffer sound;
    VoiceHandle handle = -1;
    HWVoice* voice = nullptr;
    FakeVoice* source = nullptr;
};

}  // namespace

TEST_F(StreamTest, StartingAt12AndAHalfSecondsReadsFromFrame551250) {
    start(ramp(20 * 44100), 44100, 12.5f, false);
    ASSERT_TRUE(waitFor([&] { return streamedBytes() >= 0x8000; }));
    const std::vector<int16_t> got = streamed();
    EXPECT_EQ(got[0], 551250 % kRamp);
    EXPECT_EQ(got[1], 551251 % kRamp);
    {
        std::lock_guard<std::mutex> lock(fake->mutex);
        source->samplesPlayed = 4410;
    }
    EXPECT_NEAR(sound.position(&handle), 12.6f, 1e-4f);
}

TEST_F(StreamTest, AnOggStreamDeliversTheDecodedSamplesAs16Bit) {
    const std::vector<float> sox = readFloats(soundPath("tones.f32"));
    for (bool seekable : {true, false}) {
        startImage(readBytes(soundPath("tones.ogg")), seekable, 0.0f, false);
        ASSERT_TRUE(waitFor([&] {
            fake->consume(source);
            std::lock_guard<std::mutex> lock(fake->mutex);
            return source->discontinuity;
        }));
        const std::vector<int16_t> got = streamed();
        ASSERT_EQ(got.size(), sox.size()) << "seekable " << seekable;
        int worst = 0;
        for (size_t i = 0; i < got.size(); ++i)
            worst = std::max(worst, std::abs(got[i] - static_cast<int>(std::trunc(sox[i] * 32767.0f))));
        EXPECT_LE(worst, 2) << "seekable " << seekable;
        TearDown();
    }
}

TEST_F(StreamTest, SeekMovesTheStreamBeforeItsNextRead) {
    start(ramp(5 * 44100), 44100, 0.0f, false);
    ASSERT_TRUE(waitFor([&] { return streamedBytes() >= 0x10000; }));  // both blocks queued
    sound.seekStream(&handle, 3.0f);
    EXPECT_GE(handle, 0);
    fake->consume(source);  // frees both blocks; the thread reads on from the new place
    ASSERT_TRUE(waitFor([&] { return streamedBytes() >= 0x18000; }));
    const std::vector<int16_t> got = streamed();
    EXPECT_EQ(got[0x10000 / 2], (3 * 44100) % kRamp);
    // The two blocks before the seek have played; the position now counts from 3 s.
    EXPECT_NEAR(sound.position(&handle), 3.0f, 1e-4f);
}

// Times no frame can stand for: NaN and times before the start play from the start, +inf and
// times past the end from the end, so nothing plays. A time of more than about 2e14 s no
// longer fits a frame count, whatever the length.
TEST_F(StreamTest, StartTimesThatAreNotFiniteOrOutOfRangeStartAtTheStartOrTheEnd) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float seconds;
        bool fromStart;
    } cases[] = {{std::nanf(""), true}, {-inf, true}, {-1e30f, true}, {inf, false},
                 {1e30f, false},        {3e14f, false}, {6.0f, false}};
    const std::vector<int16_t> samples = ramp(5 * 44100);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        start(samples, 44100, c.seconds, false);
        // The chain ends by itself once its stream has ended and every block has played.
        ASSERT_TRUE(waitFor([&] {
            fake->consume(source);
            int index = -1;
            return voiceByHandle(handle, &index) == nullptr;
        }));
        EXPECT_EQ(streamed(), c.fromStart ? samples : std::vector<int16_t>{});
        TearDown();
    }
}

TEST_F(StreamTest, SeeksToTimesThatAreNotFiniteOrOutOfRangeGoToTheStartOrTheEnd) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float seconds;
        bool toStart;
    } cases[] = {{std::nanf(""), true}, {-inf, true}, {inf, false}, {1e30f, false}, {3e14f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        start(ramp(5 * 44100), 44100, 1.0f, false);
        ASSERT_TRUE(waitFor([&] { return streamedBytes() >= 0x10000; }));  // both blocks queued
        sound.seekStream(&handle, c.seconds);
        fake->consume(source);
        if (c.toStart) {
            ASSERT_TRUE(waitFor([&] { return streamedBytes() >= 0x18000; }));
            EXPECT_EQ(streamed()[0x10000 / 2], 0);
            EXPECT_EQ(sound.position(&handle), 0.0f);
        } else {
            // Nothing follows the blocks read before the seek.
            ASSERT_TRUE(waitFor([&] {
                fake->consume(source);
                int index = -1;
                return voiceByHandle(handle, &index) == nullptr;
            }));
            EXPECT_EQ(streamedBytes(), 0x10000u);
        }
        TearDown();
    }
}

// A stream that cannot tell its length (an Ogg stream that cannot seek) takes any time, and
// plays on from wherever its loader can go.
TEST_F(StreamTest, AStreamOfUnknownLengthTakesAnyStartOrSeekTime) {
    const float inf = std::numeric_limits<float>::infinity();
    for (const float seconds : {std::nanf(""), inf, 1e30f, 3e14f}) {
        SCOPED_TRACE(seconds);
        startImage(readBytes(soundPath("tones.ogg")), false, seconds, false);
        ASSERT_EQ(sound.frames(), -1);
        ASSERT_TRUE(waitFor([&] { return streamedBytes() >= 0x8000; }));
        sound.seekStream(&handle, seconds);
        fake->consume(source);
        ASSERT_TRUE(waitFor([&] {
            fake->consume(source);
            std::lock_guard<std::mutex> lock(fake->mutex);
            return source->discontinuity;
        }));
        EXPECT_GT(streamedBytes(), 0x8000u);
        TearDown();
    }
}

TEST_F(StreamTest, ALoopingStreamWrapsWithoutAGap) {
    const std::vector<int16_t> samples = ramp(10007);
    start(samples, 22050, 0.0f, true);
    while (streamedBytes() < 6 * 0x8000) {
        ASSERT_TRUE(waitFor([&] { return streamedBytes() % 0x8000 == 0 && streamedBytes() > 0; }));
        fake->consume(source);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::vector<int16_t> got = streamed();
    for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], samples[i % samples.size()]) << i;
    // Looping stays registered and keeps asking for blocks.
    EXPECT_TRUE(registered());
    lockAudio();
    voice->setState(0);
    unlockAudio();
}

TEST_F(StreamTest, TheEndOfTheStreamEndsTheVoiceAndTheThread) {
    testing::internal::CaptureStdout();
    start(ramp(5000), 22050, 0.0f, false);
    ASSERT_TRUE(waitFor([&] {
        fake->consume(source);
        int index = -1;
        return voiceByHandle(handle, &index) == nullptr;
    }));
    ASSERT_TRUE(waitFor([&] { return !registered(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(streamed(), ramp(5000));
    EXPECT_NE(log.find("QPBC: got EOF and no EOF lock, signalling end of stream\n"), std::string::npos);
    EXPECT_NE(log.find("Releasing QPBC"), std::string::npos);
    std::lock_guard<std::mutex> lock(fake->mutex);
    EXPECT_TRUE(source->discontinuity);
}

// Holds a stream's start, as soon as its thread exists, until the thread has read once, and the
// thread, right after that read, until the start has returned: the first read always comes
// before whatever the start does once the thread is there.
class FirstReadBeforeStartReturns {
public:
    FirstReadBeforeStartReturns() {
        {
            std::lock_guard lock(gate().mutex);
            gate().read = false;
            gate().startReturned = false;
        }
        StreamQueue::setStartHooksForTests(&started, &firstRead);
    }
    ~FirstReadBeforeStartReturns() {
        StreamQueue::setStartHooksForTests(nullptr, nullptr);
        startReturned();
    }
    // Lets the held thread go on.
    static void startReturned() {
        std::lock_guard lock(gate().mutex);
        gate().startReturned = true;
        gate().changed.notify_all();
    }

private:
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool read = false;
        bool startReturned = false;
    };
    static Gate& gate() {
        static Gate g;
        return g;
    }
    // Each side's wait takes milliseconds; one that ends at its bound lets the other side on, so
    // that the test can report it.
    static void started() {
        std::unique_lock lock(gate().mutex);
        EXPECT_TRUE(gate().changed.wait_for(lock, Tolm::Test::kHangBound, [] { return gate().read; }))
            << "the stream's thread did not read while its start was held";
    }
    static void firstRead() {
        std::unique_lock lock(gate().mutex);
        gate().read = true;
        gate().changed.notify_all();
        EXPECT_TRUE(gate().changed.wait_for(lock, Tolm::Test::kHangBound, [] { return gate().startReturned; }))
            << "the stream's start did not return while its thread was held";
    }
};

// The sound is the queue's before its thread first reads: a thread whose first read found its
// queue still empty, with the sound queued by the time it looked again, took the empty read
// for the end of the stream, and the voice ended having played nothing.
TEST_F(StreamTest, AThreadReadingBeforeItsStartReturnsFindsTheSound) {
    const std::vector<int16_t> samples = ramp(3000);
    {
        FirstReadBeforeStartReturns hold;
        start(samples, 22050, 0.0f, false);
        FirstReadBeforeStartReturns::startReturned();
    }
    ASSERT_TRUE(waitFor([&] {
        fake->consume(source);
        int index = -1;
        return voiceByHandle(handle, &index) == nullptr;
    }));
    EXPECT_EQ(streamed(), samples);
}

TEST_F(StreamTest, StoppingTheVoiceEndsTheThreadWithinOnePass) {
    testing::internal::CaptureStdout();
    start(ramp(20 * 22050), 22050, 0.0f, false);
    ASSERT_TRUE(waitFor([&] { return streamedBytes() >= 0x10000; }));
    lockAudio();
    voice->setState(0);
    unlockAudio();
    fake->consume(source);  // blocks come free: a live thread would fetch again
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("mismatch, voice probably stopped"), std::string::npos);
    EXPECT_NE(log.find("QPBC break due to stream stop\n"), std::string::npos);
    EXPECT_EQ(streamedBytes(), 0x10000u);
    EXPECT_EQ(sound.position(&handle), 0.0f);
    EXPECT_EQ(handle, -1);
}

// The orderly exit stops every voice and then waits for the stream threads: a looping stream,
// which never ends by itself, has ended (its queue gone) by the time the wait returns.
TEST_F(StreamTest, StoppingAllVoicesEndsEveryStreamThreadBeforeTheWaitReturns) {
    start(ramp(10007), 22050, 0.0f, true);
    ASSERT_TRUE(waitFor([&] { return streamedBytes() > 0; }));
    EXPECT_FALSE(StreamQueue::waitUntilNoneRun(50)) << "a looping stream runs on";
    stopAllVoices();
    EXPECT_TRUE(StreamQueue::waitUntilNoneRun(2000));
    int index = -1;
    EXPECT_EQ(voiceByHandle(handle, &index), nullptr);
}

// With no thread to feed it, the stream ends at once, as one with nothing to play would: the
// voice chain goes, and no queue is left counted as running for the orderly exit to wait for.
TEST_F(StreamTest, AStreamWhoseThreadCannotStartEndsAtOnce) {
    playImage(wav16(ramp(5000), 1, 22050), true, false);
    if (HasFatalFailure()) return;
    refuseThreadStarts("audio stream");
    StreamQueue* const queue = sound.startStream(handle, 0.0f, false);
    refuseThreadStarts(nullptr);
    EXPECT_EQ(queue, nullptr);
    EXPECT_FALSE(registered());
    int index = -1;
    lockAudio();
    EXPECT_EQ(voiceByHandle(handle, &index), nullptr);
    unlockAudio();
    EXPECT_TRUE(StreamQueue::waitUntilNoneRun(1000));
    EXPECT_EQ(streamedBytes(), 0u);
}

// A stream thread reads a fresh copy of the sound's file each time the sound starts, so a file
// replaced on disk after the sound was opened is what it reads. The voice plays the format the
// sound was opened with: a file that now holds another format (more channels, another rate or
// sample size, another kind of file) plays nothing, and one of the same format plays as it is,
// wherever its samples begin.
TEST_F(StreamTest, AFileReplacedOnDiskByAnotherFormatPlaysNothingOfIt) {
    const std::string path = ::testing::TempDir() + "tolm-replaced-" + std::to_string(getpid()) + ".snd";
    struct RemoveFile {
        std::string path;
        ~RemoveFile() { std::remove(path.c_str()); }
    } removeFile{path};
    auto write = [&](const std::vector<uint8_t>& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    const std::vector<int16_t> other(5000, 1234);
    std::vector<uint8_t> otherBody(other.size() * 2);
    std::memcpy(otherBody.data(), other.data(), otherBody.size());
    const std::vector<uint8_t> behindAnotherChunk =
        riffImage({{"fmt ", pcmFormat(1, 22050, 16)}, {"LIST", {1, 2, 3}}, {"data", otherBody}});
    const struct {
        const char* what;
        std::vector<uint8_t> opened;
        std::vector<uint8_t> replacement;
        std::vector<int16_t> plays;
    } cases[] = {
        {"the same format", wav16(ramp(5000), 1, 22050), wav16(other, 1, 22050), other},
        {"the same format behind another chunk", wav16(ramp(5000), 1, 22050), behindAnotherChunk, other},
        {"a WAVE of two channels", wav16(ramp(5000), 1, 22050), wav16(other, 2, 22050), {}},
        {"a WAVE of another rate", wav16(ramp(5000), 1, 22050), wav16(other, 1, 44100), {}},
        {"an Ogg stream", wav16(ramp(5000), 1, 22050), readBytes(soundPath("tones.ogg")), {}},
        {"a cut header", wav16(ramp(5000), 1, 22050), std::vector<uint8_t>(20, 0), {}},
        {"an Ogg stream of two channels", readBytes(soundPath("tone-mono.ogg")), readBytes(soundPath("tones.ogg")), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write(c.opened);
        {
            std::unique_ptr<IFile> file(FileSystem::instance().open(path, 3));
            ASSERT_NE(file, nullptr);
            ASSERT_TRUE(sound.openStream(file.get()));
        }
        write(c.replacement);
        lockAudio();
        voice = sound.play(kMixerPriority, &handle, false);
        ASSERT_NE(voice, nullptr);
        voice->setState(2);
        source = fake->lastSource();
        unlockAudio();
        ASSERT_NE(sound.startStream(handle, 0.0f, false), nullptr);
        // The chain ends by itself once its stream has ended and every block has played.
        ASSERT_TRUE(waitFor([&] {
            fake->consume(source);
            int index = -1;
            return voiceByHandle(handle, &index) == nullptr;
        }));
        EXPECT_EQ(streamed(), c.plays);
        TearDown();
    }
    EXPECT_TRUE(StreamQueue::waitUntilNoneRun(2000));
}
