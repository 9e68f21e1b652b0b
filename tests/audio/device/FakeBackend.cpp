/*
 * Stands in for the audio engine: voices are plain records, and the backend calls write down what
 * they were asked to do instead of making sound. install() creates the one shared fake with its
 * master voice and starts the audio code on the function table. The functions turn a voice handle
 * back into its record and update it under the fake's mutex. No buffer finishes by itself: what
 * submit() queues stays there until flush() or consume() takes it and reports it to the voice's
 * callback, on the calling thread.
 */
#include "FakeBackend.h"

#include "audio/AudioBackend.h"

namespace TolmTest {
namespace {

// Set by install() before the backend is handed out; the functions below use it without a null
// check.
FakeBackend* g_fake = nullptr;

// Takes the mutex itself, so the caller must not hold it. Voices are appended in creation order,
// which lastSource() relies on.
FakeVoice* newVoice(bool source) {
    auto* v = new FakeVoice();
    v->isSource = source;
    std::lock_guard<std::mutex> lock(g_fake->mutex);
    g_fake->voices.push_back(v);
    return v;
}

// The handle given out is the record's own address under another type. The callback is kept
// because flush() and consume() report finished buffers through it.
uint32_t createSource(FAudio*, FAudioSourceVoice** out, const FAudioWaveFormatEx* format, uint32_t, float,
                      FAudioVoiceCallback* callback, const FAudioVoiceSends*, const FAudioEffectChain*) {
    FakeVoice* v = newVoice(true);
    v->callback = callback;
    v->format = *format;
    *out = reinterpret_cast<FAudioSourceVoice*>(v);
    return 0;
}

uint32_t createSubmix(FAudio*, FAudioSubmixVoice** out, uint32_t, uint32_t, uint32_t, uint32_t,
                      const FAudioVoiceSends*, const FAudioEffectChain*) {
    *out = reinterpret_cast<FAudioSubmixVoice*>(newVoice(false));
    return 0;
}

// Only marks the record, which stays in the list, so a test can still inspect a voice after it was
// destroyed.
void destroy(FAudioVoice* voice) {
    std::lock_guard<std::mutex> lock(g_fake->mutex);
    g_fake->of(voice)->destroyed = true;
}

// Takes effect at once, whatever the operation set; the set is only noted, to be compared with the
// recorded commits.
uint32_t start(FAudioSourceVoice* voice, uint32_t, uint32_t set) {
    std::lock_guard<std::mutex> lock(g_fake->mutex);
    FakeVoice* v = g_fake->of(voice);
    v->started = true;
    ++v->starts;
    v->lastStartSet = set;
    return 0;
}

uint32_t stop(FAudioSourceVoice* voice, uint32_t, uint32_t) {
    std::lock_guard<std::mutex> lock(g_fake->mutex);
    FakeVoice* v = g_fake->of(voice);
    v->started = false;
    ++v->stops;
    return 0;
}

uint32_t submit(FAudioSourceVoice* voice, const FAudioBuffer* buffer, const FAudioBufferWMA*) {
    std::lock_guard<std::mutex> lock(g_fake->mutex);
    FakeVoice* v = g_fake->of(voice);
    ++v->submits;
    v->queued.push_back(*buffer);
    // The bytes are copied only from buffers without flags, so one submitted with an end-of-stream
    // flag is queued but adds nothing here.
    if (buffer->Flags == 0) v->streamed.insert(v->streamed.end(), buffer->pAudioData, buffer->pAudioData + buffer->AudioBytes);
    return 0;
}

// The queue is swapped out under the lock, and the callbacks run after it is released: one that
// submits again would otherwise deadlock on the mutex. Flushed buffers do not count as played and
// raise no stream end.
uint32_t flush(FAudioSourceVoice* voice) {
    std::vector<FAudioBuffer> flushed;
    FAudioVoiceCallback* callback;
    {
        std::lock_guard<std::mutex> lock(g_fake->mutex);
        FakeVoice* v = g_fake->of(voice);
        ++v->flushes;
        flushed.swap(v->queued);
        callback = v->callback;
    }
    for (const FAudioBuffer& b : flushed) callback->OnBufferEnd(callback, b.pContext);
    return 0;
}

uint32_t discontinuity(FAudioSourceVoice* voice) {
    std::lock_guard<std::mutex> lock(g_fake->mutex);
    FakeVoice* v = g_fake->of(voice);
    v->discontinuity = true;
    // The flag goes on the newest queued buffer, so consume() reports the stream end right after
    // that one. With an empty queue only the voice's own mark is set.
    if (!v->queued.empty()) v->queued.back().Flags |= FAUDIO_END_OF_STREAM;
    return 0;
}

void getState(FAudioSourceVoice* voice, FAudioVoiceState* state, uint32_t) {
    std::lock_guard<std::mutex> lock(g_fake->mutex);
    FakeVoice* v = g_fake->of(voice);
    state->pCurrentBufferContext = v->queued.empty() ? nullptr : v->queued.front().pContext;
    state->BuffersQueued = static_cast<uint32_t>(v->queued.size());
    state->SamplesPlayed = v->samplesPlayed;
}

uint32_t setRatio(FAudioSourceVoice* voice, float ratio, uint32_t) {
    std::lock_guard<std::mutex> lock(g_fake->mutex);
    g_fake->of(voice)->ratio = ratio;
    return 0;
}

uint32_t setOutputs(FAudioVoice* voice, const FAudioVoiceSends* sends) {
    std::lock_guard<std::mutex> lock(g_fake->mutex);
    FakeVoice* v = g_fake->of(voice);
    v->outputs.clear();
    // Null sends leave the voice with no outputs.
    for (uint32_t i = 0; sends && i < sends->SendCount; ++i) {
        FAudioVoice* output = sends->pSends[i].pOutputVoice;  // a packed field: copied, never referenced
        v->outputs.push_back(output);
    }
    return 0;
}

uint32_t setMatrix(FAudioVoice* voice, FAudioVoice*, uint32_t sources, uint32_t destinations, const float* levels,
                   uint32_t) {
    std::lock_guard<std::mutex> lock(g_fake->mutex);
    FakeVoice* v = g_fake->of(voice);
    // The level count is the product of both channel counts, so 2 sources and 2 destinations read
    // 4 floats. Each call replaces the previous matrix, whichever output it was meant for.
    v->matrix.assign(levels, levels + sources * destinations);
    v->matrixSources = sources;
    v->matrixDestinations = destinations;
    return 0;
}

uint32_t setChain(FAudioVoice*, const FAudioEffectChain*) { return 0; }

uint32_t commit(FAudio*, uint32_t set) {
    std::lock_guard<std::mutex> lock(g_fake->mutex);
    g_fake->commits.push_back(set);
    return 0;
}

// Entries are matched by position. start and stop share a signature, as do flush and
// discontinuity, so swapping either pair would still compile.
const Tolm::AudioBackend kFake = {createSource, createSubmix, destroy,  start,      stop,      submit,   flush,
                                  discontinuity, getState,    setRatio, setOutputs, setMatrix, setChain, commit};

// Only its address is used, as a non-null engine handle; the fake functions ignore that argument.
int g_engineToken;

}  // namespace

FakeBackend& FakeBackend::install() {
    // The static runs this once, so later calls return the same fake with everything recorded so
    // far. g_fake has to be set first because newVoice() locks its mutex.
    static FakeBackend* fake = [] {
        g_fake = new FakeBackend();
        FakeVoice* master = newVoice(false);
        Tolm::startAudioWithBackend(kFake, reinterpret_cast<FAudio*>(&g_engineToken),
                                    reinterpret_cast<FAudioMasteringVoice*>(master));
        return g_fake;
    }();
    return *fake;
}

// Returns the newest source voice, even a destroyed one, or null if there is none yet.
FakeVoice* FakeBackend::lastSource() {
    std::lock_guard<std::mutex> lock(mutex);
    for (auto it = voices.rbegin(); it != voices.rend(); ++it)
        if ((*it)->isSource) return *it;
    return nullptr;
}

// Plays everything queued at this moment. The queue is emptied and the played count raised before
// the callbacks run, so a callback that asks for the state sees both. Buffers it submits wait for
// the next call.
void FakeBackend::consume(FakeVoice* voice) {
    std::vector<FAudioBuffer> played;
    FAudioVoiceCallback* callback;
    {
        std::lock_guard<std::mutex> lock(mutex);
        played.swap(voice->queued);
        for (const FAudioBuffer& b : played) voice->samplesPlayed += b.PlayLength;
        callback = voice->callback;
    }
    for (const FAudioBuffer& b : played) {
        callback->OnBufferEnd(callback, b.pContext);
        if (b.Flags & FAUDIO_END_OF_STREAM) callback->OnStreamEnd(callback);
    }
}

}  // namespace TolmTest
