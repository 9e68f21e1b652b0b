#pragma once
// The file-system interface: opening paths and listing folders.
#include <string>
#include <vector>

#include "engine/files/IFile.h"

namespace Tolm {

class IFileSystem {
public:
    // One element of a folder listing: the name without the folder.
    struct DirEntry {
        bool isDirectory = false;
        std::string name;
    };

    virtual ~IFileSystem() = default;

    // A new file owned by the caller, or null when the path cannot be opened.
    virtual IFile* open(const std::string& path, uint32_t flags) = 0;
    // Unused query hook: false.
    virtual bool query(const std::string&) { return false; }
    // Appends the folder's entries; false when it cannot be listed. The base lists nothing.
    virtual bool listDirectory(const std::string&, std::vector<DirEntry>&) { return false; }

    // An fopen-like front end: starting from 1, "r" adds 2, "w" adds 6 (read and write,
    // keeping existing content) and "C" adds 0x100. Any other letter, or a mode without
    // read, gives null; otherwise open(path, bits).
    IFile* openMode(const std::string& path, const char* mode);
};

}  // namespace Tolm
