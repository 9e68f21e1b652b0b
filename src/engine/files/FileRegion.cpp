/*
 * Presents a byte range of another file as a file of its own. It keeps its own position and turns
 * it into a parent position for each seek and read.
 */
#include "engine/files/FileRegion.h"

#include <algorithm>
#include <cstdio>

namespace Tolm {

FileRegion::FileRegion(IFile* parent, int64_t offset, int64_t length, bool ownsParent)
    : parent_(parent), offset_(offset), length_(std::max<int64_t>(length, 0)), ownsParent_(ownsParent) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "@%d+%d", static_cast<int32_t>(static_cast<uint32_t>(offset)),
                  static_cast<int32_t>(static_cast<uint32_t>(length)));
    // The name shows the length as it was passed, so a negative one appears there although length_
    // is 0.
    name_ = std::string(parent_->name()) + suffix;
    seek(0);
}

FileRegion::~FileRegion() {
    if (ownsParent_) delete parent_;
}

void FileRegion::seek(int64_t position) {
    position_ = std::clamp<int64_t>(position, 0, length_);
    parent_->seek(offset_ + position_);
}

int64_t FileRegion::read(void* buffer, int32_t count) {
    if (count <= 0) return 0;
    // At position 90 of a 100-byte region, a request for 50 becomes 10.
    const int64_t wanted = std::min<int64_t>(count, length_ - position_);
    if (wanted <= 0) return 0;
    parent_->seek(offset_ + position_);
    const int64_t got = std::max<int64_t>(parent_->read(buffer, static_cast<int32_t>(wanted)), 0);
    position_ += got;
    return got;
}

IFile* FileRegion::clone() const { return new FileRegion(parent_, offset_, length_, false); }

}  // namespace Tolm
