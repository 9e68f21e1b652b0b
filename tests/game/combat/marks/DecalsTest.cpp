// Hit decals: where a decal may lie on its triangle, how long it holds and fades, and how a
// faded decal leaves the list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RandomSeeds.h"
#include "game/combat/Decals.h"
#include "game/shell/Tweaks.h"

namespace {

using Tolm::Matrix34;
using Tolm::Vec3;

// Two decal images per material; the images are never drawn here, only counted.
Tolm::Image* fakeImage(int i) {
    static char images[4];
    return reinterpret_cast<Tolm::Image*>(&images[i]);
}

std::vector<CollisionMaterial> materials() {
    std::vector<CollisionMaterial> list(2);
    list[0].name = "bare";
    list[1].name = "concrete";
    list[1].decals = {fakeImage(0), fakeImage(1)};
    return list;
}

Tolm::TuningValues tuningWith(const std::vector<std::string>& lines) {
    std::vector<std::string> file = {"tuning"};
    file.insert(file.end(), lines.begin(), lines.end());
    return Tolm::parseTweaks(file);
}

// The hit triangle: a right triangle on z = 0 with legs of 2 along x and y from (-1, -1).
const Vec3 kA{-1, -1, 0}, kB{1, -1, 0}, kC{-1, 1, 0};

Matrix34 hitAt(float x, float y) { return Matrix34(1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, 0); }

void expectNear(const Vec3& got, const Vec3& want) {
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
    EXPECT_NEAR(got.z, want.z, 1e-5f);
}

TEST(Decals, PlacedOnlyWhereTheTestedSquareLiesOnTheHitTriangle) {
    const std::vector<CollisionMaterial> list = materials();
    const struct {
        const char* name;
        int material;
        float x, y, size;
        const char* tuning14;
        bool placed;
    } cases[] = {
        {"inside the triangle", 1, -0.5f, -0.5f, 0.4f, "0", true},
        {"over the bottom edge", 1, -0.5f, -0.5f, 1.2f, "0", false},
        {"over the long edge", 1, -0.1f, -0.1f, 0.4f, "0", false},
        {"over the edge, but the shrunk square fits", 1, -0.5f, -0.5f, 1.2f, "0.5", true},
        {"shrinking beyond 1 tests a point", 1, -0.1f, -0.1f, 10.0f, "3", true},
        {"a growing shrink factor is held at no shrink", 1, -0.1f, -0.1f, 0.4f, "-1", false},
        {"a material without decal images", 0, -0.5f, -0.5f, 0.4f, "0", false},
        {"no material (255)", 255, -0.5f, -0.5f, 0.4f, "0", false},
        {"a material past the list", 2, -0.5f, -0.5f, 0.4f, "0", false},
        {"a negative material", -1, -0.5f, -0.5f, 0.4f, "0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Decals decals;
        const bool placed = decals.place(list, tuningWith({std::string("14:") + c.tuning14}), hitAt(c.x, c.y), c.size,
                                         c.material, kA, kB, kC);
        EXPECT_EQ(placed, c.placed);
        EXPECT_EQ(decals.list().size(), c.placed ? 1u : 0u);
    }
}

TEST(Decals, CornersAreTheFullSquareLiftedOffTheSurfaceAlongItsNormal) {
    const std::vector<CollisionMaterial> list = materials();
    // A wall facing -y: the hit frame's x runs along the wall, its y up, its z out of the wall.
    const Matrix34 hit(1, 0, 0, 2, 0, 0, -1, 5, 0, 1, 0, 1);
    const Vec3 a{0, 5, 0}, b{4, 5, 0}, c{0, 5, 4};
    // Only the middle half of the square must lie on the triangle.
    const Tolm::TuningValues halfTested = tuningWith({"14:0.5"});
    Decals decals;
    ASSERT_TRUE(decals.place(list, halfTested, hit, 2.0f, 1, a, b, c));
    const Decal& d = decals.list()[0];
    const Vec3 want[4] = {{1, 4.98f, 0}, {1, 4.98f, 2}, {3, 4.98f, 2}, {3, 4.98f, 0}};
    for (int i = 0; i < 4; ++i) expectNear(d.corners[i], want[i]);
    EXPECT_EQ(d.material, 1);
    EXPECT_EQ(d.alpha, 1.0f);

    // The image is the next random draw modulo the material's image count.
    for (int draw : {0, 1, 32767}) {
        CombatTest::seedForNext(draw);
        ASSERT_TRUE(decals.place(list, halfTested, hit, 2.0f, 1, a, b, c));
        EXPECT_EQ(decals.list().back().image, draw % 2) << draw;
    }
}

TEST(Decals, HoldWholeSecondsThenFadeOverTwoHundredTicksThenGo) {
    const std::vector<CollisionMaterial> list = materials();
    Decals decals;
    ASSERT_TRUE(decals.place(list, tuningWith({"15:2.9"}), hitAt(-0.5f, -0.5f), 0.4f, 1, kA, kB, kC));
    EXPECT_EQ(decals.list()[0].holdTicks, 200);
    for (int tick = 1; tick < 200; ++tick) decals.age();
    EXPECT_EQ(decals.list()[0].alpha, 1.0f) << "full strength through the hold";
    decals.age();
    EXPECT_EQ(decals.list()[0].holdTicks, 0);
    EXPECT_FLOAT_EQ(decals.list()[0].alpha, 0.995f) << "the tick the hold runs out fades";
    for (int tick = 201; tick < 400; ++tick) decals.age();
    ASSERT_EQ(decals.list().size(), 1u);
    EXPECT_NEAR(decals.list()[0].alpha, 0.0f, 1e-5f);
    EXPECT_EQ(decals.list()[0].holdTicks, 0);
    decals.age();
    EXPECT_TRUE(decals.list().empty()) << "gone on the tick alpha drops below 0";
}

// Tuning lifetimes whose ticks pass the 32-bit range saturate: a very long one holds, and a
// very negative one fades at once like any hold of 0 or less.
TEST(Decals, LifetimesBeyondTheTickRangeHoldOrFadeInsteadOfWrapping) {
    const std::vector<CollisionMaterial> list = materials();
    const struct {
        const char* tuning15;
        int holdTicks;
        float alphaAfterATick;
    } cases[] = {
        {"15:30000000", 2147483647, 1.0f},
        {"15:9999999999", 2147483647, 1.0f},
        {"15:-30000000", -2147483647, 0.995f},
        {"15:-9999999999", -2147483647, 0.995f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tuning15);
        Decals decals;
        ASSERT_TRUE(decals.place(list, tuningWith({c.tuning15}), hitAt(-0.5f, -0.5f), 0.4f, 1, kA, kB, kC));
        EXPECT_EQ(decals.list()[0].holdTicks, c.holdTicks);
        decals.age();
        ASSERT_EQ(decals.list().size(), 1u);
        EXPECT_FLOAT_EQ(decals.list()[0].alpha, c.alphaAfterATick);
    }
}

TEST(Decals, TheLastDecalFillsTheGapAndAgesInTheSamePass) {
    const std::vector<CollisionMaterial> list = materials();
    Decals decals;
    // A decal without hold fades at once and is gone after 201 ticks.
    ASSERT_TRUE(decals.place(list, tuningWith({"15:0"}), hitAt(-0.5f, -0.5f), 0.4f, 1, kA, kB, kC));
    for (int tick = 0; tick < 200; ++tick) decals.age();
    ASSERT_TRUE(decals.place(list, tuningWith({"15:5"}), hitAt(-0.6f, -0.6f), 0.4f, 1, kA, kB, kC));
    ASSERT_TRUE(decals.place(list, tuningWith({"15:3"}), hitAt(-0.7f, -0.7f), 0.4f, 1, kA, kB, kC));
    decals.age();
    ASSERT_EQ(decals.list().size(), 2u);
    EXPECT_EQ(decals.list()[0].holdTicks, 299) << "the last decal moved into the gap, aged once";
    EXPECT_EQ(decals.list()[1].holdTicks, 499);
}

}  // namespace
