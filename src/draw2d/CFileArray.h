#pragma once
// Several files packed back to back in one container, read one at a time through the file
// interface. Container layout, little-endian: count (1 byte, at most 10), ten int32 sizes (the
// first count used), then the files in order from byte 41.
#include <cstdint>

#include "engine/files/IFile.h"

namespace Tolm {

class CFileArray final : public IFile {
public:
    static constexpr int kMaxFiles = 10;
    static constexpr int kHeaderSize = 41;

    // Opens the container. A container whose count or sizes do not fit the file is not
    // opened: mode() is 0 and every read gives nothing.
    explicit CFileArray(const char* path);
    ~CFileArray() override;

    // Makes sub-file i current; false (nothing current) unless 0 <= i < count.
    bool select(int i);
    int count() const { return count_; }

    uint32_t mode() const override;
    const char* name() const override;
    int64_t read(void* buffer, int32_t count) override;
    int64_t write(const void*, int32_t) override { return 0; }
    int64_t tell() const override;
    void seek(int64_t position) override;
    int64_t size() const override;
    int32_t modifiedTime() const override { return 0; }
    IFile* clone() const override { return nullptr; }

private:
    IFile* inner_ = nullptr;
    int current_ = -1;
    int64_t base_ = 0;
    int count_ = 0;
    int64_t sizes_[kMaxFiles] = {};
};

}  // namespace Tolm
