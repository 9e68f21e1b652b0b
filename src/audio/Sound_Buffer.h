#pragma once
// One loaded sound: decoded whole into a device buffer, or kept open for streaming. Decoding
// may run on another thread (the background loader) and hands the finished buffer over under
// the sound's own mutex, while the main thread polls isReady without blocking. It also starts
// a sound's voices and answers seek and position questions for a voice chain by handle.
#include <cstdint>

#include "audio/VoicePool.h"
#include "engine/core/Mutex.h"

namespace Tolm {

class HWBuffer;
class HWVoice;
class IFile;
class SoundLoader;
class StreamQueue;

class Sound_Buffer {
public:
    Sound_Buffer();
    // Releases the sound (stopping the voices that play it).
    virtual ~Sound_Buffer();
    Sound_Buffer(const Sound_Buffer&) = delete;
    Sound_Buffer& operator=(const Sound_Buffer&) = delete;

    // Decodes the whole sound (WAVE or Ogg Vorbis); the file stays the caller's. A source
    // that cannot tell its length is read to its end in steps of 4096 frames, and so is one
    // whose length needs more sample bytes than the file holds (a compressed stream's claim):
    // it keeps the frames it delivers, at most the ones it claims. False for no
    // file, an unknown or malformed file, a type no device buffer plays, or a sound too large
    // for one buffer, or more channels than one voice plays; the sound is then empty.
    bool load(IFile* file);
    // Prepares streaming on a clone of the file; nothing is decoded. False for no file, an
    // unknown or malformed file, or more channels than one voice plays.
    bool openStream(IFile* file);
    // True once a decoded buffer has been handed over; never waits for the mutex.
    bool isReady();
    // Stops every voice playing the decoded buffer, then frees everything.
    void release();

    // Starts a voice chain (stopped until the mixer sets its state); null when no voice is
    // free at this priority.
    HWVoice* play(int priority, VoiceHandle* handle, bool loop);
    // Starts the stream thread for a voice chain started by play; null for a decoded sound, and
    // when the system refuses the thread (the chain's stream then ends at once).
    StreamQueue* startStream(VoiceHandle handle, float startSeconds, bool loop);
    // Seeks the chain of handle (every voice of a decoded sound, the stream of a streamed one);
    // an invalid handle is set to -1.
    void seekStream(VoiceHandle* handle, float seconds);
    // The playing position in seconds; an invalid handle is set to -1 and gives 0.
    float position(VoiceHandle* handle);

    // Whether the sound streams; safe while a load runs on another thread.
    bool streams() const;
    int sampleType() const { return type_; }
    int channels() const { return channels_; }
    int sampleRate() const { return rate_; }
    // -1 when undetermined.
    int frames() const { return frames_; }

private:
    HWBuffer* ready_ = nullptr;
    int type_ = 0;
    int channels_ = 0;
    int rate_ = 0;
    int frames_ = -1;
    // Guards the stream loader and the buffer waiting to be handed over: a load on the
    // loader's thread releases the sound first, while the main thread may ask whether it
    // streams. Taken inside the audio lock, never around it.
    mutable Mutex handOff_;
    SoundLoader* streamLoader_ = nullptr;
    HWBuffer* pending_ = nullptr;
};

}  // namespace Tolm
