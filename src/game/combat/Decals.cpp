#include "game/combat/Decals.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "draw2d/Image.h"
#include "engine/math/Random.h"
#include "engine/math/Ray.h"
#include "game/shell/TuningIds.h"
#include "game/shell/Tweaks.h"

namespace {

constexpr int kTicksPerSecond = 100;
// The decal blend class and the plain quad kind.
constexpr int kDecalBlend = 2;
constexpr int kPlainQuad = 0;

// The tuning file may ask for a lifetime whose ticks pass the 32-bit range (a modder making
// decals stay for good): it saturates rather than wrapping round to a hold of the other sign.
// The low end stops one short of the smallest value, which ageing could not count down.
int32_t holdTicks(int seconds) {
    const int64_t ticks = static_cast<int64_t>(seconds) * kTicksPerSecond;
    constexpr int64_t most = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::clamp(ticks, -most, most));
}

Tolm::Vec3 onSurface(const Tolm::Matrix34& hit, float x, float y, const Tolm::Vec3& lift) {
    return hit.transformPoint({x, y, 0.0f}) + lift;
}

}  // namespace

bool Decals::place(const std::vector<CollisionMaterial>& materials, const Tolm::TuningValues& tuning,
                   const Tolm::Matrix34& hit, float size, int material, const Tolm::Vec3& a, const Tolm::Vec3& b,
                   const Tolm::Vec3& c) {
    // Colliders without a material carry 255, which names no entry.
    if (material < 0 || static_cast<size_t>(material) >= materials.size()) return false;
    const std::vector<Tolm::Image*>& images = materials[static_cast<size_t>(material)].decals;
    if (images.empty()) return false;

    Decal decal;
    decal.material = static_cast<uint8_t>(material);
    decal.holdTicks = holdTicks(tuning.whole[Tolm::kTuningDecalHoldSeconds]);
    decal.image = Tolm::randomInt() % static_cast<int>(images.size());

    const Tolm::Vec3 lift = hit.column(2) * kLift;
    // The square tested against the triangle may be smaller than the one drawn, so that a
    // decal may hang a little over an edge.
    const float h = std::clamp(1.0f - tuning.number[Tolm::kTuningDecalShrink], 0.0f, 1.0f) * size * 0.5f;
    const float test[4][2] = {{h, -h}, {h, h}, {-h, h}, {-h, -h}};
    for (const auto& corner : test) {
        const Tolm::Vec3 p = onSurface(hit, corner[0], corner[1], lift);
        Tolm::Vec3 point;
        float t = 0.0f;
        if (!Tolm::rayTriangle(p.x, p.y, p.z, lift.x, lift.y, lift.z, a, b, c, point, t)) return false;
    }

    const float s = size * 0.5f;
    const float drawn[4][2] = {{-s, -s}, {-s, s}, {s, s}, {s, -s}};
    for (int i = 0; i < 4; ++i) decal.corners[i] = onSurface(hit, drawn[i][0], drawn[i][1], lift);
    decals_.push_back(decal);
    return true;
}

void Decals::age() {
    for (size_t i = 0; i < decals_.size();) {
        Decal& decal = decals_[i];
        if (--decal.holdTicks <= 0) {
            decal.holdTicks = 0;
            decal.alpha -= kFadePerTick;
        }
        if (decal.alpha < 0.0f) {
            // The last decal takes the gap and is aged on this same pass.
            decal = decals_.back();
            decals_.pop_back();
            continue;
        }
        ++i;
    }
}

void Decals::draw(const std::vector<CollisionMaterial>& materials) const {
    for (const Decal& decal : decals_) {
        // A later level load may have replaced the materials under a decal.
        if (decal.material >= materials.size()) continue;
        const std::vector<Tolm::Image*>& images = materials[decal.material].decals;
        if (decal.image < 0 || static_cast<size_t>(decal.image) >= images.size() || !images[decal.image]) continue;
        const float colour[4] = {1.0f, 1.0f, 1.0f, decal.alpha};
        images[static_cast<size_t>(decal.image)]->drawQuad3D(kDecalBlend, decal.corners, colour, kPlainQuad);
    }
}
