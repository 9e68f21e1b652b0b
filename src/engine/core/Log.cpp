/*
 * Formats log messages and writes them to one chosen stream, with an optional copy to standard
 * error. The level functions all pass through logWrite, which filters by level and channel before
 * it formats anything. The output stream and the debugger switch are atomics, so they can change
 * while other threads log.
 */
#include "engine/core/Log.h"

#include <atomic>
#include <cstdio>

#include "engine/core/DebugConsole.h"
#include "engine/core/LogOutput.h"

namespace Tolm {

namespace {
Logger theLogger;
std::atomic<bool> debuggerOutput{false};
std::atomic<std::FILE*> logOutput{nullptr};  // null: standard output
}  // namespace

Logger* const engineLog = &theLogger;

void setDebuggerOutput(bool on) { debuggerOutput = on; }

void setLogOutput(std::FILE* output) { logOutput = output; }

void logWrite(Logger* logger, int level, const char* format, va_list args) {
    // This range check also keeps level inside the five entries of levelOff.
    if (logger == nullptr || level < 0 || level > 4) return;
    if (logger->levelOff[level]) return;
    // A channel outside 0 to 2 has no mute entry and cannot be muted.
    if (logger->channel >= 0 && logger->channel < 3 && logger->muted[logger->channel]) return;
    char buffer[kLogBufferSize];
    buffer[0] = '\0';  // stays empty if the format itself is broken
    if (format != nullptr) vsnprintf(buffer, sizeof buffer, format, args);
    std::FILE* output = logOutput.load();
    if (output == nullptr) output = stdout;
    // One line whole, as puts writes it, whichever thread logs beside it.
    ::flockfile(output);
    std::fputs(buffer, output);
    // A format that already ends in a newline therefore leaves a blank line after it.
    std::fputc('\n', output);
    ::funlockfile(output);
    if (debugConsoleOpen()) std::fflush(output);
    if (debuggerOutput) std::fputs(buffer, stderr);
}

// Expands only inside functions whose parameters are named logger and format.
#define TOLM_LOG_AT(level)              \
    va_list args;                       \
    va_start(args, format);             \
    logWrite(logger, level, format, args); \
    va_end(args)

void logError(Logger* logger, const char* format, ...) { TOLM_LOG_AT(2); }
void logWarning(Logger* logger, const char* format, ...) { TOLM_LOG_AT(3); }
void logInfo(Logger* logger, const char* format, ...) { TOLM_LOG_AT(4); }

#undef TOLM_LOG_AT

void printLine(const char* text) {
    std::printf("\t%s \n", text);
    if (debugConsoleOpen()) std::fflush(stdout);
}

}  // namespace Tolm
