/*
 * Packs and unpacks a zlib stream on the fly through one 16 KiB transfer buffer, which holds
 * compressed bytes in both directions. create() picks the direction from the inner file's mode and
 * hands out an object only once header and zlib state are ready. A reader pulls inner bytes
 * through inflateInto() and checks the result against the declared size; a writer deflates into
 * the buffer, flushOutput() empties it, and finish() ends the stream and stores the size. The
 * inner file must outlive this object, whose destructor may still write to it.
 */
#include "engine/files/CompressedFile.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace Tolm {

namespace {

constexpr int32_t kTransferSize = 16384;
constexpr char kMagic[4] = {'C', 'o', 'o', 'C'};
// Deflate cannot shrink data by more than 1032:1 (258 bytes per 2-bit code at best).
constexpr uint64_t kMaxRatio = 1032;

uint32_t readU32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void putU32(uint8_t* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

// started is set once zlib's init succeeds. The destructor and finish() test it, so an object that
// create() gives up on halfway never passes an uninitialised state to zlib.
struct CompressedFile::Stream {
    z_stream z{};
    bool started = false;
};

CompressedFile::CompressedFile(IFile* inner)
    : inner_(inner), mode_(inner->mode()), stream_(new Stream), transfer_(new uint8_t[kTransferSize]) {}

CompressedFile* CompressedFile::create(IFile* inner, int level) {
    if (inner == nullptr) return nullptr;
    if (level < 0 || level > 9) level = 5;
    std::unique_ptr<CompressedFile> file(new CompressedFile(inner));
    const bool ok = (file->mode_ & kFileWrite) ? file->startWriting(level) : file->startReading();
    return ok ? file.release() : nullptr;
}

bool CompressedFile::startReading() {
    uint8_t header[kHeaderSize];
    inner_->seek(0);
    if (inner_->read(header, kHeaderSize) != kHeaderSize || std::memcmp(header, kMagic, 4) != 0) return false;
    const int64_t innerSize = inner_->size();
    int64_t streamBytes = innerSize - kHeaderSize;
    size_ = readU32(header + 4);
    // The last four bytes hold the size here, so they are not counted as stream. Reading them
    // moves the inner file, hence the seek back to the first stream byte.
    if (size_ == 0) {
        uint8_t trailer[4];
        inner_->seek(innerSize - 4);
        if (innerSize < kHeaderSize + 4 || inner_->read(trailer, 4) != 4) return false;
        size_ = readU32(trailer);
        streamBytes -= 4;
        inner_->seek(kHeaderSize);
    }
    // A stream of 100 bytes can yield at most 103200, so a declared size of 103201 is refused
    // before anything is inflated.
    if (size_ > 0 && static_cast<uint64_t>(std::max<int64_t>(streamBytes, 0)) * kMaxRatio < size_) return false;
    if (inflateInit(&stream_->z) != Z_OK) return false;
    stream_->started = true;
    return true;
}

bool CompressedFile::startWriting(int level) {
    writing_ = true;
    uint8_t header[kHeaderSize] = {};
    if (inner_->write(kMagic, 4) != 4) return false;
    // Remembered so that finish() can come back and fill in the size; until then the field holds
    // zero, which already means "in the trailer".
    sizeFieldAt_ = inner_->tell();
    if (inner_->write(header + 4, 12) != 12) return false;
    if (deflateInit(&stream_->z, level) != Z_OK) return false;
    stream_->started = true;
    stream_->z.next_out = transfer_.get();
    stream_->z.avail_out = kTransferSize;
    return true;
}

CompressedFile::~CompressedFile() {
    (void)finish();
    if (stream_->started) {
        if (writing_)
            deflateEnd(&stream_->z);
        else
            inflateEnd(&stream_->z);
    }
}

int64_t CompressedFile::read(void* buffer, int32_t count) {
    if (!(mode_ & kFileRead) || writing_ || count <= 0 || ended_ || failed_) return 0;
    // position_ never passes size_, so the subtraction cannot wrap. With 100 bytes left, a request
    // for 4096 becomes 100.
    const uint32_t wanted = std::min(static_cast<uint32_t>(count), size_ - position_);
    const uint32_t produced = wanted == 0 ? 0 : inflateInto(buffer, wanted);
    // A stream that ends before the declared size is a failure too, though the bytes it did yield
    // are still returned.
    if (uint64_t(position_) + produced > size_ || (ended_ && position_ + produced != size_)) failed_ = true;
    position_ += produced;
    // Once the declared size is delivered, run the stream to its end so that a bad
    // checksum or surplus data shows in failed() without one more read.
    uint8_t surplus;
    if (position_ == size_ && !ended_ && !failed_ && inflateInto(&surplus, 1) != 0) failed_ = true;
    return produced;
}

// Input left in transfer_ stays in the zlib state for the next call, so the inner file is read
// only when that runs out. A trailer may be read along with the stream, but inflating stops at the
// stream's end and never decodes it.
uint32_t CompressedFile::inflateInto(void* buffer, uint32_t count) {
    z_stream& z = stream_->z;
    z.next_out = static_cast<Bytef*>(buffer);
    z.avail_out = count;
    while (z.avail_out > 0) {
        if (z.avail_in == 0) {
            const int64_t got = inner_->read(transfer_.get(), kTransferSize);
            if (got <= 0) {
                failed_ = true;  // the inner file ended inside the stream
                break;
            }
            z.next_in = transfer_.get();
            z.avail_in = static_cast<uInt>(got);
        }
        const int result = inflate(&z, Z_SYNC_FLUSH);
        if (result == Z_STREAM_END) {
            ended_ = true;
            break;
        }
        if (result != Z_OK) {
            failed_ = true;
            break;
        }
    }
    return count - z.avail_out;
}

// Hands the filled part of the buffer to the inner file and makes the whole buffer free again,
// even after a failed write.
bool CompressedFile::flushOutput(int32_t bytes) {
    if (bytes > 0 && inner_->write(transfer_.get(), bytes) != bytes) failed_ = true;
    stream_->z.next_out = transfer_.get();
    stream_->z.avail_out = kTransferSize;
    return !failed_;
}

int64_t CompressedFile::write(const void* buffer, int32_t count) {
    if (!(mode_ & kFileWrite) || !writing_ || finished_ || failed_ || count <= 0) return 0;
    z_stream& z = stream_->z;
    z.next_in = static_cast<Bytef*>(const_cast<void*>(buffer));
    z.avail_in = static_cast<uInt>(count);
    // Emptying the buffer as soon as it is full gives each deflate call room to work, including
    // the first one in finish(). Output that does not fill the buffer waits there for a later
    // call.
    while (z.avail_in > 0) {
        if (deflate(&z, Z_NO_FLUSH) != Z_OK) {
            failed_ = true;
            break;
        }
        if (z.avail_out == 0 && !flushOutput(kTransferSize)) break;
    }
    // zlib must not keep pointing into the caller's memory after the return.
    z.next_in = nullptr;
    z.avail_in = 0;
    if (failed_) return 0;
    position_ += static_cast<uint32_t>(count);
    size_ += static_cast<uint32_t>(count);
    return count;
}

bool CompressedFile::finish() {
    if (!writing_ || finished_ || !stream_->started) return !failed_;
    // Set before the work, so a second call, such as the destructor's, only reports the outcome
    // and writes no second ending.
    finished_ = true;
    z_stream& z = stream_->z;
    int result = Z_OK;
    // Z_OK means that deflate still holds output for which the buffer had no room, so it is
    // flushed and called again until Z_STREAM_END.
    while (!failed_ && result == Z_OK) {
        result = deflate(&z, Z_FINISH);
        if (result != Z_OK && result != Z_STREAM_END) failed_ = true;
        if (!flushOutput(kTransferSize - static_cast<int32_t>(z.avail_out))) break;
    }
    if (failed_) return false;
    uint8_t size[4];
    putU32(size, size_);
    // A header size of 0 means "in the trailer", so empty content always gets the trailer.
    if ((inner_->mode() & kFileDisk) && size_ != 0) {
        // Going back to the end leaves the inner file placed after the stream rather than inside
        // its header.
        const int64_t end = inner_->tell();
        inner_->seek(sizeFieldAt_);
        if (inner_->write(size, 4) != 4) failed_ = true;
        inner_->seek(end);
    } else if (inner_->write(size, 4) != 4) {
        failed_ = true;
    }
    return !failed_;
}

}  // namespace Tolm
