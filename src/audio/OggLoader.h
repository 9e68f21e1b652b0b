#pragma once
// Ogg Vorbis sounds, decoded by libvorbisfile through callbacks over the attached IFile.
// The native output is 32-bit float, planar, its channels in the WAVE order of their count
// (Vorbis keeps an order of its own for 3 channels and more). Opening only tests the headers;
// the rest of the open (for a seekable file, the scan of the whole stream) happens before the
// first format, read, tell or seek.
#include <cstdint>
#include <vector>
#include <vorbis/vorbisfile.h>

#include "audio/SoundLoader.h"

namespace Tolm {

class OggLoader final : public SoundLoader {
public:
    OggLoader();
    ~OggLoader() override;

    // Tests the stream headers; a file whose mode lacks bit 1 is read without seeking.
    bool open(IFile* file) override;
    // A loader on a clone of the file, opened anew and moved to this loader's frame (by
    // decoding up to it when the file cannot seek); a loader never opened clones closed, and
    // so does one whose file now holds a stream of other channels or another rate.
    SoundLoader* clone() override;
    int64_t tell() override;
    // On failure to reach frame 0, a seekable file is moved to its start and a file that
    // cannot seek is opened again by name through the file system (and left closed when it
    // now holds a stream of other channels or another rate). Returns the frame reached.
    int64_t seek(int64_t frame) override;

    // A link of a chained stream with other channels than the first is placed by its own
    // channel order onto the first link's channels.
    int readPlanar(void** buffers, int frames) override;
    // Type 5; frames and bytes are -1 when the stream cannot tell its length (no seeking).
    void format(int* type, int* channels, int* rate, int64_t* frames, int64_t* bytes) override;

private:
    enum State : int { kClosed = 0, kNeedsOpening = 1, kTested = 2, kOpen = 3 };

    bool testOpen(IFile* file);
    // Opens the stream anew on a file that may have changed on disk since: a stream of other
    // channels or another rate leaves the loader closed, reading nothing, with the format it
    // reported before, by which its readers sized their blocks and voices.
    bool reopenSameFormat(IFile* file, int channels, int rate);
    bool finishOpen();
    void clear();
    void skipFrames(int64_t frames);
    // Writes frames decoded frames of a link of linkChannels channels at offset of buffers.
    void placeLink(float* const* pcm, int linkChannels, void** buffers, int offset, int frames);

    // The gains from a link's channels onto this loader's (channels_ rows of placedLink_),
    // made for the last link count met.
    std::vector<float> placement_;
    int placedLink_ = 0;
    OggVorbis_File decoder_;
    int channels_ = 0;
    int rate_ = 0;
    int state_ = kClosed;
};

}  // namespace Tolm
