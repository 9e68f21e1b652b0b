#include "Report.h"

#include <unistd.h>

#include <cstdarg>

#include "engine/core/LogOutput.h"

namespace LevelTool {

namespace {

std::FILE* reportStream = nullptr;

// Run before the engine's static objects (StaticOrder.h), whose background loader prints from
// its own thread as soon as it is built.
__attribute__((constructor(101))) void openReport() {
    const int kept = ::dup(STDOUT_FILENO);
    if (kept < 0) return;
    std::FILE* stream = ::fdopen(kept, "w");
    if (stream == nullptr || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        if (stream != nullptr)
            std::fclose(stream);
        else
            ::close(kept);
        return;
    }
    reportStream = stream;
    Tolm::setLogOutput(reportStream);
}

}  // namespace

std::FILE* reportFile() { return reportStream != nullptr ? reportStream : stdout; }

void report(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(reportFile(), format, args);
    va_end(args);
}

}  // namespace LevelTool
