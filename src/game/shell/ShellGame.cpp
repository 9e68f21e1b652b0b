/*
 * Forwards the shell's questions to the registered game, testing for null on each call. The
 * pointer is borrowed: replacing it deletes nothing.
 */
#include "game/shell/ShellGame.h"

namespace {
ShellGame* current = nullptr;
}  // namespace

ShellGame* shellGame() { return current; }
void setShellGame(ShellGame* game) { current = game; }

int mainPlayerNumber() { return current != nullptr ? current->mainPlayerNumber() : 0; }
bool isPlaying(int player) { return current != nullptr && current->isPlaying(player); }
bool invertsAxis(int player) { return current != nullptr && current->invertsAxis(player); }
