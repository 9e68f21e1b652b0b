#include "game/state/GameState.h"

void GameState::tick(bool) {}
void GameState::updatePlayers(Modul*) {}
void GameState::drawBubble() {}
