#include "game/combat/weapons/ShotQueue.h"

ShotQueue::ShotQueue(int owner, Mechanic* manager, uint32_t delayMs)
    : capacity((delayMs + 9) / 10), delay(delayMs), player(owner), mechanic(manager) {
    entries.resize(capacity + 1);
}

bool ShotQueue::push(const Tolm::Vec3&, const Tolm::Vec3&, float, int, Level::Level*, bool, const Tolm::Matrix44&,
                     float) {
    return false;
}

void ShotQueue::update() {}

void ShotQueue::clear() { head = tail = 0; }
