/*
 * Loads the English texts, the tweaks and the fonts, and registers the standard recognizers,
 * before the demo flow takes control.
 */
#include "game/shell/RunDemoMode.h"

#include "game/gui/LayoutGUI.h"
#include "game/menus/DemoScreens.h"
#include "game/shell/Tweaks.h"
#include "game/state/Fonts.h"
#include "game/state/Localisation.h"

void runDemoMode() {
    Tolm::localisation.load("en");
    Tolm::loadTweaks();
    Tolm::loadFonts(Tolm::kUiScale);
    registerStandardRecognizers();
    runDemoFlow();
}
