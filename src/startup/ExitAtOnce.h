#pragma once
// Ends the process at once with the status: every output stream is flushed, no destructor or
// exit handler runs, no thread is stopped and nothing is saved. The game mode's main-menu
// exit; ExitInOrder.h is the other way out.
namespace Tolm {

[[noreturn]] void exitAtOnce(int status);
// Runs first in exitAtOnce, with its status: a test driving the game hears of the end it
// cannot otherwise see (null removes it).
void setAtOnceExitHookForTests(void (*hook)(int status));

}  // namespace Tolm
