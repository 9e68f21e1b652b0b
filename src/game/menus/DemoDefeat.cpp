/*
 * Runs the demo's screen for a lost mission, which offers another try while some are left and
 * otherwise only the way out. start writes the texts and uses up one try, frameUpdate fades the
 * picture in on the first frame, and update turns clicks into the result that run hands back. The
 * number of tries lives outside the screen, so it outlasts the unload at the end of each run.
 */
#include <string>

#include "engine/math/Random.h"
#include "game/menus/DemoScreens.h"
#include "game/menus/Fade.h"
#include "game/menus/MenuManager.h"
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

constexpr int kCoverMs = 500;
constexpr int kTips = 9;

const Tolm::WString& text(Tolm::WStringView key) { return Tolm::localisation.text(key); }

}  // namespace

int& demoTriesLeft() {
    static int tries = 2;
    return tries;
}

DefeatModul::DefeatModul() { name = "DefeatModul"; }

void DefeatModul::loadResources() {
    cursor = loadImage("data/menu/cursor.png", false);
    layout.load("data/menu/defeatScreen/");
    layout.loadAll(this);
}

Tolm::WString DefeatModul::run(Modul*, bool withParentDrawn, bool withParentUpdated) {
    const Tolm::WString answer = menuManagerModul::runWhenLoaded(*this, withParentDrawn, withParentUpdated);
    unload();
    return answer;
}

// From the initial 2 tries, the first defeat shows 2 and leaves 1, the second shows 1 and leaves
// 0, and the third shows 0 without the restart button. The label and the buttons must be set
// before the count is lowered.
void DefeatModul::start() {
    popupOpen = false;
    firstFrame = true;
    layout.resetAll();
    setCaption(layout, u"BTN_RESTART", text(u"Try Again"));
    setText(layout, u"LABEL_ScreenTitle", text(u"Mission Failed"), kLeft);
    // The cast to unsigned keeps the remainder from being negative, so the tip is 1 to 9. The key
    // below is built from a single digit, which a kTips above 9 would break.
    const int tip = 1 + static_cast<int>(static_cast<unsigned>(Tolm::randomInt()) % kTips);
    setText(layout, u"LABEL_Tips", text(u"Tip " + Tolm::WString(1, static_cast<char16_t>(u'0' + tip))));
    int& tries = demoTriesLeft();
    // One character holds the count, so it must stay within 0 to 9.
    const Tolm::WString count(1, static_cast<char16_t>(u'0' + tries));
    setCaption(layout, u"BTN_END", text(tries > 0 ? u"Abandon" : u"Hall of Fame"));
    setText(layout, u"LABEL_TrysInfo", text(u"Lives left: " + count));
    if (tries > 0)
        layout.showAll(0);
    else
        layout.showAllExcept(0, {u"BTN_RESTART"});
    // Without tries left the last row holds, so the way out stays reachable.
    if (tries > 0) --tries;
}

void DefeatModul::frameUpdate() {
    if (!firstFrame) return;
    firstFrame = false;
    Fade::instance()->fadeIn(this, false, kCoverMs);
}

void DefeatModul::update() {
    if (clicked(layout, u"BTN_RESTART")) {
        Fade::instance()->fadeOut(this, false, kCoverMs);
        finish(kResultRestart);
        return;
    }
    if (clicked(layout, u"BTN_END")) {
        // Asks the button and not demoTriesLeft, since start has already taken this run's try: on
        // the last one the count is 0 while restart is still offered. Without restart there is
        // nothing to lose and no question is asked.
        if (isShown(layout, u"BTN_RESTART")) {
            // Keeps render from drawing this screen's cursor while the question is open.
            popupOpen = true;
            const bool quit = PopupModulInstance::instance()->showTwoButtons(
                                  text(u"Quit?"), text(u"No"), text(u"Yes"), this, PopupModul::kFocusRight, true,
                                  false, false, true) == kAnswerRight;
            popupOpen = false;
            if (quit) {
                Fade::instance()->fadeOut(this, false, kCoverMs);
                finish(kResultEnd);
                return;
            }
        } else {
            Fade::instance()->fadeOut(this, false, kCoverMs);
            finish(kResultEnd);
            return;
        }
    }
    layout.updateAll();
    GameState::instance()->updatePlayers(this);
}

void DefeatModul::render() {
    layout.drawAll();
    if (!popupOpen) drawPlayerCursor(cursor, GameState::instance()->mainPlayerIndex);
}
