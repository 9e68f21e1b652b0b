#include "game/menus/MenuScreens.h"

#include "game/level/Level.h"
#include "game/menus/LoadingModul.h"
#include "game/menus/PopupModul.h"

namespace {

// The screens that exist so far; the menu screens join as they are built.
MenuScreens defaultScreens() {
    MenuScreens screens;
    screens.popup = [](bool destroy) -> PopupModul* { return PopupModulInstance::instance(destroy); };
    screens.popup2 = [](bool destroy) -> PopupModul* { return PopupModulInstance2::instance(destroy); };
    screens.level = [](bool destroy) { return Level::Level::instance(destroy); };
    screens.showLoading = [](const std::string& mode, const std::vector<Modul*>& list) {
        return LoadingModul::instance()->show(mode, list);
    };
    screens.levelLoadFailed = [] { return Level::Level::instance()->loadError(); };
    return screens;
}

}  // namespace

MenuScreens& menuScreens() {
    static MenuScreens screens = defaultScreens();
    return screens;
}
