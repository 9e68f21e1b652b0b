/*
 * Serves reads and writes from a caller's memory block, copying at the current position and
 * advancing it by the bytes moved. Both transfers ask available how many bytes fit, so neither
 * passes the end of the block.
 */
#include "engine/files/MemFile.h"

#include <algorithm>
#include <cstring>

namespace Tolm {

MemFile::MemFile(void* data, int32_t size, uint32_t mode, std::string name)
    : data_(static_cast<uint8_t*>(data)), size_(std::max(size, 0)), mode_(mode), name_(std::move(name)) {}

int32_t MemFile::available(int32_t count) const {
    if (count <= 0 || position_ < 0 || position_ >= size_) return 0;
    // The minimum is taken in 64 bits because position_ is 64-bit. Size 10, position 8 and count 5
    // give 2.
    return static_cast<int32_t>(std::min<int64_t>(count, size_ - position_));
}

int64_t MemFile::read(void* buffer, int32_t count) {
    const int32_t take = available(count);
    if (take == 0) return 0;
    std::memcpy(buffer, data_ + position_, static_cast<size_t>(take));
    position_ += take;
    return take;
}

int64_t MemFile::write(const void* buffer, int32_t count) {
    if (!(mode_ & kFileWrite)) return 0;
    const int32_t take = available(count);
    if (take == 0) return 0;
    std::memcpy(data_ + position_, buffer, static_cast<size_t>(take));
    position_ += take;
    return take;
}

IFile* MemFile::clone() const { return new MemFile(data_, size_, mode_, name_); }

}  // namespace Tolm
