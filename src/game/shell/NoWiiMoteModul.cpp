/*
 * Holds its caller in a box whose update looks up the main player's device and finishes once there
 * is one.
 */
#include "game/shell/NoWiiMoteModul.h"

#include "game/shell/PlayerControls.h"
#include "game/state/GameState.h"

NoWiiMoteModul::NoWiiMoteModul() { name = "NoWiiMoteModul"; }

Tolm::WString NoWiiMoteModul::show(Modul* parentScreen, bool drawParentScreen, bool updateParentScreen, int why) {
    // The one shared instance keeps its fields between showings: a `done` left true would close
    // the box on its first update.
    done = false;
    reason = why;
    Tolm::WString answer = run(parentScreen, drawParentScreen, updateParentScreen);
    if (parentScreen != nullptr) parentScreen->refreshHints();
    return answer;
}

void NoWiiMoteModul::update() {
    if (reason == kMainPlayerMissing &&
        PlayerControls::instance()->deviceType(GameState::instance()->mainPlayerIndex) != kControlsNone)
        done = true;
    if (done) finish(u"DONE");
}

void NoWiiMoteModul::render() { GameState::instance()->drawBubble(); }
