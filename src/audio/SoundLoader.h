#pragma once
// A sound loader over a file: opened on an IFile, it tells and moves its read position in
// frames and can be cloned so that a second reader (a stream thread) reads the same sound
// independently. The loader for a file is chosen by the file's first four bytes.
#include <cstdint>

#include "audio/BasicSoundLoader.h"
#include "engine/files/IFile.h"

namespace Tolm {

class SoundLoader : public BasicSoundLoader {
public:
    // Destroys the file when the loader owns it.
    ~SoundLoader() override;

    // Opens the sound on the attached file; false for a file this loader cannot read.
    virtual bool open(IFile* file) = 0;
    // A new loader at the same frame on a clone of the file (owned by it), or null when the
    // file cannot be cloned.
    virtual SoundLoader* clone() = 0;
    // The current frame.
    virtual int64_t tell();
    // Moves to a frame and returns the frame reached; the default only answers tell.
    virtual int64_t seek(int64_t frame);

    // Opens the loader on file. On success keeps the file (deleted with the loader when owns
    // is set) and returns true; on failure deletes the file when ownership was offered.
    [[nodiscard]] bool attach(IFile* file, bool owns);

    // The file's name after its last "/", or null without a file.
    const char* name() const override;

protected:
    // The rates the device can resample from; a sound outside them is refused (logged), since
    // the device would size its buffers from an absurd rate.
    static constexpr int64_t kMinRate = 1000;
    static constexpr int64_t kMaxRate = 200000;
    static bool playableRate(int64_t rate, const IFile* file);

    // Replaces the attached file (the old one is deleted when owned).
    void replaceFile(IFile* file, bool owns);

    IFile* file_ = nullptr;
    bool ownsFile_ = false;
};

// A new loader for a file beginning with these four bytes: "RIFF" (WAVE) or "OggS" (Ogg
// Vorbis); null for anything else.
SoundLoader* createSoundLoader(const uint8_t firstBytes[4]);

}  // namespace Tolm
