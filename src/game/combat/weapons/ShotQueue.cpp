/*
 * A ring of shots in the order they were fired: push writes at tail, update ages them and hands
 * the one at head to the resolver. All start with the same delay, so the head is the next one due.
 */
#include "game/combat/weapons/ShotQueue.h"

#include "engine/core/Log.h"

// A delay of 25 ms gives (25 + 9) / 10 = 3 waiting shots in four entries.
ShotQueue::ShotQueue(int owner, ShotResolver* shotResolver, uint32_t delayMs)
    : capacity((delayMs + 9) / 10), delay(delayMs), player(owner), resolver(shotResolver) {
    entries.resize(capacity + 1);
}

bool ShotQueue::push(const Tolm::Vec3& start, const Tolm::Vec3& direction, float distance, int row,
                     Level::Level* level, bool effects, const Tolm::Matrix44& camera, float damage, uint32_t round) {
    if (size() >= capacity) {
        if (!fullLogged)
            Tolm::logWarning(Tolm::engineLog, "player %d: %u delayed shots wait; more are refused\n", player, capacity);
        fullLogged = true;
        return false;
    }
    DelayedShot& shot = entries[tail];
    shot = {start, direction, distance, row, level, effects, camera, damage, static_cast<int32_t>(delay), round};
    tail = (tail + 1) % slots();
    return true;
}

void ShotQueue::update() {
    if (empty()) return;
    for (uint32_t i = head; i != tail; i = (i + 1) % slots()) entries[i].remaining -= 10;
    DelayedShot& shot = entries[head];
    if (shot.remaining > 0) return;
    // Advanced before the call; the spare entry keeps a push from the resolver off this shot.
    head = (head + 1) % slots();
    if (resolver != nullptr) resolver->resolveDelayedShot(player, shot);
}

void ShotQueue::clear() { head = tail = 0; }
