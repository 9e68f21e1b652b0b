/*
 * Finds or creates the per-user save folder and probes whether files open. The path is built up in
 * one string, each level made before the next is appended, and the first failure ends the call
 * with false.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/Program.h"
#include "engine/files/FileSystem.h"
#include "engine/files/IFile.h"
#include "engine/strings/WideNarrow.h"

namespace Tolm {

namespace {

bool makeFolder(const std::string& path) {
    // EEXIST is also reported for a plain file of that name, so stat must confirm a folder; it
    // follows links, so a link to a folder passes.
    if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) {
        struct stat info;
        return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    return false;
}

// Makes every missing folder of an absolute path.
bool makeFolders(const std::string& path) {
    // The search starts at 1 to skip the root slash: "/a/b/c" makes "/a", then "/a/b", and the
    // last call makes the whole path.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        if (!makeFolder(path.substr(0, slash))) return false;
    return makeFolder(path);
}

}  // namespace

bool savedGamesFolder(WString& out) {
    std::string folder;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // A relative data home is to be ignored, as if it were not set.
    if (dataHome != nullptr && dataHome[0] == '/') {
        folder = dataHome;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/') return false;
        folder = std::string(home) + "/.local/share";
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (!makeFolders(folder)) return false;
    folder += "/Brackwell";
    if (!makeFolder(folder)) return false;
    folder += "/Korvane Vintaro";
    if (!makeFolder(folder)) return false;
    out = widen(folder);
    return true;
}

bool fileExists(const char* path) {
    if (path == nullptr) return false;
    std::unique_ptr<IFile> file(FileSystem::instance().open(path, 2));
    return file != nullptr;
}

}  // namespace Tolm
