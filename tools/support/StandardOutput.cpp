/*
 * Ends a tool's run by flushing its output and checking ferror too, since a successful flush can
 * follow an earlier failed write.
 */
#include "StandardOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

int finishStandardOutput(const char* tool, int status, std::FILE* output) {
    if (std::fflush(output) == 0 && std::ferror(output) == 0) return status;
    std::fprintf(stderr, "%s: cannot write to standard output (%s)\n", tool, std::strerror(errno));
    return 1;
}
