#pragma once
// A window of another file: offset and length in the parent. Every read first puts the
// parent at offset + position, so several regions (and other users) may share one parent.
// Positions are clamped to [0, length]; writes are refused (-1). The name is the parent's
// followed by "@offset+length" (low 32 bits of each, as signed decimals).
#include <string>

#include "engine/files/IFile.h"

namespace Tolm {

class FileRegion final : public IFile {
public:
    // A region that owns its parent deletes it when destroyed.
    FileRegion(IFile* parent, int64_t offset, int64_t length, bool ownsParent);
    ~FileRegion() override;

    uint32_t mode() const override { return parent_->mode(); }
    const char* name() const override { return name_.c_str(); }
    // Advances by what the parent actually delivered.
    int64_t read(void* buffer, int32_t count) override;
    int64_t write(const void*, int32_t) override { return -1; }
    int64_t tell() const override { return position_; }
    void seek(int64_t position) override;
    int64_t size() const override { return length_; }
    int32_t modifiedTime() const override { return 0; }
    // A region on the same parent, offset and length, at position 0, not owning the parent.
    IFile* clone() const override;

private:
    IFile* parent_;
    int64_t offset_;
    int64_t length_;
    int64_t position_ = 0;
    bool ownsParent_;
    std::string name_;
};

}  // namespace Tolm
