/*
 * Runs the screen that shows score codes and waits for its one button. show stores the codes
 * before run, because start builds the text from them; update then starts the fade-out on a click
 * and finishes once the layout is hidden.
 */
#include "game/menus/SecretCodeModul.h"

#include "game/gui/ElementAccess.h"
#include "game/gui/guiButton.h"
#include "game/gui/guiLabel.h"
#include "game/shell/Localisation.h"
#include "game/shell/ScreenResults.h"
#include "game/state/GameState.h"

namespace {

using namespace Elements;

constexpr int kFadeMs = 350;

}  // namespace

SecretCodeModul::SecretCodeModul() { name = "SecretCodeModul"; }

Tolm::WString SecretCodeModul::show(const std::vector<ScoreCodeRecord>& records, Modul* parentScreen,
                                    bool withParentDrawn, bool withParentUpdated) {
    codes = records;
    return run(parentScreen, withParentDrawn, withParentUpdated);
}

void SecretCodeModul::loadResources() {
    layout.load("data/menu/secretCode/");
    layout.loadAll(this);
    cursor = loadImage("data/menu/cursor.png", false);
}

void SecretCodeModul::start() {
    layout.resetAll();
    setCaption(layout, u"BTN_CENTER", Tolm::localisation.text(u"Ok"));
    if (guiButton* ok = button(layout, u"BTN_CENTER")) ok->setFocused(true);
    setText(layout, u"LABEL_ScreenTitle", Tolm::localisation.text(u"SECRET CODE TITLE"));
    setText(layout, u"LABEL_text", secretCodeText(codes));
    layout.showAll(kFadeMs);
}

void SecretCodeModul::update() {
    // A click counts only once the whole layout is in. hideAll starts the fade; later updates keep
    // calling updateAll until allHidden lets the screen finish.
    if (layout.allShown() && clicked(layout, u"BTN_CENTER")) {
        layout.hideAll(kFadeMs);
        return;
    }
    if (layout.allHidden()) {
        finish(kResultExit);
        return;
    }
    layout.updateAll();
    GameState::instance()->updatePlayers(this);
}

void SecretCodeModul::render() { layout.drawAll(); }
