#pragma once
// The engine's one log channel. Levels: 2 error, 3 warning, 4 information (off at start-up).
// Each call formats into its own 4,096-byte buffer (longer text is cut to 4,095 characters),
// writes it with a newline to standard output and passes it to the debugger output
// (standard error here, when enabled). Callers end their formats with "\n" themselves.
// Safe to call from any thread; lines from different threads may interleave.
#include <cstdarg>

namespace Tolm {

struct Logger {
    int channel = 0;
    const char* name = "UNKNOWN";
    int reserved = 0;
    int counters[5] = {};
    bool levelOff[5] = {false, false, false, false, true};
    bool muted[3] = {};
};

// The engine's logger; callers pass this pointer.
extern Logger* const engineLog;

constexpr int kLogBufferSize = 4096;

void logError(Logger* logger, const char* format, ...) __attribute__((format(printf, 2, 3)));
void logWarning(Logger* logger, const char* format, ...) __attribute__((format(printf, 2, 3)));
void logInfo(Logger* logger, const char* format, ...) __attribute__((format(printf, 2, 3)));
void logWrite(Logger* logger, int level, const char* format, va_list args);

// Prints "\t%s \n" with the text on standard output.
void printLine(const char* text);

// Where the debugger output goes: standard error when on (the default is off, so that a
// terminal does not show every line twice). Tests turn it on to capture log lines.
void setDebuggerOutput(bool on);

}  // namespace Tolm
