/*
 * Loads the "en" texts, tweaks and fonts and registers the recognizers before handing control to
 * the demo flow.
 */
#include "game/menus/RunDemoMode.h"

#include "game/gui/LayoutGUI.h"
#include "game/menus/DemoScreens.h"
#include "game/shell/Fonts.h"
#include "game/shell/Localisation.h"
#include "game/shell/Tweaks.h"

void runDemoMode() {
    Tolm::localisation.load("en");
    Tolm::loadTweaks();
    Tolm::loadFonts(Tolm::kUiScale);
    registerStandardRecognizers();
    runDemoFlow();
}
