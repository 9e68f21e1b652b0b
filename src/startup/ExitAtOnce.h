#pragma once
// Ends the process at once with the status: standard output and error are flushed, no
// destructor or exit handler runs and nothing is saved. The game mode's main-menu exit.
namespace Tolm {

[[noreturn]] void exitAtOnce(int status);
// Runs first in exitAtOnce, with its status: a test driving the game hears of the end it
// cannot otherwise see (null removes it).
void setAtOnceExitHookForTests(void (*hook)(int status));

}  // namespace Tolm
