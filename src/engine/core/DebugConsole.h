#pragma once
// The debug console. On this platform it is the process's standard output: once it is open,
// console output, log lines and `printLine` lines are flushed as they are written, so they keep
// their order with the debugger copy on standard error. (Switching the stream to unbuffered would
// be simpler, but by then threads started before `main` are already writing to it.) There is no
// console window to create, title, move or size.
namespace Tolm {

struct DebugConsole {
    bool open = false;

    // Print the value (decimal for integers) on standard output while the console is open;
    // do nothing otherwise. A null text prints nothing.
    DebugConsole& operator<<(int value);
    DebugConsole& operator<<(const char* text);
};

// Marks the console open (for the whole process: see `debugConsoleOpen`). The title and the
// window placement (x, y, width, height; -1 = not moved) have no window to apply to here.
// Always returns 0.
int openDebugConsole(DebugConsole& console, const char* title, int x, int y, int width, int height);

// Whether any console was opened: the writers to standard output then flush each line.
bool debugConsoleOpen();

}  // namespace Tolm
