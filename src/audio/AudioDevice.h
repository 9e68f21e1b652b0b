#pragma once
// The device layer over the audio engine: start-up, the operation-set brackets, buses and
// buffers. Every engine call made between lockAudio and unlockAudio joins one operation set
// that is committed at the outermost unlock, so a frame's changes to many voices take effect
// together. The audio mutex may be taken again by the thread that holds it; nested brackets
// join the outer set.
#include <cstdint>
#include <FAudio.h>

#include "engine/core/Mutex.h"

namespace Tolm {

struct AudioBackend;
class HWBuffer;
class XABus;

// Starts the engine, the mastering voice (8 channels) and the voice pool (128 voices), and
// the voice-destructor thread. Returns 0 or the engine's failure code; after a failure (no
// audio device, or no thread for the destructor) the system runs silent: no root bus, no
// voices, every allocation fails.
uint32_t initAudio();

void lockAudio();
void unlockAudio();
// The audio mutex itself, for walks of the voice table that make no engine calls.
Mutex& audioMutex();

// The operation set of the calling thread: the current set while it holds the audio lock,
// else 0 (at once).
uint32_t currentOperationSet();

// The device output, or null when the engine did not start.
XABus* rootBus();

// A new bus sending to its parents (count of them), or null when the engine did not start.
XABus* createBus(int channels, int sampleRate, XABus* const* parents, int parentCount);

// A device buffer for frames frames of channels channels, played as playableType(type).
// The length argument is recomputed from the frames (in 64 bits). Null for a type that is not
// playable (0), the compressed type 10, a negative frame count, no channels or more than 64,
// or a buffer of 2 GB or more; a loop start outside the frames is clamped into them.
HWBuffer* createBuffer(int64_t lengthBytes, int type, int64_t frames, int channels, int64_t loopStartFrame);

// The engine, or null when it did not start; tests use it to capture the mix.
FAudio* audioEngine();
// The calls the layer makes (the engine's own unless a test installed others).
const AudioBackend& audioBackend();
// Voices the pool hands out: 128 after a successful start, else 0.
int voiceCount();

}  // namespace Tolm
