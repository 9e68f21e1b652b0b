// The voice pool, the handles and the voices on a fake engine.
#include <gtest/gtest.h>

#include <future>

#include "FakeBackend.h"
#include "TestSounds.h"
#include "audio/AudioCompressor.h"
#include "audio/AudioDevice.h"
#include "audio/HWVoice.h"
#include "audio/MemSoundLoader.h"
#include "audio/SampleType.h"
#include "audio/Sound_Buffer.h"
#include "audio/VoiceDestructor.h"
#include "audio/VoicePool.h"
#include "audio/XABuffer.h"
#include "audio/XABus.h"

using namespace Tolm;
using namespace TolmTest;

namespace {

// Waits until the destructor thread has run everything queued so far.
void drainDestructor() {
    // The posted task sets the promise after the tasks queued ahead of it, which works because the
    // destructor runs its work in posting order. The task refers to a local of this function, so
    // returning before the wait ends would leave it a dangling reference.
    std::promise<void> done;
    voiceDestructor().post([&done] { done.set_value(); });
    done.get_future().wait();
}

// The voice pool is shared by the tests, so each test starts and ends with every voice chain
// stopped. That lets a test count on free slots and fill the pool exactly.
class PoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake = &FakeBackend::install();
        lockAudio();
        for (int i = 0; i < voiceCount(); ++i) stopVoiceChain(i);
        unlockAudio();
    }
    void TearDown() override { SetUp(); }

    VoiceHandle allocate(int priority) {
        // A refused allocation leaves the handle as it was, so -1 comes back on failure. The chain
        // has two channels.
        VoiceHandle handle = -1;
        lockAudio();
        allocateVoices(priority, 2, &handle);
        unlockAudio();
        return handle;
    }
    static bool resolves(VoiceHandle handle) {
        int index = -1;
        return voiceByHandle(handle, &index) != nullptr;
    }
    // A stereo 16-bit buffer of frames frames at rate.
    static std::unique_ptr<HWBuffer> makeBuffer(int frames, int rate) {
        // Samples are interleaved, so a stereo buffer needs two per frame. The multiplication is
        // done in size_t to keep a large frame count from overflowing int.
        std::vector<int16_t> samples(static_cast<size_t>(frames) * 2, 100);
        MemSoundLoader source(samples.data(), kSampleS16LE, 2, rate, frames);
        std::unique_ptr<HWBuffer> buffer(createBuffer(0, kSampleS16LE, frames, 2, 0));
        buffer->fill(&source);
        return buffer;
    }

    FakeBackend* fake = nullptr;
};

}  // namespace

TEST_F(PoolTest, AFullPoolOfMixerVoicesRefusesWithItsMessage) {
    // The loops of this and later tests count to 128 to fill the pool exactly; with another pool
    // size they would prove nothing.
    ASSERT_EQ(voiceCount(), 128);
    for (int i = 0; i < 128; ++i) ASSERT_GE(allocate(kMixerPriority), 0);
    // Mixer voices are not taken even by a request of the same priority, unlike the ordinary
    // priorities in the next test, where an equal request takes the oldest voice.
    for (int priority : {kMixerPriority, 0, -1}) {
        VoiceHandle handle = 12345;
        testing::internal::CaptureStdout();
        EXPECT_EQ(allocateVoices(priority, 1, &handle), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Could not allocate channel\n");
        EXPECT_EQ(handle, 12345);
    }
}

TEST_F(PoolTest, EqualPriorityTakesTheOldestAndLowerPriorityFails) {
    std::vector<VoiceHandle> handles;
    for (int i = 0; i < 128; ++i) handles.push_back(allocate(5));
    const VoiceHandle stolen = allocate(5);
    ASSERT_GE(stolen, 0);
    // The bits of a handle from 23 up are the voice's slot and the bits below tell its successive
    // users apart. Slot 5, for example, gives 5 * 8388608 plus a serial. Equal upper bits
    // therefore mean that the new voice sits in the slot of the first one.
    EXPECT_EQ(stolen >> 23, handles[0] >> 23);
    EXPECT_FALSE(resolves(handles[0]));
    EXPECT_TRUE(resolves(handles[1]));
    EXPECT_TRUE(resolves(stolen));
    testing::internal::CaptureStdout();
    // All 128 voices now have priority 5, so a request at 4 finds none it may take.
    EXPECT_EQ(allocate(4), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Could not allocate channel\n");
    // The slot of handles[0] was refilled by the theft above and now holds the newest voice. The
    // oldest is handles[1], and the higher priority takes that one.
    const VoiceHandle higher = allocate(6);
    EXPECT_EQ(higher >> 23, handles[1] >> 23);
}

TEST_F(PoolTest, SerialsInvalidateOldHandles) {
    // With 127 slots taken, the next allocation fills the last one. Once that voice is freed its
    // slot is the one free slot, so the second allocation must land there and the two handles
    // differ in their serial alone.
    for (int i = 0; i < 127; ++i) allocate(3);
    const VoiceHandle first = allocate(3);
    int index = -1;
    HWVoice* voice = voiceByHandle(first, &index);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(index, first >> 23);
    lockAudio();
    freeVoiceChain(index, voice);
    unlockAudio();
    EXPECT_FALSE(resolves(first));
    // Priority -1 marks a free slot.
    EXPECT_EQ(voicePriority(index), -1);
    const VoiceHandle second = allocate(3);
    EXPECT_EQ(second >> 23, first >> 23);
    EXPECT_NE(second, first);
    EXPECT_FALSE(resolves(first));
    EXPECT_TRUE(resolves(second));
    EXPECT_FALSE(resolves(-1));
    EXPECT_FALSE(resolves((200 << 23) | 1));  // beyond the voice count
    VoiceHandle unchanged = 7;
    EXPECT_EQ(allocateVoices(1, 9, &unchanged), nullptr);  // more than 8 channels
    EXPECT_EQ(unchanged, 7);
}

TEST_F(PoolTest, BuffersAreSizedIn64BitsAndRefusedBeyondTheEngineLimit) {
    struct Case {
        int type;
        int64_t frames;
        int channels;
        bool made;
    };
    // Sizes are frames times channels times bytes per sample. 2^32 frames of 16-bit mono come to
    // 2^33 bytes, which cut to 32 bits would be 0 and look harmless. The two accepted rows need
    // 200 and 3200 bytes.
    const Case cases[] = {
        {kSampleF32LE, 300'000'000, 2, false},  // 2.4 GB: a 32-bit size would wrap to a small buffer
        {kSampleS16LE, int64_t{1} << 32, 1, false},
        {kSampleS16LE, -1, 1, false},
        {kSampleS16LE, 100, 0, false},
        {kSampleS16LE, 100, 65, false},
        {kSample4BitA, 100, 1, false},
        {kSampleCompressed, 100, 1, false},
        {kSampleNone, 100, 1, false},
        {kSampleS8, 100, 2, true},
        {kSampleF32BE, 100, 8, true},
    };
    for (const Case& c : cases) {
        std::unique_ptr<HWBuffer> buffer(createBuffer(0, c.type, c.frames, c.channels, 0));
        EXPECT_EQ(buffer != nullptr, c.made) << c.type << " " << c.frames << " " << c.channels;
    }
    // A loop start of 500 lies past the 100 frames, so it is clamped to 100 and leaves a loop of
    // length 0. The 200 bytes are 100 mono frames of 2 bytes.
    std::unique_ptr<HWBuffer> looped(createBuffer(0, kSampleS16LE, 100, 1, 500));
    const FAudioBuffer& description = static_cast<XABuffer*>(looped.get())->description();
    EXPECT_EQ(description.AudioBytes, 200u);
    EXPECT_EQ(description.LoopBegin, 100u);
    EXPECT_EQ(description.LoopLength, 0u);
}

TEST_F(PoolTest, PlayingTwiceSubmitsTheStaticBufferOnce) {
    auto buffer = makeBuffer(1000, 22050);
    lockAudio();
    VoiceHandle handle = -1;
    HWVoice* voice = allocateVoices(1, 2, &handle);
    voice->setBuffer(buffer.get(), 0, false);
    // The engine voice is made by setBuffer, so lastSource is read after it.
    FakeVoice* source = fake->lastSource();
    // State 2 plays and state 1 halts without dropping the queued buffer. The second call with 2
    // changes nothing, and playing again after 1 starts the engine voice without submitting the
    // buffer anew: two starts, one stop, one submit.
    voice->setState(2);
    voice->setState(2);
    voice->setState(1);
    voice->setState(2);
    // The set must be read under the lock, as it is 0 again once the outermost lock is released.
    // The start carries this number and takes effect with the commit that the unlock makes.
    const uint32_t set = currentOperationSet();
    unlockAudio();
    std::lock_guard<std::mutex> lock(fake->mutex);
    EXPECT_EQ(source->submits, 1);
    EXPECT_EQ(source->starts, 2);
    EXPECT_EQ(source->stops, 1);
    EXPECT_NE(set, 0u);
    EXPECT_EQ(source->lastStartSet, set);
    EXPECT_EQ(fake->commits.back(), set);
    ASSERT_EQ(source->queued.size(), 1u);
    EXPECT_EQ(source->queued[0].LoopCount, 0u);
    EXPECT_EQ(source->queued[0].Flags, static_cast<uint32_t>(FAUDIO_END_OF_STREAM));
    EXPECT_EQ(source->queued[0].PlayLength, 1000u);
}

TEST_F(PoolTest, NestedLocksJoinOneOperationSet) {
    // Earlier locks, SetUp's among them, have left commits of their own, so the test compares with
    // the count before it.
    size_t commitsBefore;
    {
        std::lock_guard<std::mutex> lock(fake->mutex);
        commitsBefore = fake->commits.size();
    }
    lockAudio();
    const uint32_t outer = currentOperationSet();
    lockAudio();
    EXPECT_EQ(currentOperationSet(), outer);
    // The inner unlock commits nothing and leaves the set open; the outermost one commits it once.
    unlockAudio();
    EXPECT_EQ(currentOperationSet(), outer);
    unlockAudio();
    EXPECT_EQ(currentOperationSet(), 0u);
    std::lock_guard<std::mutex> lock(fake->mutex);
    ASSERT_EQ(fake->commits.size(), commitsBefore + 1);
    EXPECT_EQ(fake->commits.back(), outer);
}

TEST_F(PoolTest, SeekIsClampedToTheBufferAndPositionFollowsIt) {
    auto buffer = makeBuffer(1000, 1000);
    lockAudio();
    VoiceHandle handle = -1;
    HWVoice* voice = allocateVoices(1, 2, &handle);
    voice->setBuffer(buffer.get(), 0, false);
    FakeVoice* source = fake->lastSource();
    voice->setState(2);
    struct Case {
        float seconds;
        uint32_t begin;
    };
    // At 1000 frames a second a time in milliseconds is its frame: 0.5 s is frame 500. Times
    // before the start go to 0. Times past the end go to 999, the last frame, so that one frame is
    // still left to play and the submitted length is never 0.
    for (const Case& c : {Case{0.5f, 500}, Case{-3.0f, 0}, Case{5.0f, 999}, Case{0.999f, 999}}) {
        voice->seek(c.seconds);
        std::lock_guard<std::mutex> lock(fake->mutex);
        ASSERT_FALSE(source->queued.empty());
        EXPECT_EQ(source->queued.back().PlayBegin, c.begin) << c.seconds;
        EXPECT_EQ(source->queued.back().PlayLength, 1000u - c.begin) << c.seconds;
    }
    voice->seek(0.25f);
    {
        std::lock_guard<std::mutex> lock(fake->mutex);
        // The played samples are added to the count, not set, because position measures from the
        // seek: 0.25 s plus 100 frames at 1000 a second is 0.35 s.
        source->samplesPlayed += 100;
    }
    EXPECT_NEAR(voice->position(), 0.35f, 1e-6f);
    EXPECT_NEAR(voice->length(), 1.0f, 1e-6f);
    unlockAudio();
}

TEST_F(PoolTest, LoopedStaticVoiceLoopsForeverAndReportsPositionInTheLoop) {
    auto buffer = makeBuffer(1000, 1000);
    lockAudio();
    VoiceHandle handle = -1;
    HWVoice* voice = allocateVoices(1, 2, &handle);
    voice->setBuffer(buffer.get(), 0, true);
    FakeVoice* source = fake->lastSource();
    voice->setState(2);
    {
        std::lock_guard<std::mutex> lock(fake->mutex);
        EXPECT_EQ(source->queued.back().LoopCount, static_cast<uint32_t>(FAUDIO_LOOP_INFINITE));
        EXPECT_EQ(source->queued.back().LoopLength, 1000u);
        // The engine's count runs on through the repeats. 2250 frames are two full loops of 1000
        // and 250 more, so the position is 0.25 s.
        source->samplesPlayed = 2250;
    }
    EXPECT_NEAR(voice->position(), 0.25f, 1e-6f);
    unlockAudio();
}

TEST_F(PoolTest, EndOfStreamFreesTheChainOnTheDestructorThread) {
    auto buffer = makeBuffer(100, 1000);
    lockAudio();
    VoiceHandle handle = -1;
    HWVoice* voice = allocateVoices(1, 2, &handle);
    voice->setBuffer(buffer.get(), 0, false);
    voice->setState(2);
    unlockAudio();
    // The audio lock is released before the fake engine plays the queue out and reports its end.
    // The chain is freed later on the destructor thread, hence the drain before the checks.
    fake->consume(fake->lastSource());
    drainDestructor();
    EXPECT_FALSE(resolves(handle));
    lockAudio();
    // The voice object belongs to the pool and can still be asked for its state after its chain is
    // freed; the handle is what goes stale.
    EXPECT_EQ(voice->state(), 0);
    unlockAudio();
}

TEST_F(PoolTest, AnEndReportedForAReplacedSoundFreesNothing) {
    auto buffer = makeBuffer(100, 1000);
    // Hold the destructor thread so the old engine voice still exists when it reports its
    // end, as the engine may do until the voice is destroyed.
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    // The task holds its own copy of the shared future, and whatever is posted after it waits
    // until the gate opens.
    voiceDestructor().post([opened] { opened.wait(); });
    lockAudio();
    VoiceHandle handle = -1;
    HWVoice* voice = allocateVoices(1, 2, &handle);
    voice->setBuffer(buffer.get(), 0, false);
    voice->setState(2);
    // This must be read before the second setBuffer, after which lastSource is the new engine
    // voice.
    FakeVoice* old = fake->lastSource();
    voice->setBuffer(buffer.get(), 0, false);  // the old engine voice goes to the destructor
    unlockAudio();
    // The late end comes from an engine voice the chain no longer uses. Taken for the end of the
    // current sound, it would free a chain that is still playing.
    fake->consume(old);
    // The gate has to open before the drain, which would otherwise wait forever behind the held
    // task.
    gate.set_value();
    drainDestructor();
    EXPECT_TRUE(resolves(handle));
    std::lock_guard<std::mutex> lock(fake->mutex);
    EXPECT_TRUE(old->destroyed);
}

TEST_F(PoolTest, StreamVoiceWantsBlocksUntilItsEnd) {
    lockAudio();
    VoiceHandle handle = -1;
    HWVoice* voice = allocateVoices(1, 2, &handle);
    voice->setStreaming(2, 44100);
    FakeVoice* source = fake->lastSource();
    int type = 0;
    std::vector<uint8_t> block(0x8000, 1);
    // A block is 0x8000 bytes, here 8192 stereo frames of 4 bytes. The voice asks for blocks until
    // two are queued, and the short second one counts as a whole block, so the answer is then 0.
    EXPECT_EQ(voice->bytesWanted(&type), 0x8000);
    EXPECT_EQ(type, kSampleS16LE);
    voice->submit(block.data(), 0x8000);
    EXPECT_EQ(voice->bytesWanted(&type), 0x8000);
    voice->submit(block.data(), 0x4000);
    EXPECT_EQ(voice->bytesWanted(&type), 0);
    unlockAudio();
    fake->consume(source);
    lockAudio();
    EXPECT_EQ(voice->bytesWanted(&type), 0x8000);
    {
        std::lock_guard<std::mutex> lock(fake->mutex);
        EXPECT_EQ(source->samplesPlayed, static_cast<uint64_t>((0x8000 + 0x4000) / 4));
    }
    // 0xC000 bytes are 12288 frames, about 0.279 s at 44100.
    EXPECT_NEAR(voice->position(), (0x8000 + 0x4000) / 4 / 44100.0f, 1e-6f);
    // Submitting zero bytes marks the end of the stream. From then on bytesWanted answers -1,
    // which tells a feeder to quit, while 0 means to ask again later.
    voice->submit(block.data(), 0);
    EXPECT_EQ(voice->bytesWanted(&type), -1);
    unlockAudio();
    // Nothing was queued to carry the end, so the chain ended at once.
    EXPECT_FALSE(resolves(handle));
}

TEST_F(PoolTest, OutputMatrixSpreadsMonoAndRoutesStereo) {
    XABus* root = rootBus();
    ASSERT_NE(root, nullptr);
    XABus* parents[] = {root};
    XABus* bus = createBus(8, 48000, parents, 1);
    AudioBus* outputs[] = {bus};
    const float levels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    lockAudio();
    VoiceHandle handle = -1;
    HWVoice* voice = allocateVoices(1, 2, &handle);
    voice->setStreaming(2, 48000);
    voice->setOutputs(outputs, 1);
    voice->setOutputMatrix(levels, 0);
    FakeVoice* stereo = fake->lastSource();
    // Changing the format replaces the engine voice, so the outputs and the matrix are set again
    // for the new one.
    voice->setStreaming(1, 48000);
    voice->setOutputs(outputs, 1);
    voice->setOutputMatrix(levels, 0);
    FakeVoice* mono = fake->lastSource();
    unlockAudio();
    std::unique_lock<std::mutex> lock(fake->mutex);
    ASSERT_EQ(stereo->matrixDestinations, 8u);
    ASSERT_EQ(stereo->matrix.size(), 16u);
    // The matrix lists the source channels for one destination after another. Left goes to
    // destination 0 at level 1, right to 1 at level 2, and both go to 3 at level 4; the other
    // levels have no effect on stereo. Mono feeds its one channel to all eight at their own
    // levels.
    const std::vector<float> expected = {1, 0, 0, 2, 0, 0, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(stereo->matrix, expected);
    EXPECT_EQ(mono->matrix, std::vector<float>(levels, levels + 8));
    ASSERT_EQ(stereo->outputs.size(), 1u);
    EXPECT_EQ(stereo->outputs[0], bus->voice());
    lock.unlock();
    // Releasing the bus sends the voice that still feeds it to the destructor first.
    bus->release();
    drainDestructor();
    lock.lock();
    EXPECT_TRUE(mono->destroyed);
    EXPECT_TRUE(stereo->destroyed);
}

TEST_F(PoolTest, BusesProcessBeforeTheBusesTheyFeedAndCarryTheirEffects) {
    XABus* root[] = {rootBus()};
    XABus* master = createBus(8, 48000, root, 1);
    XABus* masterParent[] = {master};
    XABus* effects = createBus(2, 48000, masterParent, 1);
    // A lower stage is processed earlier. A bus under the root gets 10000 and a bus under that one
    // 9999, so each has its input ready before it runs.
    EXPECT_EQ(rootBus()->processingStage(), 1000000);
    EXPECT_EQ(master->processingStage(), 10000);
    EXPECT_EQ(effects->processingStage(), 9999);
    std::unique_ptr<AudioCompressor> compressor(createCompressor(effects, 0));
    EXPECT_NE(effects->effectCell(0).effect, nullptr);
    EXPECT_EQ(effects->effectCell(0).outputChannels, 2);
    lockAudio();
    effects->ensureVoice();  // makes the master bus's voice first, then its own with the chain
    unlockAudio();
    EXPECT_NE(master->voice(), nullptr);
    EXPECT_NE(effects->voice(), nullptr);
    EXPECT_EQ(effects->effectCell(0).chainIndex, 0);
    // The compressor empties its cell in the bus when it is destroyed, so it has to go while the
    // bus still exists.
    compressor.reset();
    EXPECT_EQ(effects->effectCell(0).effect, nullptr);
    effects->release();
    master->release();
}

TEST_F(PoolTest, ReleasingAPlayingSoundStopsItsVoicesFirst) {
    std::vector<uint8_t> wav = wav16(std::vector<int16_t>(2000, 500), 2, 22050);
    auto file = memoryFile(wav, true);
    auto sound = std::make_unique<Sound_Buffer>();
    ASSERT_TRUE(sound->load(file.get()));
    ASSERT_TRUE(sound->isReady());
    VoiceHandle handle = -1;
    lockAudio();
    HWVoice* voice = sound->play(1, &handle, false);
    ASSERT_NE(voice, nullptr);
    voice->setState(2);
    FakeVoice* source = fake->lastSource();
    unlockAudio();
    sound->release();
    // No drain is needed here: release has stopped the voice, flushed its queue and staled the
    // handle before it returns, so nothing is left playing from the sound's memory.
    EXPECT_FALSE(resolves(handle));
    std::lock_guard<std::mutex> lock(fake->mutex);
    EXPECT_EQ(source->stops, 1);
    EXPECT_EQ(source->flushes, 1);
    EXPECT_FALSE(source->started);
}

TEST_F(PoolTest, SeekStreamOnADecodedSoundSeeksItsVoice) {
    std::vector<int16_t> samples(2 * 22050, 1);
    std::vector<uint8_t> wav = wav16(samples, 2, 22050);
    auto file = memoryFile(wav, true);
    Sound_Buffer sound;
    ASSERT_TRUE(sound.load(file.get()));
    ASSERT_TRUE(sound.isReady());
    VoiceHandle handle = -1;
    lockAudio();
    HWVoice* voice = sound.play(1, &handle, false);
    voice->setState(2);
    unlockAudio();
    FakeVoice* source = fake->lastSource();
    sound.seekStream(&handle, 0.5f);
    {
        std::lock_guard<std::mutex> lock(fake->mutex);
        // Half a second at 22050 frames a second is frame 11025, whatever the channel count.
        EXPECT_EQ(source->queued.back().PlayBegin, 11025u);
    }
    EXPECT_NEAR(sound.position(&handle), 0.5f, 1e-4f);
    // Flipping the lowest bit keeps the slot and changes the serial, as if the voice had been
    // taken by another sound. Both calls then overwrite the caller's handle with -1, so it is made
    // stale again before the second.
    VoiceHandle stale = handle ^ 1;
    sound.seekStream(&stale, 0.1f);
    EXPECT_EQ(stale, -1);
    stale = handle ^ 1;
    EXPECT_EQ(sound.position(&stale), 0.0f);
    EXPECT_EQ(stale, -1);
}
