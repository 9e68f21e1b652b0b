/*
 * Decodes Ogg Vorbis through libvorbisfile into planar 32-bit float frames in WAVE channel order.
 * Opening has two stages: testOpen reads the headers and learns the format, and finishOpen
 * completes the work when a read, seek, tell or frame count first needs it. state_ records which
 * stage decoder_ has reached and so whether it must be released. Seeking back to the start and
 * cloning can put another file underneath, but only one with the same channels and rate is
 * accepted.
 */
#include "audio/OggLoader.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "audio/ChannelOrder.h"
#include "audio/SampleType.h"
#include "audio/SpeakerFold.h"
#include "engine/files/FileSystem.h"

namespace Tolm {
namespace {

// Follows fread and returns whole items, not bytes. The request is capped because the file's read
// takes a 32-bit length; a failed read looks like the end of the data.
size_t readCallback(void* buffer, size_t size, size_t count, void* source) {
    if (size == 0) return 0;
    const uint64_t wanted = std::min<uint64_t>(uint64_t{size} * count, INT32_MAX);
    const int64_t got = static_cast<IFile*>(source)->read(buffer, static_cast<int32_t>(wanted));
    return got > 0 ? static_cast<size_t>(got) / size : 0;
}

int seekCallback(void* source, ogg_int64_t offset, int whence) {
    auto* file = static_cast<IFile*>(source);
    int64_t target;
    switch (whence) {
        case SEEK_SET: target = offset; break;
        case SEEK_CUR: target = file->tell() + offset; break;
        case SEEK_END: target = file->size() + offset; break;
        default: return -1;
    }
    if (target < 0) return -1;
    file->seek(target);
    // libvorbisfile only tells -1 (failure) from anything else.
    return static_cast<int>(std::min<int64_t>(file->tell(), INT_MAX));
}

// The failure tells libvorbisfile that the source is a plain stream, so total length and seeking
// are unavailable there.
int noSeekCallback(void*, ogg_int64_t, int) { return -1; }

// ov_clear calls this; doing nothing leaves the file open, so the loader can test the same file
// again.
int closeCallback(void*) { return 0; }

long tellCallback(void* source) { return static_cast<long>(static_cast<IFile*>(source)->tell()); }

constexpr uint32_t kSeekableMode = 1;
constexpr uint32_t kReopenFlags = 3;

}  // namespace

OggLoader::OggLoader() { std::memset(&decoder_, 0, sizeof decoder_); }

OggLoader::~OggLoader() { clear(); }

// ov_clear runs only in the states where the decoder holds a stream. The channel count and rate
// are kept, so format still answers afterwards.
void OggLoader::clear() {
    if (state_ == kTested || state_ == kOpen) ov_clear(&decoder_);
    std::memset(&decoder_, 0, sizeof decoder_);
    state_ = kClosed;
}

bool OggLoader::testOpen(IFile* file) {
    const ov_callbacks callbacks = {
        readCallback,
        (file->mode() & kSeekableMode) ? seekCallback : noSeekCallback,
        closeCallback,
        tellCallback,
    };
    if (ov_test_callbacks(file, &decoder_, nullptr, 0, callbacks) != 0) {
        // libvorbisfile has already released its own data when the test fails, so the decoder is
        // only zeroed.
        std::memset(&decoder_, 0, sizeof decoder_);
        state_ = kClosed;
        return false;
    }
    state_ = kTested;
    const vorbis_info* info = ov_info(&decoder_, -1);
    if (info == nullptr || info->channels < 1 || !playableRate(info->rate, file)) {
        clear();
        return false;
    }
    channels_ = info->channels;
    rate_ = static_cast<int>(info->rate);
    // The channel count may have changed, so the cached placement must be rebuilt at the next
    // read.
    placedLink_ = 0;
    return true;
}

// Buffers may be sized for the old format, so a file with another one is refused. testOpen
// overwrites channels_ and rate_, hence the old values come in by value and are put back; the
// loader is then closed and reads return 0.
bool OggLoader::reopenSameFormat(IFile* file, int channels, int rate) {
    if (testOpen(file) && channels_ == channels && rate_ == rate) return true;
    clear();
    channels_ = channels;
    rate_ = rate;
    return false;
}

bool OggLoader::open(IFile* file) {
    if (state_ == kTested || state_ == kOpen) {
        ov_clear(&decoder_);
        std::memset(&decoder_, 0, sizeof decoder_);
        state_ = kNeedsOpening;
    }
    return testOpen(file);
}

// Brings the decoder to the open state from wherever it stands. A failure leaves the loader
// closed, so later calls return false without trying again.
bool OggLoader::finishOpen() {
    if (state_ == kNeedsOpening) {
        if (file_ == nullptr || !testOpen(file_)) return false;
    }
    if (state_ == kTested) {
        if (ov_test_open(&decoder_) != 0) {
            clear();
            return false;
        }
        state_ = kOpen;
    }
    return state_ == kOpen;
}

void OggLoader::format(int* type, int* channels, int* rate, int64_t* frames, int64_t* bytes) {
    *type = kSampleF32LE;
    *channels = channels_;
    *rate = rate_;
    *frames = -1;
    *bytes = -1;
    // The lengths stay -1 if the stream cannot be opened or has no known total; otherwise 48000
    // stereo frames give 384000 bytes.
    if (!finishOpen()) return;
    const ogg_int64_t total = ov_pcm_total(&decoder_, -1);
    if (total < 0) return;
    *frames = total;
    *bytes = int64_t{channels_} * total * 4;
}

int OggLoader::readPlanar(void** buffers, int frames) {
    if (frames <= 0 || !finishOpen()) return 0;
    int done = 0;
    while (done < frames) {
        float** pcm = nullptr;
        int link = 0;
        // The decoder may return fewer frames than asked for, so the loop goes on until the
        // request is filled or the stream ends.
        const long got = ov_read_float(&decoder_, &pcm, frames - done, &link);
        // A hole is a gap in the data, not the end: decoding resumes behind it, while 0 or another
        // negative value stops the read.
        if (got == OV_HOLE) {
            std::printf("OggVorbis hole!!\n");
            continue;
        }
        if (got <= 0) break;
        // A chained stream may change its channel count from one link to the next.
        const vorbis_info* info = ov_info(&decoder_, link);
        placeLink(pcm, info ? info->channels : 0, buffers, done, static_cast<int>(got));
        done += static_cast<int>(got);
    }
    return done;
}

// Writes one decoded piece into the output planes from frame offset on, mapping the link's
// channels to the loader's fixed layout. The gain matrix is kept until a link with another channel
// count arrives.
void OggLoader::placeLink(float* const* pcm, int linkChannels, void** buffers, int offset, int frames) {
    const Speaker* from = vorbisChannelOrder(linkChannels);
    const Speaker* to = waveChannelOrder(channels_);
    if (from == nullptr || to == nullptr) {
        // Orders past 8 channels are the encoder's own: channel for channel, the ones the link
        // lacks silent.
        for (int c = 0; c < channels_; ++c) {
            float* out = static_cast<float*>(buffers[c]) + offset;
            if (c < linkChannels) {
                std::memcpy(out, pcm[c], static_cast<size_t>(frames) * sizeof(float));
            } else {
                std::fill(out, out + frames, 0.0f);
            }
        }
        return;
    }
    if (placedLink_ != linkChannels) {
        const bool present[kMaxOrderedChannels] = {true, true, true, true, true, true, true, true};
        placement_.assign(static_cast<size_t>(channels_) * static_cast<size_t>(linkChannels), 0.0f);
        placeChannels(from, linkChannels, to, present, channels_, placement_.data());
        placedLink_ = linkChannels;
    }
    for (int c = 0; c < channels_; ++c) {
        float* out = static_cast<float*>(buffers[c]) + offset;
        // One row per output channel, one column per link channel. With six channels, output 1 is
        // FrontRight, which Vorbis order keeps in channel 2.
        const float* gains = placement_.data() + static_cast<size_t>(c) * static_cast<size_t>(linkChannels);
        const int taken = static_cast<int>(std::count_if(gains, gains + linkChannels, [](float g) { return g != 0.0f; }));
        const float* whole = std::find(gains, gains + linkChannels, 1.0f);
        // Only a row whose single non-zero gain is exactly 1 can be copied; other rows are mixed
        // below, and a row of zeros stays silent.
        if (taken == 1 && whole != gains + linkChannels) {
            // The link's channel for this speaker, as decoded.
            std::memcpy(out, pcm[whole - gains], static_cast<size_t>(frames) * sizeof(float));
            continue;
        }
        std::fill(out, out + frames, 0.0f);
        for (int k = 0; k < linkChannels; ++k) {
            if (gains[k] == 0.0f) continue;
            for (int i = 0; i < frames; ++i) out[i] += gains[k] * pcm[k][i];
        }
    }
}

int64_t OggLoader::tell() {
    if (!finishOpen()) return 0;
    return ov_pcm_tell(&decoder_);
}

int64_t OggLoader::seek(int64_t frame) {
    if (!finishOpen()) return 0;
    if (ov_pcm_seek(&decoder_, frame) == 0) return frame;
    if (frame == 0 && file_ != nullptr) {
        if (file_->mode() & kSeekableMode) {
            file_->seek(0);
        } else {
            IFile* fresh = FileSystem::instance().open(file_->name(), kReopenFlags);
            if (fresh != nullptr) {
                // The decoder still reads from the old file, so it has to be released before that
                // file is replaced.
                clear();
                replaceFile(fresh, true);
                if (!reopenSameFormat(file_, channels_, rate_)) return 0;
            }
        }
    }
    // After a failed seek the caller gets the position where the decoder really stands.
    return tell();
}

// Moves forward by decoding and discarding up to 1024 frames at a time, for sources that cannot
// seek; the end of the stream stops it early.
void OggLoader::skipFrames(int64_t frames) {
    std::vector<float> scratch(static_cast<size_t>(channels_) * 1024);
    std::vector<void*> planes(static_cast<size_t>(channels_));
    for (int c = 0; c < channels_; ++c) planes[c] = scratch.data() + static_cast<size_t>(c) * 1024;
    while (frames > 0) {
        const int got = readPlanar(planes.data(), static_cast<int>(std::min<int64_t>(frames, 1024)));
        if (got <= 0) break;
        frames -= got;
    }
}

// The copy gets its own file and decoder. It returns null only when the file cannot be cloned; if
// the copy does not open with the same format, a closed loader is returned.
SoundLoader* OggLoader::clone() {
    auto* loader = new OggLoader();
    if (state_ == kClosed || file_ == nullptr) return loader;
    IFile* copy = file_->clone();
    if (copy == nullptr) {
        delete loader;
        return nullptr;
    }
    // The headers are at the start of the file, so a seekable copy is rewound before it is tested.
    if (copy->mode() & kSeekableMode) copy->seek(0);
    loader->replaceFile(copy, true);
    if (!loader->reopenSameFormat(copy, channels_, rate_)) return loader;
    // Only an open decoder has a position to carry over. The copy seeks there, or decodes its way
    // forward when seeking fails.
    if (state_ == kOpen && loader->finishOpen()) {
        const int64_t frame = ov_pcm_tell(&decoder_);
        if (frame > 0 && ov_pcm_seek(&loader->decoder_, frame) != 0) loader->skipFrames(frame);
    }
    return loader;
}

}  // namespace Tolm
