/*
 * Sets up a reusable message box and drives it tick by tick until there is an answer. The public
 * show methods store texts, button mode and end test in members, then meet in one private step
 * that calls run(). start() turns those members into labels, captions, focus links and visible
 * elements, while update() collects clicks in pendingResult and hands it to finish(). The members
 * outlive a run, so each show method must set whatever its button mode depends on.
 */
#include "game/menus/PopupModul.h"

#include <cstdio>
#include <vector>

#include "engine/core/Log.h"
#include "game/gui/guiButton.h"
#include "game/gui/guiLabel.h"
#include "game/shell/GuiState.h"
#include "game/shell/ScreenResults.h"
#include "game/state/GameState.h"

namespace {

constexpr int kFadeMs = 350;
const char16_t* const kLeft = u"BTN_LEFT";
const char16_t* const kCentre = u"BTN_CENTER";
const char16_t* const kRight = u"BTN_RIGHT";

// Gives null when the layout yields no element or one that is not a guiButton, so callers test the
// result before using it.
guiButton* buttonOf(const LayoutGUI& layout, const char16_t* buttonName) {
    return dynamic_cast<guiButton*>(layout.element(buttonName));
}

void setLabel(const LayoutGUI& layout, const char16_t* labelName, const Tolm::WString& text) {
    if (auto* label = dynamic_cast<guiLabel*>(layout.element(labelName))) label->setText(text, 0, 1, true);
}

void setCaption(const LayoutGUI& layout, const char16_t* buttonName, const Tolm::WString& text) {
    if (guiButton* button = buttonOf(layout, buttonName)) button->setCaption(text, 0, 1);
}

void focus(const LayoutGUI& layout, const char16_t* buttonName) {
    if (guiButton* button = buttonOf(layout, buttonName)) button->setFocused(true);
}

}  // namespace

PopupModul::PopupModul() { name = "PopupModul"; }

// Last step of the four public show methods. Both flags are stored before run() because start()
// and update() read them; what run() returns goes back to the caller unchanged.
Tolm::WString PopupModul::show(Modul* parentScreen, bool withParentDrawn, bool withParentUpdated, bool onInfo2,
                               bool withPlayers) {
    messageOnInfo2 = onInfo2;
    updatesPlayers = withPlayers;
    return run(parentScreen, withParentDrawn, withParentUpdated);
}

Tolm::WString PopupModul::showOneButton(const Tolm::WString& text, const Tolm::WString& centre, Modul* parentScreen,
                                        bool withParentDrawn, bool withParentUpdated, bool onInfo2, bool withPlayers) {
    message = text;
    centreCaption = centre;
    buttonMode = kCentreButton;
    // The pointer keeps its value between runs, so a test left from an earlier box could end this
    // one before a click.
    endTest = nullptr;
    return show(parentScreen, withParentDrawn, withParentUpdated, onInfo2, withPlayers);
}

Tolm::WString PopupModul::showTwoButtons(const Tolm::WString& text, const Tolm::WString& left,
                                         const Tolm::WString& right, Modul* parentScreen, int focusOn,
                                         bool withParentDrawn, bool withParentUpdated, bool onInfo2,
                                         bool withPlayers, Finisher* endWhen) {
    message = text;
    leftCaption = left;
    rightCaption = right;
    initialFocus = focusOn;
    buttonMode = kTwoButtons;
    endTest = endWhen;
    return show(parentScreen, withParentDrawn, withParentUpdated, onInfo2, withPlayers);
}

Tolm::WString PopupModul::showThreeButtons(const Tolm::WString& text, const Tolm::WString& left,
                                           const Tolm::WString& centre, const Tolm::WString& right, Modul* parentScreen,
                                           int focusOn, bool withParentDrawn, bool withParentUpdated, bool onInfo2,
                                           bool withPlayers) {
    message = text;
    leftCaption = left;
    centreCaption = centre;
    rightCaption = right;
    initialFocus = focusOn;
    buttonMode = kThreeButtons;
    endTest = nullptr;
    return show(parentScreen, withParentDrawn, withParentUpdated, onInfo2, withPlayers);
}

// Captions keep their earlier texts, but start() leaves all three buttons out in this mode. The
// test is polled through a plain pointer and not deleted here, so it must stay alive until the run
// ends.
Tolm::WString PopupModul::showUntil(const Tolm::WString& text, Finisher* test, Modul* parentScreen,
                                    bool withParentDrawn, bool withParentUpdated, bool onInfo2, bool withPlayers) {
    message = text;
    endTest = test;
    buttonMode = kNoButtons;
    return show(parentScreen, withParentDrawn, withParentUpdated, onInfo2, withPlayers);
}

void PopupModul::loadResources() {
    Tolm::printLine("popup - START");
    cursorImage = loadImage("data/menu/cursor.png", false);
    layout.load("data/menu/popupA/");
    layout.loadAll(this);
    Tolm::printLine("popup - END");
}

void PopupModul::start() {
    // An answer left from the previous run would otherwise count as this run's click result.
    pendingResult.clear();
    layout.resetAll();
    // Both labels are written every time, the unused one with empty text, so a message shown there
    // earlier cannot remain.
    setLabel(layout, u"LABEL_Info1", messageOnInfo2 ? Tolm::WString() : message);
    setLabel(layout, u"LABEL_Info2", messageOnInfo2 ? message : Tolm::WString());
    setCaption(layout, kLeft, leftCaption);
    setCaption(layout, kRight, rightCaption);
    setCaption(layout, kCentre, centreCaption);
    guiButton* left = buttonOf(layout, kLeft);
    guiButton* centre = buttonOf(layout, kCentre);
    guiButton* right = buttonOf(layout, kRight);
    switch (buttonMode) {
    case kNoButtons:
        layout.showAllExcept(kFadeMs, {kLeft, kCentre, kRight});
        break;
    case kCentreButton:
        focus(layout, kCentre);
        layout.showAllExcept(kFadeMs, {kLeft, kRight});
        break;
    case kTwoButtons:
        // The centre button is left out here, so left and right link directly to each other; the
        // three-button case links both through the centre.
        if (right != nullptr) right->setFocusLeft(left);
        if (left != nullptr) left->setFocusRight(right);
        if (initialFocus == kFocusLeft) {
            focus(layout, kLeft);
        } else {
            focus(layout, kRight);
            std::printf("focus na 2 goscia\n");
        }
        layout.showAllExcept(kFadeMs, {kCentre});
        break;
    default:
        if (left != nullptr) left->setFocusRight(centre);
        if (centre != nullptr) {
            centre->setFocusLeft(left);
            centre->setFocusRight(right);
        }
        if (right != nullptr) right->setFocusLeft(centre);
        // The centre button never gets the initial focus: any value other than kFocusLeft goes to
        // the right one.
        focus(layout, initialFocus == kFocusLeft ? kLeft : kRight);
        layout.showAll(kFadeMs);
        break;
    }
}

bool PopupModul::clicked(const char16_t* buttonName) const {
    const guiButton* button = buttonOf(layout, buttonName);
    return button != nullptr && button->wasClicked();
}

void PopupModul::update() {
    // Tested before everything else, so this result replaces even an answer already waiting for
    // its fade.
    if (GameState::instance()->mainPlayerChanged != 0) {
        finish(kResultMainPlayerChanged);
        return;
    }
    // Ends without waiting for a fade. The answer is empty unless a button was clicked before:
    // after a left click that is still fading out, the box returns the left answer.
    if (endTest != nullptr && endTest->finished()) {
        finish(pendingResult);
        return;
    }
    // Checked in this order, a later button in the same tick wins.
    std::vector<std::pair<const char16_t*, const char16_t*>> checks;
    // Only buttons of the current mode are polled. With kNoButtons the list stays empty, so
    // pendingResult does too, and only the two exits above can end the box.
    if (buttonMode == kCentreButton) checks = {{kCentre, kAnswerCenter}};
    if (buttonMode == kTwoButtons) checks = {{kLeft, kAnswerLeft}, {kRight, kAnswerRight}};
    if (buttonMode == kThreeButtons) checks = {{kLeft, kAnswerLeft}, {kRight, kAnswerRight}, {kCentre, kAnswerCenter}};
    for (const auto& [buttonName, answer] : checks) {
        if (!clicked(buttonName)) continue;
        pendingResult = answer;
        layout.hideAll(kFadeMs);
    }
    // Both conditions are needed: hidden elements alone do not mean an answer, and an answer waits
    // here until the fade started by the click is over.
    if (layout.allHidden() && !pendingResult.empty()) {
        finish(pendingResult);
        return;
    }
    // Runs after the click checks, so a click registered in this update is picked up on the next
    // tick.
    layout.updateAll();
    if (updatesPlayers) GameState::instance()->updatePlayers(this);
}

void PopupModul::render() {
    layout.drawAll();
    // Drawn after the layout so that it lies on top, and only outside the GUI focus mode.
    if (guiFocusMode(-1) != kGuiFocusMode) drawPlayerCursor(cursorImage, GameState::instance()->mainPlayerIndex);
}
