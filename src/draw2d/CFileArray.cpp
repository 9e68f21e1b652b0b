/*
 * Presents one sub-file of a container at a time as a file of its own. The constructor checks the
 * whole header and drops the container if it does not fit; select then sets the base offset that
 * read, tell and seek are relative to. Until a select succeeds these give nothing. The position is
 * the inner file's own, so there is one position for the container, not one per sub-file.
 */
#include "draw2d/CFileArray.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/files/FileSystem.h"

namespace Tolm {

CFileArray::CFileArray(const char* path) {
    inner_ = path ? FileSystem::instance().open(path, kFileCached | kFileRead | kFileDisk) : nullptr;
    if (!inner_) return;
    uint8_t header[kHeaderSize];
    bool valid = inner_->read(header, kHeaderSize) == kHeaderSize && header[0] <= kMaxFiles;
    int64_t total = kHeaderSize;
    if (valid) {
        count_ = header[0];
        for (int i = 0; i < count_ && valid; ++i) {
            const uint8_t* p = header + 1 + i * 4;
            // Put together from bytes, so the result does not depend on the machine's byte order.
            const int32_t size = static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                                      static_cast<uint32_t>(p[2]) << 16 |
                                                      static_cast<uint32_t>(p[3]) << 24);
            sizes_[i] = size;
            total += size;
            // Checked after each size against the running total. In a 100-byte file, sizes 30 and
            // 40 give 71 and then 111, so the second is refused.
            valid = size >= 0 && total <= inner_->size();
        }
    }
    if (!valid) {
        logError(engineLog, "CFileArray - %s: count or sizes do not fit the file\n", path);
        delete inner_;
        inner_ = nullptr;
        count_ = 0;
    }
}

CFileArray::~CFileArray() { delete inner_; }

bool CFileArray::select(int i) {
    if (!inner_ || i < 0 || i >= count_) {
        current_ = -1;
        base_ = 0;
        return false;
    }
    current_ = i;
    base_ = kHeaderSize;
    // With sizes 30 and 20 before it, sub-file 2 starts at 41 + 50 = 91.
    for (int j = 0; j < i; ++j) base_ += sizes_[j];
    inner_->seek(base_);
    return true;
}

uint32_t CFileArray::mode() const { return inner_ ? uint32_t{kFileRead} : 0u; }

const char* CFileArray::name() const { return inner_ ? inner_->name() : ""; }

int64_t CFileArray::read(void* buffer, int32_t count) {
    if (!inner_ || current_ < 0 || count <= 0) return 0;
    // Bytes left in this sub-file; without the limit a read would run on into the next one.
    const int64_t left = sizes_[current_] + base_ - inner_->tell();
    const int64_t wanted = std::min<int64_t>(count, std::max<int64_t>(left, 0));
    return wanted > 0 ? inner_->read(buffer, static_cast<int32_t>(wanted)) : 0;
}

int64_t CFileArray::tell() const { return inner_ && current_ >= 0 ? inner_->tell() - base_ : 0; }

void CFileArray::seek(int64_t position) {
    if (!inner_ || current_ < 0) return;
    inner_->seek(base_ + std::clamp<int64_t>(position, 0, sizes_[current_]));
}

int64_t CFileArray::size() const { return inner_ && current_ >= 0 ? sizes_[current_] : 0; }

}  // namespace Tolm
