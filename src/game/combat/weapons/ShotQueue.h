#pragma once
// A player's delayed shots: rays of weapons that fire late wait here for the queue's delay and
// are then resolved against the world of that moment, at most one per tick. The ring is
// allocated once; a push onto a full ring is refused.
#include <cstdint>
#include <vector>

#include "engine/math/Matrix44.h"
#include "engine/math/Vector.h"

namespace Level {
class Level;
}

struct DelayedShot {
    Tolm::Vec3 start;      // the camera position at the shot
    Tolm::Vec3 direction;  // unit
    float distance = -1.0f;
    int32_t row = 0;
    Level::Level* level = nullptr;
    bool effects = true;
    Tolm::Matrix44 camera;  // the level's camera at the shot
    float damage = 0.0f;
    int32_t remaining = 0;  // ms
    uint32_t round = 0;     // the player's round the ray belongs to (Mechanic::traceShot)
};

// Resolves a delayed shot against the world when its time is up: the combat manager.
class ShotResolver {
public:
    virtual void resolveDelayedShot(int player, DelayedShot& shot) = 0;

protected:
    ~ShotResolver() = default;
};

class ShotQueue {
public:
    // Room for delayMs / 10 shots, rounded up.
    ShotQueue(int player, ShotResolver* resolver, uint32_t delayMs);

    // False (logged once per queue) when the ring is full.
    bool push(const Tolm::Vec3& start, const Tolm::Vec3& direction, float distance, int row, Level::Level* level,
              bool effects, const Tolm::Matrix44& camera, float damage, uint32_t round = 0);
    // One tick: every waiting shot ages 10 ms and the oldest is resolved when its time is up.
    void update();
    // Forgets every waiting shot.
    void clear();

    bool empty() const { return head == tail; }
    // Waiting shots.
    uint32_t size() const { return (tail + slots() - head) % slots(); }

    // One slot more than capacity, so that a full ring is not read as empty.
    std::vector<DelayedShot> entries;
    uint32_t head = 0;
    uint32_t tail = 0;
    uint32_t capacity = 0;  // waiting shots at most
    uint32_t delay = 0;
    int32_t player = 0;
    ShotResolver* resolver = nullptr;
    bool fullLogged = false;

private:
    uint32_t slots() const { return static_cast<uint32_t>(entries.size()); }
};
