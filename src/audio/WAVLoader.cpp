#include "audio/WAVLoader.h"

#include <algorithm>
#include <cstring>

#include "audio/SampleType.h"

namespace Tolm {
namespace {

constexpr int kChunkHeader = 8;
constexpr uint32_t kChunkRead = 256;       // header and body bytes of "fmt " looked at
constexpr uint32_t kPcmFormatSize = 16;    // tag, channels, rate, bytes per second, align, bits
constexpr uint32_t kCompressedFormatSize = 28;  // up to the encoded-sample count at 24
constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagCompressed = 0x166;

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Moves past the rest of a chunk. A chunk that runs past the end of the file ends the header
// (and a file that cannot reach the target is treated the same), so no size can make the
// walk go back or round in circles.
bool skip(IFile* file, int64_t bytes) {
    const int64_t target = file->tell() + bytes;
    if (target > file->size()) return false;
    file->seek(target);
    return file->tell() == target;
}

}  // namespace

int WAVLoader::bitsPerFrame() const {
    if (type_ == kSampleCompressed) return 8;
    return sampleBits(type_) * channels_;
}

bool WAVLoader::open(IFile* file) {
    uint8_t header[12];
    if (file->read(header, 12) != 12) return false;
    if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0) return false;
    bool formatSeen = false;
    uint8_t chunk[kChunkHeader];
    while (file->read(chunk, kChunkHeader) == kChunkHeader) {
        const uint32_t size = le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < kPcmFormatSize) return false;
            formatId_ = le32(chunk);
            formatSize_ = size;
            const uint32_t kept = std::min<uint64_t>(uint64_t{size} + kChunkHeader, kChunkRead) - kChunkHeader;
            std::memset(formatBody_, 0, sizeof formatBody_);
            if (file->read(formatBody_, static_cast<int32_t>(kept)) != kept) return false;
            if (!skip(file, int64_t{size} - kept)) return false;
            formatSeen = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!formatSeen) return false;
            const uint16_t tag = le16(formatBody_);
            const uint16_t bits = le16(formatBody_ + 14);
            if (tag == kTagPcm && bits == 16) {
                type_ = kSampleS16LE;
            } else if (tag == kTagPcm && bits == 8) {
                type_ = kSampleU8;
            } else if (tag == kTagCompressed) {
                if (formatSize_ < kCompressedFormatSize) return false;
                type_ = kSampleCompressed;
                frames_ = le32(formatBody_ + 24);
            } else if (bits == 4) {
                type_ = kSample4BitA;
            } else {
                return false;
            }
            channels_ = le16(formatBody_ + 2);
            const uint32_t rate = le32(formatBody_ + 4);
            if (channels_ == 0 || !playableRate(rate, file)) return false;
            rate_ = static_cast<int>(rate);
            dataStart_ = file->tell();
            // A header that claims more data than the file holds is cut to the file.
            const int64_t available = file->size() - dataStart_;
            dataLength_ = std::max<int64_t>(0, std::min<int64_t>(size, available));
            if (sampleBits(type_) > 0) frames_ = dataLength_ * 8 / bitsPerFrame();
            return true;
        } else if (!skip(file, size)) {
            return false;
        }
    }
    return false;
}

SoundLoader* WAVLoader::clone() {
    if (file_ == nullptr) return nullptr;
    IFile* copy = file_->clone();
    if (copy == nullptr) return nullptr;
    // A clone of a disk file opens the file as it is now, which may have been cut, grown or
    // replaced since this loader opened it: its header is read again. A file that still holds
    // samples of this loader's format is read as it stands (to its own end, from the same
    // frame); any other keeps this loader's format and reads nothing, since its readers size
    // their blocks and voices by that format.
    auto* loader = new WAVLoader();
    copy->seek(0);
    if (!loader->open(copy) || !loader->sameFormat(*this)) {
        loader->type_ = type_;
        loader->channels_ = channels_;
        loader->rate_ = rate_;
        loader->frames_ = 0;
        loader->dataLength_ = 0;
        loader->dataStart_ = dataStart_;
        loader->formatId_ = formatId_;
        loader->formatSize_ = formatSize_;
        std::memcpy(loader->formatBody_, formatBody_, sizeof formatBody_);
    }
    loader->replaceFile(copy, true);
    loader->seek(tell());
    return loader;
}

bool WAVLoader::sameFormat(const WAVLoader& other) const {
    return type_ == other.type_ && channels_ == other.channels_ && rate_ == other.rate_;
}

int64_t WAVLoader::tell() {
    if (file_ == nullptr || bitsPerFrame() <= 0) return 0;
    return (file_->tell() - dataStart_) * 8 / bitsPerFrame();
}

int64_t WAVLoader::seek(int64_t frame) {
    if (file_ == nullptr || bitsPerFrame() <= 0) return 0;
    const int64_t lastFrame = dataLength_ * 8 / bitsPerFrame();
    frame = std::clamp<int64_t>(frame, 0, lastFrame);
    file_->seek(int64_t{bitsPerFrame()} * frame / 8 + dataStart_);
    return tell();
}

int WAVLoader::readInterleaved(void* buffer, int frames) {
    const int frameBits = bitsPerFrame();
    if (file_ == nullptr || frames <= 0 || frameBits <= 0) return 0;
    const int64_t left = dataStart_ + dataLength_ - file_->tell();
    if (left <= 0) return 0;
    int64_t bytes = int64_t{frames} * frameBits / 8;
    bytes = std::min<int64_t>({bytes, left, INT32_MAX});
    const int64_t got = file_->read(buffer, static_cast<int32_t>(bytes));
    if (got <= 0) return 0;
    return static_cast<int>(got * 8 / frameBits);
}

void WAVLoader::format(int* type, int* channels, int* rate, int64_t* frames, int64_t* bytes) {
    *type = type_;
    *channels = channels_;
    *rate = rate_;
    *frames = frames_;
    *bytes = dataLength_;
}

int WAVLoader::formatBlock(void* destination, int capacity) {
    const int n = std::clamp(capacity, 0, kMaxFormatBody);
    std::memcpy(destination, formatBody_, static_cast<size_t>(n));
    return n;
}

}  // namespace Tolm
