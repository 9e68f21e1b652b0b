/*
 * Passes the level's fades and pause menu on to the menu singletons, and hands the options
 * screen's answer back to the level unchanged.
 */
#include "game/menus/LevelFades.h"

#include "game/menus/Fade.h"
#include "game/menus/Options.h"

void LevelFades::fadeIn(Modul* parent, int ms) { Fade::instance()->fadeIn(parent, false, ms); }
void LevelFades::fadeOut(Modul* parent, int ms) { Fade::instance()->fadeOut(parent, false, ms); }
Tolm::WString LevelFades::showOptions(Modul* parent) { return newOptions::instance()->show(parent, true, false, true); }

LevelFades& levelFades() {
    static LevelFades fades;
    return fades;
}
