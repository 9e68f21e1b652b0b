/*
 * Serves reads of many files from a fixed set of memory blocks. read() goes through the request
 * block by block: it looks for a slot holding the position, loads the least recently used one if
 * there is none, and copies what that block can give. The mutex also keeps each seek together with
 * the reads that follow it, since callers may share a file.
 */
#include "engine/files/FileCache.h"

#include <algorithm>
#include <cstring>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"

namespace Tolm {

namespace {
constexpr uint64_t kSlowMicroseconds = 500000;
}

FileCache::FileCache(int blockCount, int32_t blockSize) : blockSize_(blockSize), slots_(blockCount) {
    for (Slot& slot : slots_) slot.data.reset(new uint8_t[blockSize]);
}

int64_t FileCache::read(IFile* file, int64_t position, int64_t count, void* buffer) {
    const uint64_t start = clock();
    MutexLock lock(mutex_);
    const uint64_t locked = clock();
    if (locked - start > kSlowMicroseconds)
        logInfo(engineLog, "Waited %d ms for mutex lock in FileCache\n", static_cast<int>((locked - start) / 1000));

    auto* out = static_cast<uint8_t*>(buffer);
    int64_t copied = 0;
    while (position >= 0 && copied < count && !slots_.empty()) {
        Slot* found = nullptr;
        Slot* victim = &slots_[0];
        // An unused or forgotten slot has lastUse 0, below any stamp given by the first uses, so
        // it is taken before a block in use. Its valid count of 0 keeps it from matching a
        // position.
        for (Slot& slot : slots_) {
            if (slot.file == file && slot.offset <= position && position < slot.offset + slot.valid) {
                found = &slot;
                break;
            }
            if (slot.lastUse < victim->lastUse) victim = &slot;
        }
        if (found == nullptr) {
            found = victim;
            found->file = file;
            // With 4096-byte blocks, position 5000 loads the block at 4096. A request for 4000
            // bytes takes 3192 from it and the other 808 from the block at 8192.
            found->offset = position - position % blockSize_;
            file->seek(found->offset);
            int32_t got = 0;
            // A short read need not be the end of the file, so reading goes on until the block is
            // full or nothing more comes.
            while (got < blockSize_) {
                const int64_t slice = file->read(found->data.get() + got, blockSize_ - got);
                if (slice <= 0) break;
                got += static_cast<int32_t>(slice);
            }
            found->valid = got;
            diskBytes_ += static_cast<uint64_t>(got);
            // The block ends at or before the position, so the file has nothing there; without
            // this the copy length would be zero or negative.
            if (found->offset + found->valid <= position) break;
        }
        const int64_t take = std::min(found->offset + found->valid - position, count - copied);
        std::memcpy(out + copied, found->data.get() + (position - found->offset), static_cast<size_t>(take));
        copied += take;
        position += take;
        deliveredBytes_ += static_cast<uint64_t>(take);
        found->lastUse = ++useCounter_;
    }

    const uint64_t end = clock();
    // Measured from before the lock, so a long wait shows in this message as well.
    if (end - start > kSlowMicroseconds)
        logInfo(engineLog, "FileCache: read took %d ms\n", static_cast<int>((end - start) / 1000));
    return copied;
}

void FileCache::forget(const IFile* file) {
    MutexLock lock(mutex_);
    for (Slot& slot : slots_) {
        if (slot.file == file) {
            slot.file = nullptr;
            slot.valid = 0;
            slot.lastUse = 0;
        }
    }
}

uint64_t FileCache::diskBytes() const {
    MutexLock lock(mutex_);
    return diskBytes_;
}

uint64_t FileCache::deliveredBytes() const {
    MutexLock lock(mutex_);
    return deliveredBytes_;
}

}  // namespace Tolm
