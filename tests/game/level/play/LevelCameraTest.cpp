/*
 * Checks the level's camera set-up, its ray tests, particle effects, bonus pop-up rectangles,
 * muzzle flashes and alerts. Each test sets fields on the fixture's level or fills the tables of
 * the fakes, makes the call and compares the state left behind. The combat fake supplies ray hits
 * and muzzle variants, and the HUD fake supplies the helper rectangles. The camera test takes its
 * expected matrices from glm, so the two layouts have to be matched by swapping indices.
 */
#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "LevelFakes.h"
#include "engine/math/Screen.h"
#include "frame/Engine.h"
#include "game/shell/Modul.h"
#include "game/state/GameState.h"

namespace LevelTest {
namespace {

glm::vec3 toGlm(const Tolm::Vec3& v) { return {v.x, v.y, v.z}; }

TEST_F(LevelFixture, ApplyCameraAgreesWithGlm) {
    // Viewing direction in the first column, up in the third, position in the fourth.
    const Tolm::Vec3 eye{3.0f, -4.0f, 2.0f}, forward{0.0f, 1.0f, 0.0f}, up{0.0f, 0.0f, 1.0f};
    Tolm::Matrix44 m;
    // The side vector is forward × up: (0,1,0) × (0,0,1) = (1,0,0). It is written out by hand, so
    // it must change together with forward or up.
    const Tolm::Vec3 side{1.0f, 0.0f, 0.0f};
    for (int r = 0; r < 3; ++r) {
        const float f[3] = {forward.x, forward.y, forward.z}, s[3] = {side.x, side.y, side.z},
                    u[3] = {up.x, up.y, up.z}, e[3] = {eye.x, eye.y, eye.z};
        m.m[r][0] = f[r];
        m.m[r][1] = s[r];
        m.m[r][2] = u[r];
        m.m[r][3] = e[r];
    }
    // The field of view and the clip planes have to be in place before applyCamera, which builds
    // the projection from them.
    level_->cameraFov = 50.0f;
    level_->map.nearClip = 0.5f;
    level_->map.farClip = 800.0f;
    level_->applyCamera(m);

    const glm::mat4 view = glm::lookAt(toGlm(eye), toGlm(eye + forward), toGlm(up));
    const glm::mat4 projection =
        glm::perspective(glm::radians(50.0f), Tolm::screenAspect, 0.5f, 800.0f);
    // glm indexes column first, so view[j][i] is row i, column j of the engine's matrix. The view
    // is compared over three rows, the projection below over four.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(Tolm::engine.viewMatrix.m[i][j], view[j][i], 1e-5f) << i << j;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(Tolm::engine.projection.m[i][j], projection[j][i], 1e-4f) << i << j;
    EXPECT_EQ(Tolm::engine.cameraPair[0], 0.5f);
    EXPECT_EQ(Tolm::engine.cameraPair[1], 800.0f);
    // The listener sits at the eye, looking along the camera.
    const glm::mat4 inverse = glm::inverse(view);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(listenerMatrix.m[i][j], inverse[j][i], 1e-4f) << i << j;
}

TEST_F(LevelFixture, RayTestsCompareTheHitWithTheTarget) {
    struct Case {
        const char* name;
        int index;
        float distance;
        bool visible, sunlight;
    } cases[] = {
        {"nothing hit", -1, 0.0f, true, true},
        {"hit exactly at the target", 2, 10.0f, true, false},
        {"hit beyond the target", 2, 12.0f, true, false},
        {"hit before the target", 2, 9.5f, false, false},
    };
    // The target lies 10 away, since 6² + 8² = 100, and the direction is the same vector at unit
    // length. The case distances 9.5, 10 and 12 are measured against that 10.
    const Tolm::Vec3 origin{0.0f, 0.0f, 0.0f}, target{6.0f, 8.0f, 0.0f}, direction{0.6f, 0.8f, 0.0f};
    for (const Case& c : cases) {
        combat->rayHit = {c.index, c.distance};
        // A hit at or beyond the target leaves it visible. For sunlight the distance does not
        // count: a hit at 12, past the target, still blocks it.
        EXPECT_EQ(level_->rayTest.isVisible(origin, target, direction), c.visible) << c.name;
        EXPECT_EQ(level_->sunlightRayTest.isVisible(origin, target, direction), c.sunlight) << c.name;
    }
}

TEST_F(LevelFixture, TimedEffectsTakeTheirDurationFromTheList) {
    activatePlayers({0});
    level_->start();
    ParticleSystemDef sparks;
    sparks.name = "sparks";
    sparks.emitters.resize(1);
    level_->particles.addSystem(sparks);
    // The measured time ends up 35 ms short of the given one: 2.0 s gives 1965, and 0.034 s gives
    // 34 - 35 = -1. The second value is chosen to land on -1, which means endless when a caller
    // passes it directly.
    Level::particleDurations() = {Level::measureParticleDuration("sparks", 2.0f),
                                  Level::measureParticleDuration("blink", 0.034f)};
    const Tolm::Matrix34 at;
    const float pair[2] = {1.0f, 2.0f}, colour[3] = {1.0f, 1.0f, 1.0f}, zone[3] = {};
    // The spawn calls run while this table is being filled. A braced list is evaluated from left
    // to right, so the effects get ids 0 to 4 in the order of the rows, and the loop below relies
    // on that.
    struct Case {
        const char* name;
        int id;
        int duration;
        bool endless;
    } cases[] = {
        {"listed", level_->spawnParticleEffect("sparks", at, pair, pair, pair, colour, "", zone), 1965, false},
        {"missing", level_->spawnParticleEffect("fog", at, pair, pair, pair, colour, "", zone), 0, false},
        {"measured -1 still ends", level_->spawnParticleEffect("blink", at, pair, pair, pair, colour, "", zone), -1,
         false},
        {"given -1 never ends", level_->spawnParticleEffectEx("sparks", at, -1, zone, pair, pair, pair, colour, ""), -1,
         true},
        {"given time", level_->spawnParticleEffectEx("sparks", at, 300, zone, pair, pair, pair, colour, ""), 300,
         false},
    };
    ASSERT_EQ(level_->timedEffects.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const Level::TimedEffect& e = level_->timedEffects[i];
        EXPECT_EQ(c.id, static_cast<int>(i)) << c.name;
        EXPECT_EQ(e.remainingMs, c.duration) << c.name;
        EXPECT_EQ(e.endless, c.endless) << c.name;
        // The first three rows come from spawnParticleEffect, the last two from
        // spawnParticleEffectEx, which leaves countsAlways off.
        EXPECT_EQ(e.countsAlways, i < 3) << c.name;
    }
    ASSERT_NE(level_->findEmitterInstance(0), nullptr);
    EXPECT_EQ(level_->findEmitterInstance(0)->speedScale, 1.0f);
    EXPECT_TRUE(level_->stopEmitterInstance(0));
}

TEST_F(LevelFixture, BloodEffectsNeedTheBloodOption) {
    activatePlayers({0});
    level_->start();
    // The option is cleared after start and read from the profile of slot 0, the one active
    // player. The refused effect returns -1 and adds no entry to the list.
    GameState::instance()->players[0].profile.options.showBlood = 0;
    const Tolm::Matrix34 at;
    const float pair[2] = {1.0f, 1.0f}, colour[3] = {1.0f, 1.0f, 1.0f}, zone[3] = {};
    EXPECT_EQ(level_->spawnParticleEffect("zq3_krew_a", at, pair, pair, pair, colour, "", zone), -1);
    EXPECT_TRUE(level_->timedEffects.empty());
}

TEST_F(LevelFixture, BonusPopupRectanglesBlendFromStartToEnd) {
    // Player indices are 0-based and the names 1-based, so player 1 reads the P2 rectangles. The
    // blend runs from t = 1 to t = 2: at 1.5 the result is halfway, (0 + 10) / 2 = 5 for x and (2
    // + 4) / 2 = 3 for the width. Players -1 and 4 get zeros.
    hud.rects[u"HELPER_BonusP2"] = {0.0f, 0.0f, 2.0f, 4.0f};
    hud.rects[u"HELPER_BonusEndP2"] = {10.0f, 20.0f, 4.0f, 8.0f};
    struct Case {
        float t;
        int player;
        std::array<float, 4> rect;
    } cases[] = {
        {0.5f, 1, {0.0f, 0.0f, 2.0f, 4.0f}},
        {1.0f, 1, {0.0f, 0.0f, 2.0f, 4.0f}},
        {1.5f, 1, {5.0f, 10.0f, 3.0f, 6.0f}},
        {2.0f, 1, {10.0f, 20.0f, 4.0f, 8.0f}},
        {1.5f, 4, {0.0f, 0.0f, 0.0f, 0.0f}},
        {1.5f, -1, {0.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        float out[4];
        level_->bonusPopupRect(c.t, c.player, out);
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(out[i], c.rect[static_cast<size_t>(i)]) << c.t << " " << c.player;
    }
}

TEST_F(LevelFixture, MuzzleFlashesHighlightsAndAlerts) {
    activatePlayers({0});
    level_->start();
    EXPECT_EQ(level_->muzzleFlashVariant(0), -1);
    level_->startMuzzleFlash(0, 80);
    EXPECT_EQ(level_->muzzleFlashVariant(0), 0);
    // The time is capped at 65535, so 70000 does not wrap round. The fake combat picks the
    // previous variant plus one, which is why the variants run from -1 to 0 and then 1.
    level_->startMuzzleFlash(0, 70000);
    EXPECT_EQ(level_->muzzleFlash[0].timeMs, 65535);
    EXPECT_EQ(level_->muzzleFlashVariant(0), 1);
    EXPECT_EQ(level_->muzzleFlash[0].previousVariant, 1);

    EXPECT_EQ(level_->flashAmmo(2), 2);
    EXPECT_EQ(level_->ammoHighlightMs[2], 500);

    // Indices outside the available buttons must answer false and not read past them.
    EXPECT_FALSE(level_->pathButtonDown(-1, 0));
    EXPECT_FALSE(level_->pathButtonDown(5, 0));

    // An alert within twice its radius of the camera shakes it.
    level_->camera.m[0][3] = 10.0f;
    // The camera is at x = 10 and the alert at 13, so 3 away. Radius 1 reaches 2 and does not
    // shake it, radius 2 reaches 4 and does. Both alerts are still passed on to the combat.
    level_->alert({13.0f, 0.0f, 0.0f}, 1.0f, "boom", 0.0f);
    EXPECT_FALSE(level_->hitCamActive);
    level_->alert({13.0f, 0.0f, 0.0f}, 2.0f, "boom", 0.0f);
    EXPECT_TRUE(level_->hitCamActive);
    EXPECT_EQ(combat->count("alert"), 2);
    level_->splashDamage({}, 1.0f, -1, 5.0f, true);
    EXPECT_EQ(combat->count("splashDamage"), 1);
}

}  // namespace
}  // namespace LevelTest
