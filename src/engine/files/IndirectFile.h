#pragma once
// A read-only disk file read through the shared block cache. Writes are refused (0).
// Positions stay within [0, size]; the size is taken when the file is opened.
#include <algorithm>

#include "engine/files/IFile.h"

namespace Tolm {

template <class File, class Cache>
class IndirectFile final : public IFile {
public:
    IndirectFile(File&& file, Cache* cache) : file_(std::move(file)), cache_(cache), size_(file_.size()) {}
    ~IndirectFile() override { cache_->forget(&file_); }

    uint32_t mode() const override { return file_.mode(); }
    const char* name() const override { return file_.name(); }

    int64_t read(void* buffer, int32_t count) override {
        if (count <= 0) return 0;
        const int64_t wanted = std::min<int64_t>(count, size_ - position_);
        if (wanted <= 0) return 0;
        const int64_t got = cache_->read(&file_, position_, wanted, buffer);
        position_ += got;
        return got;
    }
    int64_t write(const void*, int32_t) override { return 0; }
    int64_t tell() const override { return position_; }
    void seek(int64_t position) override { position_ = std::clamp<int64_t>(position, 0, size_); }
    int64_t size() const override { return size_; }
    int32_t modifiedTime() const override { return file_.modifiedTime(); }

    // Reopens the same path (its size taken anew) at this file's position.
    IFile* clone() const override {
        const uint32_t flags = file_.mode();
        if (flags == 0) return new IndirectFile(File(), cache_);
        auto* copy = new IndirectFile(File(file_.name(), flags), cache_);
        copy->seek(position_);
        return copy;
    }

private:
    File file_;
    Cache* cache_;
    int64_t position_ = 0;
    int64_t size_;
};

}  // namespace Tolm
