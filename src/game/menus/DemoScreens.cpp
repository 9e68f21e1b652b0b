/*
 * Runs the demo's two button menus, the briefing and the pause menu inside the level. In both,
 * start resets the layout and links the buttons for focus steering, and update turns clicks into a
 * result string, asking first when the player wants to quit. They leave differently: the briefing
 * fades out and finishes within the same update, while the pause menu keeps its answer in
 * pendingResult until its layout has faded away.
 */
#include "game/menus/DemoScreens.h"

#include <algorithm>

#include "draw2d/Image.h"
#include "engine/core/Log.h"
#include "game/menus/Fade.h"
#include "game/menus/HallOfFameModul.h"
#include "game/menus/PopupModul.h"
#include "game/gui/ElementAccess.h"
#include "game/gui/guiButton.h"
#include "game/gui/guiLabel.h"
#include "game/shell/GuiState.h"
#include "game/shell/Localisation.h"
#include "game/shell/ScreenResults.h"
#include "game/state/GameState.h"

namespace {

using namespace Elements;

constexpr int kFadeMs = 350;
constexpr int kCoverMs = 500;

Tolm::WString text(const char16_t* key) { return Tolm::localisation.text(key); }

// The quit question of the demo's screens, drawn over the screen without updating it.
bool quitConfirmed(Modul* screen) {
    // Returns only once the question is answered. "Yes" is the second label and so the right-hand
    // answer; anything else counts as no.
    return PopupModulInstance::instance()->showTwoButtons(text(u"Quit?"), text(u"No"), text(u"Yes"), screen,
                                                          PopupModul::kFocusRight, true, false, false,
                                                          true) == kAnswerRight;
}

// Both render methods leave the cursors out while this holds.
bool focusMode() { return guiFocusMode(-1) == kGuiFocusMode; }

}  // namespace

MissionDebrifModul::MissionDebrifModul() { name = "MissionDebrifModul"; }

void MissionDebrifModul::loadResources() {
    cursor = loadImage("data/menu/cursor.png", false);
    layout.load("data/menu/missionDebrif/");
    layout.loadAll(this);
}

void MissionDebrifModul::start() {
    popupOpen = false;
    firstFrame = true;
    layout.resetAll();
    // The focus chain from top to bottom, without a wrap at either end. A button the layout lacks
    // is not bridged: without BTN_HS, BTN_CONTROLS gets a null neighbour below and does not lead
    // on to BTN_BACK.
    const char16_t* const order[] = {u"BTN_START", u"BTN_CONTROLS", u"BTN_HS", u"BTN_BACK"};
    for (size_t i = 0; i < 4; ++i) {
        guiButton* current = button(layout, order[i]);
        if (current == nullptr) continue;
        if (i + 1 < 4) current->setFocusDown(button(layout, order[i + 1]));
        if (i > 0) current->setFocusUp(button(layout, order[i - 1]));
        current->setCaption(u"", kCentre, kMiddle);
    }
    // Starting on the second button of the chain makes update bring up the controls info straight
    // away.
    if (guiButton* controls = button(layout, u"BTN_CONTROLS")) controls->setFocused(true);
    layout.showAll(0);
}

void MissionDebrifModul::frameUpdate() {
    if (firstFrame) {
        firstFrame = false;
        Fade::instance()->fadeIn(this, false, kCoverMs);
    }
    // A one-time request: the flag is cleared here, and the scores are read again only after it
    // has been set anew.
    if (loadScoresOnce) {
        loadScoresOnce = false;
        HallOfFameModul::instance()->loadScores();
    }
}

void MissionDebrifModul::update() {
    guiButton* controls = button(layout, u"BTN_CONTROLS");
    if (controls != nullptr && controls->isFocused())
        show(layout, u"CANVAS_ControlsInfo", kFadeMs);
    else
        hide(layout, u"CANVAS_ControlsInfo", kFadeMs);

    // Tested in this order: a later button overrides an earlier one.
    Tolm::WString answer;
    if (clicked(layout, u"BTN_START")) answer = kResultPlay;
    if (clicked(layout, u"BTN_HS")) answer = kResultHighScores;
    if (clicked(layout, u"BTN_BACK")) {
        popupOpen = true;
        // A "No" leaves an answer from the buttons above in place, so a start click in the same
        // update still counts.
        if (quitConfirmed(this)) answer = kResultBack;
        popupOpen = false;
    }
    if (!answer.empty()) {
        Fade::instance()->fadeOut(this, false, kCoverMs);
        finish(answer);
        // Leaves before updateAll, so the layout and the players are not updated again after the
        // result is set.
        return;
    }
    layout.updateAll();
    GameState::instance()->updatePlayers(this);
}

void MissionDebrifModul::render() {
    layout.drawAll();
    if (!focusMode()) drawPlayerCursor(cursor, GameState::instance()->mainPlayerIndex);
}

InGameModul::InGameModul() { name = "InGameModul"; }

void InGameModul::loadResources() {
    Tolm::printLine("ingame - START");
    logo = loadImage("data/localisation/logo.png", false);
    cursor = loadImage("data/menu/cursor.png", false);
    layout.load("data/menu/inGameMenu/");
    layout.loadAll(this);
    Tolm::printLine("ingame - END");
}

void InGameModul::start() {
    logoAlpha = 0.0f;
    cursorsShown = true;
    // An answer left from the last pause would otherwise still be waiting for the layout to be
    // hidden.
    pendingResult.clear();
    layout.resetAll();
    setText(layout, u"LABEL_Info", text(u"Game Paused"), kLeft);
    setCaption(layout, u"BTN_RESUME", text(u"Resume"));
    setCaption(layout, u"BTN_END", text(u"Main Menu"));
    guiButton* resume = button(layout, u"BTN_RESUME");
    guiButton* end = button(layout, u"BTN_END");
    if (resume != nullptr) {
        resume->setFocusDown(end);
        resume->setFocused(true);
    }
    if (end != nullptr) end->setFocusUp(resume);
    layout.showAll(kFadeMs);
    // The logo fades on its own, by 0.02 per update, so it needs 50 updates from clear to full. A
    // negative step takes it out again.
    logoStep = 0.02f;
}

void InGameModul::update() {
    if (clicked(layout, u"BTN_RESUME")) {
        pendingResult = u"RESUME";
        layout.hideAll(kFadeMs);
        logoStep = -0.02f;
    }
    if (clicked(layout, u"BTN_END")) {
        // This screen is still drawn beneath the question, so its own cursors are switched off
        // until the answer is there.
        cursorsShown = false;
        const bool quit = quitConfirmed(this);
        cursorsShown = true;
        if (quit) {
            pendingResult = kResultEnd;
            layout.hideAll(kFadeMs);
            logoStep = -0.02f;
        }
    }
    // The clamp lets the step go on being added after the fade is complete without the alpha
    // leaving 0 to 1.
    logoAlpha = std::clamp(logoAlpha + logoStep, 0.0f, 1.0f);
    // Waits for the layout alone, whatever alpha the logo has reached. The second test keeps a
    // hidden layout from ending the menu before a button was chosen.
    if (layout.allHidden() && !pendingResult.empty()) {
        finish(pendingResult);
        return;
    }
    layout.updateAll();
    static constexpr uint8_t kNobodyMasked[GameState::kPlayers] = {};
    GameState::instance()->updatePlayersMasked(this, kNobodyMasked, 1, false);
}

void InGameModul::render() {
    layout.drawAll();
    if (logo != nullptr) {
        // The layout's helper gives the logo its place; without the helper or the image the menu
        // is drawn with no logo.
        if (const Tolm::Rect* r = layout.findHelper(u"HELPER_GameLogo"))
            logo->drawRect(r->x, r->y, r->width, r->height, 1.0f, 1.0f, 1.0f, logoAlpha, 0.0f, nullptr, 1);
    }
    if (cursorsShown && !focusMode())
        for (int p = 0; p < GameState::kPlayers; ++p) drawPlayerCursor(cursor, p);
}
