// Preloaded into a tool run to stand for a file system that answers a folder's sync with an
// error (as certain network, FUSE and cloud-backed mounts do): a folder's fsync fails with the
// errno that TOLM_FOLDER_SYNC_ERRNO holds, as a number, while files are synced as asked.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace {

int folderSyncError(int fd) {
    const char* value = std::getenv("TOLM_FOLDER_SYNC_ERRNO");
    struct stat status {};
    if (value == nullptr || ::fstat(fd, &status) != 0 || !S_ISDIR(status.st_mode)) return 0;
    return std::atoi(value);
}

template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

int syncOrFail(int fd, const char* name) {
    if (const int error = folderSyncError(fd)) {
        errno = error;
        return -1;
    }
    return real<int (*)(int)>(name)(fd);
}

}  // namespace

extern "C" int fsync(int fd) { return syncOrFail(fd, "fsync"); }

extern "C" int fdatasync(int fd) { return syncOrFail(fd, "fdatasync"); }
