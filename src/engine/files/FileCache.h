#pragma once
// The block cache shared by every cached file: a fixed set of blocks, each holding one
// aligned slice of one file, reused least-recently-used first. One mutex guards the whole
// of a read, block loads included, so cached reads are serialised.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Mutex.h"
#include "engine/files/IFile.h"

namespace Tolm {

class FileCache {
public:
    // All block buffers are allocated here, once.
    FileCache(int blockCount, int32_t blockSize);
    FileCache(const FileCache&) = delete;
    FileCache& operator=(const FileCache&) = delete;

    // Copies up to count bytes of file from position into buffer, loading blocks as needed
    // (the file is sought and read for that). Returns the bytes copied; fewer at the end of
    // the file or when the file cannot be read. The file pointer is the block's identity.
    int64_t read(IFile* file, int64_t position, int64_t count, void* buffer);

    // Frees every block of file and makes them the first to be reused; called before the
    // file is closed, so a later file at the same address never sees its blocks.
    void forget(const IFile* file);

    int32_t blockSize() const { return blockSize_; }
    // Bytes read from disk into blocks, and bytes delivered to callers.
    uint64_t diskBytes() const;
    uint64_t deliveredBytes() const;

private:
    struct Slot {
        const IFile* file = nullptr;
        std::unique_ptr<uint8_t[]> data;
        int64_t offset = 0;
        int32_t valid = 0;
        uint32_t lastUse = 0;
    };

    mutable Mutex mutex_;
    int32_t blockSize_;
    uint32_t useCounter_ = 0;
    uint64_t diskBytes_ = 0;
    uint64_t deliveredBytes_ = 0;
    std::vector<Slot> slots_;
};

}  // namespace Tolm
