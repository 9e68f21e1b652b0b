#pragma once
// A grenade, rocket or shell in flight. The combat manager launches them for the weapons,
// moves them every tick (gravity, bounces off the collision world) and explodes them when
// their fuse runs out or, when their kind says so, when a bounce leaves them crawling.
#include <cstdint>

#include "engine/math/Vector.h"

struct Projectile {
    int32_t type = -1;  // index of its ProjectileDef
    int32_t fuse = 0;   // ms
    Tolm::Vec3 velocity;          // units per tick
    Tolm::Vec3 previousVelocity;  // at the start of the last tick; the drawing faces along it
    float frame = 0.0f;           // model animation frame, advanced by the drawing
    bool turned = false;
    Tolm::Vec3 position;
    int32_t player = 0;  // who launched it
    int32_t trail = -1;  // the trail effect's id, -1 for none
};

// A crawl below this squared speed (units per tick) after a bounce sets off a projectile with
// low-speed detonation.
constexpr float kLowSpeedSquared = 0.00005f;
