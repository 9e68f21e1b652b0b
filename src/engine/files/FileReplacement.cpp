#include "engine/files/FileReplacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Mutex.h"
#include "engine/files/PathLookup.h"

namespace Tolm {

namespace {

bool writeAll(int handle, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(handle, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return false;
        if (put == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return true;
}

int (*folderSyncFault)(const std::string&) = nullptr;

// Some file systems (certain network, FUSE and cloud-backed mounts) keep no folder of their own
// to sync and answer a folder's fsync so: a rename there is as lasting as they make it.
bool syncsNoFolders(int cause) { return cause == EINVAL || cause == ENOTSUP || cause == EOPNOTSUPP; }

std::atomic<bool> toldOfUnsyncedFolders{false};

// Syncs the folder that holds the path; false, with errno telling why, when it cannot. A file
// system that does not sync folders is no failure; the log says once that it is met.
bool syncFolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) return false;
    const int fault = folderSyncFault != nullptr ? folderSyncFault(folder) : 0;
    if (fault != 0) errno = fault;
    const bool synced = fault == 0 && ::fsync(handle) == 0;
    const int cause = errno;
    ::close(handle);
    if (!synced && syncsNoFolders(cause)) {
        if (!toldOfUnsyncedFolders.exchange(true))
            logWarning(engineLog, "The file system of %s does not sync folders: saves may not outlast a power cut\n",
                       folder.c_str());
        return true;
    }
    errno = cause;
    return synced;
}

// False with errno telling why, after logging the failure.
bool saveFailed(const std::string& path, int cause) {
    logError(engineLog, "Could not save %s\n", path.c_str());
    errno = cause;
    return false;
}

// A device or a pipe takes the bytes as they come: there is no old content to keep, and a
// file renamed over it would take its place (as root, replace /dev/null itself).
bool writeInPlace(const std::string& real, const std::string& bytes, bool* opened, const std::string& path) {
    const int handle = ::open(real.c_str(), O_WRONLY | O_CLOEXEC);
    if (opened != nullptr) *opened = handle >= 0;
    if (handle < 0) return false;
    bool ok = writeAll(handle, bytes);
    int cause = errno;
    if (::close(handle) != 0 && ok) {
        ok = false;
        cause = errno;
    }
    return ok || saveFailed(path, cause);
}

void (*beforeReplace)(const std::string&) = nullptr;

// The temporary files this process is writing right now. The mutex is held while a temporary
// file is made and named here, and while leftovers are looked for, so a save in progress is
// never taken for one that was killed. Never destroyed: a save may run during the exit.
struct LiveTemporaries {
    Mutex mutex;
    std::set<std::string> paths;
};
LiveTemporaries& live() {
    static auto* const temporaries = new LiveTemporaries();
    return *temporaries;
}

// mkstemp's six characters, letters and digits.
constexpr size_t kTemporarySuffix = 6;

// The folder (ending in "/") and the name of the file as it is on disk.
std::pair<std::string, std::string> folderAndName(const std::string& path) {
    const std::string real = resolvePath(path);
    const size_t slash = real.rfind('/');
    if (slash == std::string::npos) return {"./", real};
    return {real.substr(0, slash + 1), real.substr(slash + 1)};
}

// "." + name + "." + six letters or digits: what a replacement names its temporary file.
bool isTemporaryOf(const std::string& entry, const std::string& name) {
    const std::string head = "." + name + ".";
    if (entry.size() != head.size() + kTemporarySuffix || entry.compare(0, head.size(), head) != 0) return false;
    return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(head.size()), entry.end(),
                       [](unsigned char c) { return std::isalnum(c) != 0; });
}

}  // namespace

void setBeforeReplaceHook(void (*hook)(const std::string& temporary)) { beforeReplace = hook; }

void setFolderSyncFault(int (*fault)(const std::string& folder)) {
    folderSyncFault = fault;
    toldOfUnsyncedFolders = false;
}

bool isDeviceOrPipe(const std::string& path) {
    struct stat info;
    return ::stat(resolvePath(path).c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

void removeLeftoverTemporaries(const std::string& path) {
    const auto [folder, name] = folderAndName(path);
    MutexLock lock(live().mutex);
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return;
    std::vector<std::string> leftovers;
    while (const dirent* entry = ::readdir(listing))
        if (isTemporaryOf(entry->d_name, name) && live().paths.count(folder + entry->d_name) == 0)
            leftovers.push_back(folder + entry->d_name);
    ::closedir(listing);
    for (const std::string& leftover : leftovers) {
        struct stat info;
        if (::lstat(leftover.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        if (::unlink(leftover.c_str()) == 0)
            logWarning(engineLog, "Removed %s, left by a save that did not finish\n", leftover.c_str());
        else
            logError(engineLog, "Could not remove %s\n", leftover.c_str());
    }
}

FileReplacement::FileReplacement(const std::string& path) {
    const auto [folder, name] = folderAndName(path);
    target_ = folder + name;
    struct stat old;
    const bool exists = ::stat(target_.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode) && !S_ISDIR(old.st_mode)) {
        inPlace_ = true;
        writePath_ = target_;
        return;
    }
    writePath_ = folder + "." + name + ".XXXXXX";
    MutexLock made(live().mutex);
    handle_ = ::mkstemp(writePath_.data());
    if (handle_ < 0) {
        writePath_.clear();
        return;
    }
    live().paths.insert(writePath_);
    made.unlock();
    ::fchmod(handle_, exists && S_ISREG(old.st_mode) ? (old.st_mode & 07777) : 0644);
}

FileReplacement::~FileReplacement() {
    if (inPlace_ || writePath_.empty()) return;
    const int cause = errno;
    if (handle_ >= 0) ::close(handle_);
    if (!placed_) ::unlink(writePath_.c_str());
    {
        MutexLock done(live().mutex);
        live().paths.erase(writePath_);
    }
    errno = cause;
}

bool FileReplacement::commit() {
    if (inPlace_) {
        placed_ = true;
        return true;
    }
    if (handle_ < 0) {
        errno = EBADF;
        return false;
    }
    // The sync is what reports a write the disk could not take after all; without it such a
    // failure goes unseen, and a crash soon after the rename can leave an empty file.
    bool ok = ::fsync(handle_) == 0;
    int cause = errno;
    if (::close(handle_) != 0 && ok) {
        ok = false;
        cause = errno;
    }
    handle_ = -1;
    if (ok && beforeReplace != nullptr) beforeReplace(writePath_);
    if (ok && ::rename(writePath_.c_str(), target_.c_str()) != 0) {
        ok = false;
        cause = errno;
    }
    placed_ = ok;
    // The rename is an entry of the folder: until the folder reaches the disk a power cut can
    // bring the old file back, so the folder is synced before the file counts as written.
    if (ok && !syncFolderOf(target_)) {
        ok = false;
        cause = errno;
    }
    errno = cause;
    return ok;
}

bool replaceFileContent(const std::string& path, const std::string& bytes, bool* opened, bool* placed) {
    if (isDeviceOrPipe(path)) {
        const bool written = writeInPlace(resolvePath(path), bytes, opened, path);
        if (placed != nullptr) *placed = written;
        return written;
    }
    FileReplacement target(path);
    if (opened != nullptr) *opened = target.opened();
    if (placed != nullptr) *placed = false;
    if (!target.opened()) return false;
    const bool written = writeAll(target.handle(), bytes) && target.commit();
    if (placed != nullptr) *placed = target.placed();
    return written || saveFailed(path, errno);
}

}  // namespace Tolm
