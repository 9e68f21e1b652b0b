#include "game/profiles/ProfileFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "app/Program.h"
#include "engine/core/Log.h"
#include "engine/files/FileReplacement.h"
#include "engine/files/LineFiles.h"
#include "engine/files/PathLookup.h"
#include "engine/strings/WideNarrow.h"

namespace {

ProfileFileFaults faults;

// The whole content of the open file; false when a read fails. The file system's readers take a
// failed read for the end of the file, and what was read up to there, or the defaults for an
// empty read, would then be saved over the file. A file that grows past kMostTextFileBytes while
// it is read counts as failed too.
bool readWhole(int handle, std::string& bytes) {
    char chunk[1 << 16];
    for (;;) {
        const ssize_t got = ::read(handle, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        bytes.append(chunk, static_cast<size_t>(got));
        if (bytes.size() > kMostTextFileBytes) return false;
    }
}

}  // namespace

bool savedFolder(std::string& out) {
    Tolm::WString folder;
    if (!Tolm::savedGamesFolder(folder)) return false;
    out = Tolm::narrow(folder);
    return true;
}

bool profileFolder(std::string& out) {
    if (!savedFolder(out)) return false;
    out += "/profiles";
    ::mkdir(out.c_str(), 0755);
    return true;
}

FileRead readTextFile(const std::string& path, std::vector<Tolm::WString>& lines) {
    Tolm::removeLeftoverTemporaries(path);
    // The file a write of this path would replace (writes find names without regard to case).
    const std::string real = Tolm::resolvePath(path);
    struct stat info;
    if (::stat(real.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? FileRead::Missing : FileRead::Unreadable;
    if (!S_ISREG(info.st_mode) || static_cast<uint64_t>(info.st_size) > kMostTextFileBytes ||
        (faults.unreadable && faults.unreadable(path)))
        return FileRead::Unreadable;
    const int handle = ::open(real.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle < 0) return FileRead::Unreadable;
    std::string bytes;
    const bool whole = readWhole(handle, bytes);
    ::close(handle);
    if (!whole) return FileRead::Unreadable;
    Tolm::readByteLines(lines, bytes, path);
    return FileRead::Read;
}

bool writeTextFile(const std::string& path, const std::vector<Tolm::WString>& lines, bool* placed) {
    if (placed != nullptr) *placed = false;
    // A pipe or a device at the file's name would take the lines in place of a file, and a
    // pipe that nobody reads would hold the game for good: it is no save file, and the
    // readers refuse it too.
    const bool noFile = Tolm::isDeviceOrPipe(path);
    if (noFile) Tolm::logError(Tolm::engineLog, "%s is no file; it is not written\n", path.c_str());
    if (noFile || (faults.unwritable && faults.unwritable(path))) {
        std::printf("Could not open %s\n", path.c_str());
        std::fflush(stdout);
        errno = noFile ? EINVAL : faults.writeError;
        return false;
    }
    return Tolm::writeLines(path, lines, false, placed);
}

void setProfileFileFaults(ProfileFileFaults newFaults) { faults = std::move(newFaults); }
