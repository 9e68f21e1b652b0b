#include "game/combat/QuickTimeEvent.h"

QuickTimeEvent::QuickTimeEvent() { reset(); }

void QuickTimeEvent::reset() {}

int QuickTimeEvent::start(int, Level::Level&, float, int, int, int) { return -1; }

void QuickTimeEvent::update(float) {}

void QuickTimeEvent::draw() {}

void QuickTimeEvent::loadAssets(Modul&) {}

QuickTimeEvent& quickTimeEvent() {
    static QuickTimeEvent prompt;
    return prompt;
}
