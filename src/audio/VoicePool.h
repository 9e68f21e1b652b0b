#pragma once
// The fixed pool of hardware voices. Voices are handed out by priority and identified by
// VoiceHandle (index << 23 | serial); a voice that is freed or taken over gets a new serial,
// so old handles stop resolving. The table changes only under the audio lock; each function
// here takes it (it may already be held by the caller).
#include <cstdint>

namespace Tolm {

class HWBuffer;
class HWVoice;
class StreamQueue;
class XABus;

using VoiceHandle = int32_t;

constexpr int kVoicePoolSize = 256;
constexpr int kMixerPriority = 1025;  // voices held by the mixer; never stolen
constexpr int kMaxVoiceChannels = 8;

// Takes a voice for a sound of channels channels (at most 8): the free or lowest-priority
// voice, the oldest among equals, unless its priority is above the request or it is held by
// the mixer. On failure prints "Could not allocate channel\n" and returns null, handle
// unchanged. The voice taken is stopped first.
HWVoice* allocateVoices(int priority, int channels, VoiceHandle* handle);
// The first voice of a handle's chain and its index, or null and -1 for a negative handle,
// a free voice or an old serial.
HWVoice* voiceByHandle(VoiceHandle handle, int* index);
// Frees the chain that starts at index (an index inside a chain does nothing).
void freeVoiceChain(int index, HWVoice* voice);
// Stops every voice of the chain through index and frees them.
void stopVoiceChain(int index);
// Stops every pool voice whose entry plays buffer.
void stopVoicesOfBuffer(HWBuffer* buffer);
// Stops and frees every voice in use, so that the stream threads feeding them end (the
// orderly exit).
void stopAllVoices();
// The next voice of the chain (index moves to it), or null at the end.
HWVoice* nextVoice(int* index);
// The pool voice at index (0 to 255), or null outside.
HWVoice* voiceAt(int index);

// Detaches every pool voice that sends to bus (see XAVoice::detachFrom).
void detachVoicesFrom(XABus* bus);

// The buffer an entry plays, and the stream queue that feeds an entry (null when none).
void setVoiceBuffer(int index, HWBuffer* buffer);
StreamQueue* voiceStreamQueue(int index);
void setVoiceStreamQueue(int index, StreamQueue* queue);

// The priority of an entry (-1 free); for tests and the mixer's checks.
int voicePriority(int index);

}  // namespace Tolm
