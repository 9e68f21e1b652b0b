#pragma once
// A screen that does nothing on any of its calls: the stand-in where a test, a benchmark or a
// fuzz frame needs a screen (a level's owner, the screen under a popup) but none of its work.
#include "game/shell/Modul.h"

class IdleScreen : public Modul {
public:
    void update() override {}
    void render() override {}
    void start() override {}
    void loadResources() override {}
    void refreshHints() override {}
};
