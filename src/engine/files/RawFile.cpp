/*
 * Wraps one system file handle: the constructor resolves the path and opens it, and the transfers,
 * seek and the two fstat queries work on that handle until close. A handle of -1 stands for a
 * closed file, and every method tests for it before calling the system. position_ is a copy of the
 * system's file offset, so each method that moves one moves the other.
 */
#include "engine/files/RawFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "engine/files/PathLookup.h"

namespace Tolm {

RawFile::RawFile(const std::string& path, uint32_t flags) : path_(path), mode_(flags | kFileDisk) {
    int openFlags = 0;
    if (flags & kFileWrite)
        openFlags = (flags & kFileRead) ? O_RDWR | O_CREAT : O_RDWR | O_CREAT | O_TRUNC;
    else if (flags & kFileRead)
        openFlags = O_RDONLY;
    else
        return;
    const std::string real = resolvePath(path);
    // A signal can interrupt open before it finishes; EINTR therefore means try again, not
    // failure.
    do {
        handle_ = ::open(real.c_str(), openFlags | O_CLOEXEC, 0666);
    } while (handle_ < 0 && errno == EINTR);
    if (handle_ >= 0) {
        struct stat info;
        // Opening a directory for reading succeeds on POSIX systems, so directories are turned
        // away here and look like a file that did not open.
        if (::fstat(handle_, &info) != 0 || S_ISDIR(info.st_mode)) {
            ::close(handle_);
            handle_ = -1;
        }
    }
}

// Leaves other with handle -1, so its destructor cannot close the handle that now belongs to this
// object.
RawFile::RawFile(RawFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)),
      position_(std::exchange(other.position_, 0)),
      path_(std::move(other.path_)),
      mode_(std::exchange(other.mode_, 0)) {}

RawFile& RawFile::operator=(RawFile&& other) noexcept {
    if (this != &other) {
        (void)close();
        handle_ = std::exchange(other.handle_, -1);
        position_ = std::exchange(other.position_, 0);
        path_ = std::move(other.path_);
        mode_ = std::exchange(other.mode_, 0);
    }
    return *this;
}

RawFile::~RawFile() { (void)close(); }

bool RawFile::close() {
    if (handle_ < 0) return true;
    // handle_ becomes -1 before the result is known, so a failed close is not repeated on a number
    // the system may have given to another file.
    const int result = ::close(std::exchange(handle_, -1));
    return result == 0 || errno == EINTR;
}

int64_t RawFile::read(void* buffer, int32_t count) {
    if (handle_ < 0 || count <= 0) return 0;
    ssize_t got;
    do {
        got = ::read(handle_, buffer, static_cast<size_t>(count));
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return 0;
    position_ += got;
    return got;
}

int64_t RawFile::readFully(void* buffer, int64_t count) {
    int64_t total = 0;
    auto* bytes = static_cast<char*>(buffer);
    while (total < count) {
        // read takes a 32-bit count, so large requests go in steps of at most 1 GiB: 2.5 GiB takes
        // at least three calls.
        const int64_t chunk = std::min<int64_t>(count - total, 1 << 30);
        const int64_t got = read(bytes + total, static_cast<int32_t>(chunk));
        if (got <= 0) break;
        total += got;
    }
    return total;
}

int64_t RawFile::write(const void* buffer, int32_t count) {
    if (handle_ < 0 || count <= 0) return 0;
    const auto* bytes = static_cast<const char*>(buffer);
    int64_t total = 0;
    while (total < count) {
        const ssize_t put = ::write(handle_, bytes + total, static_cast<size_t>(count - total));
        // An interrupted call wrote nothing and is repeated; a short write only advances total,
        // and the loop sends the rest.
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        total += put;
    }
    position_ += total;
    return total;
}

void RawFile::seek(int64_t position) {
    if (handle_ < 0) return;
    if (::lseek(handle_, position, SEEK_SET) >= 0) position_ = position;
}

int64_t RawFile::size() const {
    struct stat info;
    if (handle_ < 0 || ::fstat(handle_, &info) != 0) return 0;
    return info.st_size;
}

int32_t RawFile::modifiedTime() const {
    struct stat info;
    if (handle_ < 0 || ::fstat(handle_, &info) != 0) return 0;
    return static_cast<int32_t>(info.st_mtime);
}

}  // namespace Tolm
