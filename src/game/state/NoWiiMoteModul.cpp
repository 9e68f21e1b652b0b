/*
 * Holds the game in a popup until the main player has a controller again. show() sets the reason
 * and runs the screen; start() lays out the message, and update() watches the device and finishes
 * the run. The object is a singleton used again for each wait, so show() has to reset its state
 * first.
 */
#include "game/state/NoWiiMoteModul.h"

#include "game/gui/guiLabel.h"
#include "game/shell/Localisation.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/ScreenResults.h"
#include "game/state/GameState.h"

namespace {
constexpr int kFadeMs = 350;
}

NoWiiMoteModul::NoWiiMoteModul() { name = "NoWiiMoteModul"; }

Tolm::WString NoWiiMoteModul::show(Modul* parentScreen, bool drawParentScreen, bool updateParentScreen, int why) {
    // Left true from the last wait, this would close the box in its first update.
    done = false;
    reason = why;
    Tolm::WString answer = run(parentScreen, drawParentScreen, updateParentScreen);
    if (parentScreen != nullptr) parentScreen->refreshHints();
    return answer;
}

void NoWiiMoteModul::loadResources() {
    cursorImage = loadImage("data/menu/cursor.png", false);
    layout.load("data/menu/popupA/");
    layout.loadAll(this);
}

void NoWiiMoteModul::start() {
    layout.resetAll();
    layout.hideAll(0);
    // The buttons stay hidden, since it is the returning controller that closes the box.
    layout.showAllExcept(kFadeMs, {u"BTN_LEFT", u"BTN_RIGHT", u"BTN_CENTER"});
    // The cast gives null if the layout lacks the element or it is no label, and the text is then
    // skipped.
    if (auto* info = dynamic_cast<guiLabel*>(layout.element(u"LABEL_Info1")))
        info->setText(Tolm::localisation.text(u"NoCtrlMainPlayer"), 0, 1, true);
    if (auto* info = dynamic_cast<guiLabel*>(layout.element(u"LABEL_Info2"))) info->setText(u"", 0, 1, true);
}

void NoWiiMoteModul::update() {
    layout.updateAll();
    // For any other reason the device is not asked, and only done set from elsewhere ends the run.
    if (reason == kMainPlayerMissing &&
        PlayerControls::instance()->deviceType(GameState::instance()->mainPlayerIndex) != kControlsNone)
        done = true;
    if (done) finish(kResultDone);
}

void NoWiiMoteModul::render() {
    layout.drawAll();
    GameState::instance()->drawBubble();
}
