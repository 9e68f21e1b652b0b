#pragma once
// The program below the game: its start (runProgram), the one window and its message
// handling, and two environment helpers. Everything here runs on the main thread.
#include <cstdint>

#include "engine/core/WideString.h"
#include "platform/window/WindowMessages.h"

struct SDL_Window;

namespace Tolm {

// The game shell's two calls: the start-up settings, read before the window exists, and the
// run mode, run once the engine and the audio are up.
struct ProgramShell {
    void (*loadSettings)();
    void (*runMode)();
};

// The process entry: window, engine and audio, then the selected run mode. When the mode
// returns, the status it set (0 unless it set one); 1 when the video system, the window or the
// renderer cannot be started.
int runProgram(int argc, char** argv, const ProgramShell& shell);
// The status runProgram returns once the run mode is over.
void setProgramExitStatus(int status);

// The command line: the arguments joined by blanks.
const char* commandLine();
bool isMinimized();
// The window; null until made.
SDL_Window* mainWindow();

// The window procedure. The close request is recorded and otherwise ignored: the window is
// never closed from its frame.
intptr_t windowProc(const MessageRecord& record);
// True once a close request has arrived (the fatal assert and the stand-in run loop read it).
bool closeRequested();

// Runs every waiting window message through the window procedure and the input pump.
void pumpMessages();
// Runs as each pumpMessages begins, before a message is read (null removes it): what a test
// sends the window from there arrives while that very pump runs.
void setPumpHookForTests(void (*hook)());
// The fatal assert's pump while the window is open: pumps messages; false once the window has
// been asked to close or a stop signal (Ctrl+C, SIGTERM) has come.
bool pumpUntilClosed();

// The per-user saved-data folder, "<data home>/Brackwell/Korvane Vintaro", made when missing.
// The data home is $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share.
// False, with out unchanged, when no data home is known or a folder cannot be made.
bool savedGamesFolder(WString& out);
// Whether the path opens for reading through the file system.
bool fileExists(const char* path);

// Made by runProgram: the window at (50, 50) with that client size (reduced, its aspect kept,
// where it is larger than the display or the device's largest render target), borderless with
// the full screen flag, resizable (its size fitted to the view's aspect range) with the
// resizable flag.
SDL_Window* createMainWindow(uint32_t engineFlags, int clientWidth, int clientHeight);

}  // namespace Tolm
