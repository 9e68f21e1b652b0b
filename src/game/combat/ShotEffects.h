#pragma once
// Short-lived animated objects that shooting leaves at the weapon (muzzle smoke and the
// like). At most one is added per 0.1 s; each plays four frames of its model and is then
// dropped. They live in a fixed ring: a full ring overwrites its oldest entry.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/math/Matrix34.h"

namespace Tolm {
class Object;
}

struct ShotEffect {
    Tolm::Matrix34 matrix;
    float frame = 0.0f;
    Tolm::Object* object = nullptr;
};

class ShotEffectRing {
public:
    static constexpr int kSize = 50;
    // Milliseconds that must pass between two entries.
    static constexpr int32_t kIntervalMs = 100;
    // The frame at which an entry is dropped.
    static constexpr float kLastFrame = 4.0f;

    ShotEffectRing();

    // Adds an entry at frame 0 unless the last one was added less than kIntervalMs ago.
    void add(const Tolm::Matrix34& matrix, Tolm::Object* object);
    // Once per tick: advances the clock and every live entry's frame by its model's frame
    // rate (a loaded model of rate 0 at once to kLastFrame, one still loading not at all), then
    // drops the oldest entry once it has reached kLastFrame (one per tick at most).
    void tick();
    // Into the current frame: every live entry's object at its matrix and frame. Answers how
    // many it drew.
    int draw() const;

    int liveCount() const { return live_; }
    // The i-th live entry, 0 the oldest.
    const ShotEffect& live(int i) const { return entries_[static_cast<size_t>((start_ + i) % kSize)]; }

private:
    std::vector<ShotEffect> entries_;
    int32_t live_ = 0;
    int32_t start_ = 0;
    int32_t end_ = 0;
    // Counted in whole milliseconds so that ten ticks make exactly one interval.
    int32_t sinceAddMs_ = 0;
};
