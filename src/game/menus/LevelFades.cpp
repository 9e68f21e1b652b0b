#include "game/menus/LevelFades.h"

#include "game/menus/Fade.h"

void LevelFades::fadeIn(Modul* parent, int ms) { Fade::instance()->fadeIn(parent, false, ms); }
void LevelFades::fadeOut(Modul* parent, int ms) { Fade::instance()->fadeOut(parent, false, ms); }

LevelFades& levelFades() {
    static LevelFades fades;
    return fades;
}
