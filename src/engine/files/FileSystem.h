#pragma once
// The one file system: opens paths relative to the working directory ("\" and "/" both
// separate; the case of a path that does not exist as written is ignored) and lists folders.
//
// open picks the kind of file by the flags: without the disk bit (1), write (4) and the
// cache bit (0x200) a plain buffered file; a read-only file over 16 KB, or any file opened
// with 0x200, reads through the shared 8 MB block cache; everything else is buffered.
// The mode of the file is the flags as passed with bit 0 added.
#include <string>
#include <vector>

#include "engine/files/FileCache.h"
#include "engine/files/IFileSystem.h"

namespace Tolm {

class FileSystem final : public IFileSystem {
public:
    using DirEntry = IFileSystem::DirEntry;

    static constexpr int kCacheBlocks = 32;
    static constexpr int32_t kCacheBlockSize = 256 * 1024;
    static constexpr int64_t kCacheThreshold = 16384;

    // Built on first use, destroyed at a normal process exit.
    static FileSystem& instance();

    // Null when the file cannot be opened (missing, a folder, no read or write bit).
    IFile* open(const std::string& path, uint32_t flags) override;
    // Appends every entry of the folder as the system lists it, "." and ".." included.
    // False when the folder cannot be listed or the listing stopped on an error; entries
    // appended before the error stay.
    bool listDirectory(const std::string& path, std::vector<DirEntry>& entries) override;

    FileCache& cache() { return cache_; }

private:
    FileSystem();

    FileCache cache_;
};

// Appends folder + name (no separator added) for every entry of the folder that does not
// begin with ".", is of a kind asked for, and is longer than the pattern's suffix and ends
// with it. The suffix is empty for "", "*" and "*.*", else the pattern without its first
// character ("*.par" gives ".par"). Then sorts all of out, earlier contents included, by bytes.
void listFiles(std::string folder, std::vector<std::string>* out, std::string pattern, bool includeFiles,
               bool includeDirectories);

}  // namespace Tolm
