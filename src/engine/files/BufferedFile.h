#pragma once
// A disk file behind one buffer used for both reading and writing (KiB kilobytes).
// Small reads are served from the buffer; reads of a buffer or more, and reads that take the
// rest of the file, go straight into the caller's memory. The buffer is made on first need,
// so a file read whole in one call never allocates it. Writes collect in the buffer and go
// out when it fills, on a seek, on a read, and on close. size() is what the system reports,
// so bytes still waiting in the buffer are not counted; reads use the size including them.
//
// A write that the system refuses or cuts short makes the file failed for good: failed()
// says so and close() returns false. The waiting bytes are dropped either way.
#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/files/IFile.h"

namespace Tolm {

template <class File, int KiB>
class BufferedFile final : public IFile {
public:
    static constexpr int32_t kBufferSize = KiB * 1024;
    static constexpr int32_t kDirectChunk = 16 * 1024 * 1024;

    // A file without a handle: mode 0, moves no bytes.
    BufferedFile() = default;
    explicit BufferedFile(File&& file) : file_(std::move(file)) {
        size_ = file_.size();
        position_ = file_.tell();
    }
    ~BufferedFile() override { (void)close(); }

    // Flushes and closes the handle; false when any write failed since opening.
    [[nodiscard]] bool close() {
        flush();
        if (!file_.close()) failed_ = true;
        return !failed_;
    }
    bool failed() const { return failed_; }

    uint32_t mode() const override { return file_.mode(); }
    const char* name() const override { return file_.name(); }

    int64_t read(void* buffer, int32_t count) override {
        flush();
        if (count <= 0) return 0;
        int64_t wanted = count;
        if (position_ + wanted > size_) wanted = std::max<int64_t>(size_ - position_, 0);
        auto* out = static_cast<uint8_t*>(buffer);
        int64_t copied = std::min<int64_t>(wanted, readValid_ - readIndex_);
        if (copied > 0) {
            std::memcpy(out, buffer_.get() + readIndex_, static_cast<size_t>(copied));
            readIndex_ += static_cast<int32_t>(copied);
            position_ += copied;
        } else {
            copied = 0;
        }
        int64_t remaining = wanted - copied;
        if (remaining == 0) return copied;
        readIndex_ = 0;
        readValid_ = 0;
        if (remaining < kBufferSize && position_ + remaining < size_) {
            allocateBuffer();
            const int64_t got = file_.read(buffer_.get(), kBufferSize);
            readValid_ = static_cast<int32_t>(std::max<int64_t>(got, 0));
            const int64_t take = std::min<int64_t>(remaining, readValid_);
            std::memcpy(out + copied, buffer_.get(), static_cast<size_t>(take));
            readIndex_ = static_cast<int32_t>(take);
            position_ += take;
            return copied + take;
        }
        while (remaining > 0) {
            const int64_t chunk = std::min<int64_t>(remaining, kDirectChunk);
            const int64_t got = file_.read(out + copied, static_cast<int32_t>(chunk));
            if (got <= 0) break;
            copied += got;
            remaining -= got;
            position_ += got;
        }
        return copied;
    }

    int64_t write(const void* buffer, int32_t count) override {
        if (count <= 0) return 0;
        dropReadBuffer();
        const auto* in = static_cast<const uint8_t*>(buffer);
        if (count > kBufferSize) {
            flush();
            const int64_t put = std::max<int64_t>(file_.write(in, count), 0);
            if (put != count) failed_ = true;
            position_ += put;
            size_ = std::max(size_, position_);
            return put;
        }
        allocateBuffer();
        int32_t done = 0;
        while (done < count) {
            const int32_t slice = std::min(count - done, kBufferSize - pending_);
            std::memcpy(buffer_.get() + pending_, in + done, static_cast<size_t>(slice));
            pending_ += slice;
            done += slice;
            position_ += slice;
            size_ = std::max(size_, position_);
            if (pending_ == kBufferSize) flush();
        }
        return count;
    }

    int64_t tell() const override { return position_; }

    void seek(int64_t position) override {
        // The disk file refuses a position before the start and would stay where it was, while
        // reads counted from the position asked for: such a position is the start.
        position = std::max<int64_t>(position, 0);
        const int64_t bufferStart = position_ - readIndex_;
        if (readValid_ > 0 && position >= bufferStart && position < bufferStart + readValid_) {
            readIndex_ = static_cast<int32_t>(position - bufferStart);
            position_ = position;
            return;
        }
        dropReadBuffer();
        flush();
        position_ = position;
        file_.seek(position);
    }

    int64_t size() const override { return file_.size(); }
    int32_t modifiedTime() const override { return file_.modifiedTime(); }

    // Reopens the same path with the same mode at this file's position. A file open for
    // writing without reading would be truncated by reopening, so its clone has no handle.
    IFile* clone() const override {
        const uint32_t flags = file_.mode();
        if (flags == 0 || ((flags & kFileWrite) && !(flags & kFileRead))) return new BufferedFile();
        const_cast<BufferedFile*>(this)->flush();
        auto* copy = new BufferedFile(File(file_.name(), flags));
        copy->seek(position_);
        return copy;
    }

private:
    // Writes the waiting bytes (dropping them even when the write fails) and puts the
    // handle back at the logical position.
    void flush() {
        if (pending_ == 0) return;
        const int64_t put = file_.write(buffer_.get(), pending_);
        if (put != pending_) failed_ = true;
        pending_ = 0;
        file_.seek(position_);
    }

    void allocateBuffer() {
        if (!buffer_) buffer_.reset(new uint8_t[kBufferSize]);
    }

    void dropReadBuffer() {
        if (readValid_ == 0) return;
        readIndex_ = 0;
        readValid_ = 0;
        file_.seek(position_);
    }

    File file_;
    std::unique_ptr<uint8_t[]> buffer_;
    int32_t readIndex_ = 0;
    int32_t readValid_ = 0;
    int32_t pending_ = 0;
    int64_t position_ = 0;
    int64_t size_ = 0;
    bool failed_ = false;
};

}  // namespace Tolm
