#pragma once
// The screens the level runs above itself: the fades and the in-game options. Until the menus
// exist the level uses stand-ins (fades that return at once, options that answer nothing);
// the menus and the tests put their own screens in their place.
#include "engine/core/WideString.h"

class Modul;

namespace Level {

class LevelMenus {
public:
    virtual ~LevelMenus() = default;
    // From black and to black over the time, above the level (drawn, not updated).
    virtual void fadeIn(Modul* parent, int ms) {
        (void)parent, (void)ms;
    }
    virtual void fadeOut(Modul* parent, int ms) {
        (void)parent, (void)ms;
    }
    // The in-game options above the level; "END" means the player left the mission.
    virtual Tolm::WString showOptions(Modul* parent) {
        (void)parent;
        return {};
    }

    // The stand-ins.
    static LevelMenus& standIn() {
        static LevelMenus menus;
        return menus;
    }
};

}  // namespace Level
