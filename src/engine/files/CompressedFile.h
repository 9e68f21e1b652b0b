#pragma once
// A file whose content is one zlib stream behind the 16-byte "CooC" header:
//   0  "CooC"
//   4  uncompressed size, u32 little-endian; 0: the size is the file's last four bytes
//   8  8 reserved bytes, zero
//   16 the zlib stream (RFC 1950)
// The compressed file reads or writes through another file that it does not own: a reader
// over an inner file without the write bit, a writer over one with it. Positions only move
// forward; seek does nothing.
#include <memory>

#include "engine/files/IFile.h"

namespace Tolm {

class CompressedFile final : public IFile {
public:
    static constexpr int32_t kHeaderSize = 16;

    // A reader or writer over inner, or null: for a null inner, and for a reader whose
    // header is short, lacks the magic, or declares more bytes than its stream could hold.
    // A level outside 0..9 becomes 5 (used only when writing).
    static CompressedFile* create(IFile* inner, int level);
    // A writer that was not finished is finished here.
    ~CompressedFile() override;

    // Writer: ends the stream and stores the size (in the header when the inner file is a
    // disk file, else as the trailer). Returns false when any write to the inner file failed.
    // Reader: does nothing. Safe to call twice.
    [[nodiscard]] bool finish();
    // Reader: the stream is broken, ends early, or holds another size than its header says.
    // Writer: a write to the inner file failed. Reads and writes after a failure move nothing.
    bool failed() const { return failed_; }

    uint32_t mode() const override { return mode_; }
    const char* name() const override { return inner_->name(); }
    // Reader only; never past size(), a short count on a broken stream.
    int64_t read(void* buffer, int32_t count) override;
    // Writer only; returns count, or 0 once a write to the inner file failed.
    int64_t write(const void* buffer, int32_t count) override;
    int64_t tell() const override { return position_; }
    void seek(int64_t) override {}
    int64_t size() const override { return size_; }
    int32_t modifiedTime() const override { return inner_->modifiedTime(); }
    IFile* clone() const override { return nullptr; }

private:
    struct Stream;
    CompressedFile(IFile* inner);
    bool startReading();
    bool startWriting(int level);
    bool flushOutput(int32_t bytes);
    // Inflates up to count bytes; sets ended_ at the stream's end, failed_ on an error.
    uint32_t inflateInto(void* buffer, uint32_t count);

    IFile* inner_;
    uint32_t mode_;
    std::unique_ptr<Stream> stream_;
    std::unique_ptr<uint8_t[]> transfer_;
    uint32_t position_ = 0;
    uint32_t size_ = 0;
    int64_t sizeFieldAt_ = 0;
    bool writing_ = false;
    bool finished_ = false;
    bool ended_ = false;
    bool failed_ = false;
};

}  // namespace Tolm
