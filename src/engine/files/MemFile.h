#pragma once
// A file over a block of memory that its creator keeps alive (an archive entry, a loader's
// buffer). Reads and writes are clamped to the block; writes need the write bit in the mode
// given at construction and are refused (0) without it.
#include <string>

#include "engine/files/IFile.h"

namespace Tolm {

class MemFile final : public IFile {
public:
    // A negative size is taken as 0.
    MemFile(void* data, int32_t size, uint32_t mode, std::string name);

    uint32_t mode() const override { return mode_; }
    const char* name() const override { return name_.c_str(); }
    int64_t read(void* buffer, int32_t count) override;
    int64_t write(const void* buffer, int32_t count) override;
    int64_t tell() const override { return position_; }
    // Any position is kept; reads and writes at or past the end move nothing.
    void seek(int64_t position) override { position_ = position; }
    int64_t size() const override { return size_; }
    int32_t modifiedTime() const override { return 0; }
    // The same block, mode and name, at position 0.
    IFile* clone() const override;

private:
    int32_t available(int32_t count) const;

    uint8_t* data_;
    int32_t size_;
    int64_t position_ = 0;
    uint32_t mode_;
    std::string name_;
};

}  // namespace Tolm
