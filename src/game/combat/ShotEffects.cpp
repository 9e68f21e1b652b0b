#include "game/combat/ShotEffects.h"

#include <algorithm>

#include "scene/object/Object.h"

namespace {

constexpr int32_t kTickMs = 10;
constexpr float kTickSeconds = 0.01f;
// Only the effect layer of the weapon effect models is shown.
constexpr const char* kEffectLayers = "00000000000001";

// A loaded model whose rate is 0 would never reach its last frame: it plays out at once. A
// model still loading holds its entry at frame 0.
float framesPerTick(Tolm::Object& object) {
    if (!object.isReady()) return 0.0f;
    const float fps = object.fps();
    return fps > 0.0f ? fps * kTickSeconds : ShotEffectRing::kLastFrame;
}

}  // namespace

ShotEffectRing::ShotEffectRing() : entries_(kSize) {}

void ShotEffectRing::add(const Tolm::Matrix34& matrix, Tolm::Object* object) {
    if (sinceAddMs_ < kIntervalMs) return;
    sinceAddMs_ = 0;
    entries_[static_cast<size_t>(end_)] = {matrix, 0.0f, object};
    end_ = (end_ + 1) % kSize;
    // A full ring gives up its oldest entry rather than losing track of its live range.
    if (live_ == kSize)
        start_ = end_;
    else
        ++live_;
}

void ShotEffectRing::tick() {
    // Only whether an interval has passed counts: the clock stops there, so weeks without an
    // entry never carry it past the int range.
    sinceAddMs_ = std::min(sinceAddMs_ + kTickMs, kIntervalMs);
    for (int i = 0; i < live_; ++i) {
        ShotEffect& entry = entries_[static_cast<size_t>((start_ + i) % kSize)];
        if (entry.object) entry.frame += framesPerTick(*entry.object);
    }
    if (live_ > 0 && entries_[static_cast<size_t>(start_)].frame >= kLastFrame) {
        --live_;
        start_ = (start_ + 1) % kSize;
    }
}

int ShotEffectRing::draw() const {
    int drawn = 0;
    for (int i = 0; i < live_; ++i) {
        const ShotEffect& entry = live(i);
        if (!entry.object) continue;
        entry.object->draw(&entry.matrix, entry.frame, kEffectLayers, 1.0f, 1, 1, 1, 1, nullptr, 0);
        ++drawn;
    }
    return drawn;
}
