#pragma once
// Hit marks on static level geometry. A shot that hits a wall of a material with decal
// images leaves one square picture lying on the hit triangle, slightly off the surface; it
// stays for a while at full strength, then fades out and is removed.
//
// A plain value: the checkpoint copies it with the rest of the combat state.
#include <cstdint>
#include <vector>

#include "engine/math/Matrix34.h"
#include "engine/math/Vector.h"
#include "game/combat/CollisionMaterial.h"

namespace Tolm {
struct TuningValues;
}

struct Decal {
    // World space, in drawing order.
    Tolm::Vec3 corners[4];
    uint8_t material = 0;
    // Index into the material's decal images.
    int32_t image = 0;
    // Ticks left at full strength.
    int32_t holdTicks = 0;
    float alpha = 1.0f;

    friend bool operator==(const Decal&, const Decal&) = default;
};

class Decals {
public:
    // How far a decal lies off its surface, along the surface normal.
    static constexpr float kLift = 0.02f;
    // Alpha lost per tick once the hold is over.
    static constexpr float kFadePerTick = 0.005f;

    // Places a decal of the given edge length at the hit. hit: the hit's frame, its third
    // column the surface normal, its translation the hit point; a, b, c: the hit triangle.
    // The decal's hold is the whole seconds of tuning value 15; tuning value 14 shrinks the
    // square that must lie on the triangle. Nothing is placed when the material is not in the
    // list or has no decal images, or when the (shrunk) square reaches past the triangle's
    // edges. Returns whether a decal was placed.
    bool place(const std::vector<CollisionMaterial>& materials, const Tolm::TuningValues& tuning,
               const Tolm::Matrix34& hit, float size, int material, const Tolm::Vec3& a, const Tolm::Vec3& b,
               const Tolm::Vec3& c);
    // Once per tick: counts the holds down, fades the decals whose hold is over and removes
    // those faded out (the last decal moves into the gap).
    void age();
    // Into the current frame: each decal's image as a 3D quad in the decal blend class.
    void draw(const std::vector<CollisionMaterial>& materials) const;
    void clear() { decals_.clear(); }

    const std::vector<Decal>& list() const { return decals_; }

    friend bool operator==(const Decals&, const Decals&) = default;

private:
    std::vector<Decal> decals_;
};
