// Preloaded into a tool run to stand for a disk whose write-back fails late: every sync
// reports an input/output error, as one does when the data could not reach the disk.
#include <cerrno>

extern "C" int fsync(int) {
    errno = EIO;
    return -1;
}

extern "C" int fdatasync(int) {
    errno = EIO;
    return -1;
}
