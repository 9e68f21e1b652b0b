#pragma once
// The debug console. On this platform it is the process's standard output: opening it makes
// standard output unbuffered, so console lines, log lines and the debugger copy on standard
// error keep their order. There is no console window to create, title, move or size.
namespace Tolm {

struct DebugConsole {
    bool open = false;

    // Print the value (decimal for integers) on standard output while the console is open;
    // do nothing otherwise. A null text prints nothing.
    DebugConsole& operator<<(int value);
    DebugConsole& operator<<(const char* text);
};

// Marks the console open; the first call in the process also switches standard output to
// unbuffered. The title and the window placement (x, y, width, height; -1 = not moved) have
// no window to apply to here. Always returns 0.
int openDebugConsole(DebugConsole& console, const char* title, int x, int y, int width, int height);

}  // namespace Tolm
