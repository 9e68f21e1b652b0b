/*
 * Turns a path and mode bits into an open file, and a folder into a list of names. openMode
 * translates letters into bits and hands them to open, which opens the path as a RawFile and then
 * moves it into the reader that suits the flags and the size. Files that go through IndirectFile
 * share the block cache held by the single FileSystem instance. listFiles filters and sorts what
 * listDirectory collects.
 */
#include "engine/files/FileSystem.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "engine/files/BufferedFile.h"
#include "engine/files/IndirectFile.h"
#include "engine/files/PathLookup.h"
#include "engine/files/RawFile.h"

namespace Tolm {

// Letters are only or-ed in, so their order and repeats do not matter: "rC" gives 1 | 2 | 0x100 =
// 0x103. A null or empty mode leaves the read bit unset and so gives null.
IFile* IFileSystem::openMode(const std::string& path, const char* mode) {
    uint32_t bits = kFileDisk;
    for (const char* letter = mode; letter != nullptr && *letter != 0; ++letter) {
        switch (*letter) {
            case 'r': bits |= kFileRead; break;
            case 'w': bits |= kFileRead | kFileWrite; break;
            case 'C': bits |= kFileCFlag; break;
            default: return nullptr;
        }
    }
    if (!(bits & kFileRead)) return nullptr;
    return open(path, bits);
}

FileSystem::FileSystem() : cache_(kCacheBlocks, kCacheBlockSize) {}

FileSystem& FileSystem::instance() {
    static FileSystem fileSystem;
    return fileSystem;
}

IFile* FileSystem::open(const std::string& path, uint32_t flags) {
    RawFile raw(path, flags);
    if (raw.mode() == 0) return nullptr;
    // The decision is made on a copy, as raw already took the caller's flags. For a 20000-byte
    // file, flags 2 add the uncached bit and end buffered, while flags 3 pass the 16384 threshold
    // and use the cache; a file of exactly 16384 bytes stays buffered.
    uint32_t choice = flags;
    if (!(choice & (kFileDisk | kFileWrite | kFileCached))) choice |= kFileUncached;
    if (!(choice & (kFileWrite | kFileUncached)) && raw.size() > kCacheThreshold) choice |= kFileCached;
    if (choice & kFileCached) return new IndirectFile<RawFile, FileCache>(std::move(raw), &cache_);
    return new BufferedFile<RawFile, 128>(std::move(raw));
}

bool FileSystem::listDirectory(const std::string& path, std::vector<DirEntry>& entries) {
    const std::string folder = resolvePath(path);
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return false;
    bool ok = true;
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        // It is cleared on each pass because a failed stat below may have set it.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            ok = errno == 0;
            break;
        }
        DirEntry item;
        item.name = entry->d_name;
        if (entry->d_type == DT_DIR) {
            item.isDirectory = true;
        } else if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            // stat follows links, so a link to a folder counts as a folder; a link whose target is
            // gone is listed as a file.
            struct stat info;
            const std::string full = (folder.empty() ? std::string(".") : folder) + "/" + item.name;
            item.isDirectory = ::stat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        }
        entries.push_back(std::move(item));
    }
    ::closedir(dir);
    return ok;
}

void listFiles(std::string folder, std::vector<std::string>* out, std::string pattern, bool includeFiles,
               bool includeDirectories) {
    std::vector<FileSystem::DirEntry> entries;
    (void)FileSystem::instance().listDirectory(folder, entries);
    const std::string suffix = (pattern.empty() || pattern == "*" || pattern == "*.*") ? "" : pattern.substr(1);
    for (const FileSystem::DirEntry& entry : entries) {
        if (entry.name.empty() || entry.name[0] == '.') continue;
        if (entry.isDirectory ? !includeDirectories : !includeFiles) continue;
        // Besides dropping a name that is nothing but the suffix, this keeps the subtraction in
        // the next test from wrapping below zero.
        if (entry.name.size() <= suffix.size()) continue;
        if (entry.name.compare(entry.name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
        out->push_back(folder + entry.name);
    }
    std::sort(out->begin(), out->end());
}

}  // namespace Tolm
