// Preloaded into a tool run to see the order in which its output reaches the disk: every
// sync and rename is done as asked and written, as a line, to the file TOLM_SYNC_LOG names:
// "sync file PATH", "sync folder PATH" or "rename FROM TO".
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void logLine(const std::string& line) {
    const char* path = std::getenv("TOLM_SYNC_LOG");
    if (path == nullptr) return;
    const int cause = errno;
    if (FILE* log = std::fopen(path, "a")) {
        std::fprintf(log, "%s\n", line.c_str());
        std::fclose(log);
    }
    errno = cause;
}

std::string pathOf(int fd) {
    char target[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    return length < 0 ? "?" : std::string(target, static_cast<size_t>(length));
}

template <typename Function>
Function real(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

int logSync(int fd, const char* name) {
    struct stat status {};
    const bool folder = ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
    logLine(std::string("sync ") + (folder ? "folder " : "file ") + pathOf(fd));
    return real<int (*)(int)>(name)(fd);
}

}  // namespace

extern "C" int fsync(int fd) { return logSync(fd, "fsync"); }

extern "C" int fdatasync(int fd) { return logSync(fd, "fdatasync"); }

extern "C" int rename(const char* from, const char* to) {
    const int result = real<int (*)(const char*, const char*)>("rename")(from, to);
    if (result == 0) logLine(std::string("rename ") + from + " " + to);
    return result;
}
