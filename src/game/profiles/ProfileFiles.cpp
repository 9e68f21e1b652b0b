#include "game/profiles/ProfileFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "app/Program.h"
#include "engine/files/LineFiles.h"
#include "engine/strings/WideNarrow.h"

namespace {

ProfileFileFaults faults;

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
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return errno == ENOENT || errno == ENOTDIR ? FileRead::Missing : FileRead::Unreadable;
    if (!S_ISREG(info.st_mode) || (faults.unreadable && faults.unreadable(path))) return FileRead::Unreadable;
    const int handle = ::open(path.c_str(), O_RDONLY);
    if (handle < 0) return FileRead::Unreadable;
    ::close(handle);
    Tolm::readLines(lines, path);
    return FileRead::Read;
}

bool writeTextFile(const std::string& path, const std::vector<Tolm::WString>& lines) {
    if (faults.unwritable && faults.unwritable(path)) {
        std::printf("Could not open %s\n", path.c_str());
        std::fflush(stdout);
        return false;
    }
    return Tolm::writeLines(path, lines, false);
}

void setProfileFileFaults(ProfileFileFaults newFaults) { faults = std::move(newFaults); }
