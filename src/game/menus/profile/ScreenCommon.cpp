/*
 * Bundles the menu manager's animator calls into the steps of a menu screen's life: register the
 * records at its start, set their directions on the way in or out, step them after the layout on
 * each tick, and draw them at the end of the render. Slide and fade records are built here and
 * handed over with their screen; stagger animators are steered, stepped and drawn here but not
 * registered.
 */
#include "game/menus/profile/ScreenCommon.h"

#include <vector>

#include "game/gui/ElementAccess.h"
#include "game/gui/guiButton.h"
#include "game/gui/guiCanvas.h"
#include "game/menus/MenuElements.h"
#include "game/menus/MenuManager.h"
#include "game/menus/MenuPanels.h"
#include "game/menus/profile/ScreenElements.h"
#include "game/state/GameState.h"

namespace ProfileScreens {

using namespace Elements;

void registerAnimators(Modul* screen, const LayoutGUI& layout, std::initializer_list<const char16_t*> slideButtons,
                       std::initializer_list<const char16_t*> fadeCanvases) {
    menuManagerModul& menus = *menuManagerModul::instance();
    std::vector<SlideAnimator> slides;
    // A name listed twice gives two records for the same button, which the ranks screen uses for a
    // faster slide. A name without a button is skipped.
    for (const char16_t* name : slideButtons) {
        guiButton* b = button(layout, name);
        if (b == nullptr) continue;
        b->setAlphaAndOffset(0.0f, ElementGUI::kKeepOffset, 0.0f);
        SlideAnimator slide;
        slide.button = b;
        slides.push_back(slide);
    }
    menus.setSlideAnimators(screen, slides);
    menus.setSlideDirection(screen, 0);
    std::vector<FadeAnimator> fades;
    for (const char16_t* name : fadeCanvases)
        if (guiCanvas* c = canvas(layout, name)) fades.emplace_back(c);
    menus.setFadeAnimators(screen, fades);
    menus.setFadeDirection(screen, -1, -1);
}

void setAnimatorDirections(Modul* screen, int direction) {
    menuManagerModul& menus = *menuManagerModul::instance();
    menus.setStaggerDirection(screen, direction);
    menus.setSlideDirection(screen, direction);
    menus.setFadeDirection(screen, direction, -1);
}

void updateLayoutAndAnimators(Modul* screen, LayoutGUI& layout) {
    menuManagerModul& menus = *menuManagerModul::instance();
    layout.updateAll();
    menus.updateStaggerAnimators();
    menus.updateSlideAnimators(screen);
    menus.updateFadeAnimators();
}

void drawScreenTail(Tolm::Image* cursor, bool stripe) {
    const MenuPanels& panels = menuPanels();
    if (stripe) drawPanel(panels.drawBlackStripe, 1.0f);
    drawPanel(panels.drawProfileShortStats, 1.0f);
    menuManagerModul& menus = *menuManagerModul::instance();
    menus.drawStaggerAnimators();
    menus.drawSlideAnimators();
    menus.drawBlackBars();
    GameState& game = *GameState::instance();
    game.drawOverlay();
    // The cursor comes last, so that it lies over the bars and the overlay.
    drawPlayerCursor(cursor, game.mainPlayerIndex);
}

}  // namespace ProfileScreens
