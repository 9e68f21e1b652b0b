// The weapon's poses in the player's view and the footsteps of the weapon bob.
#include <gtest/gtest.h>

#include <cmath>

#include "WeaponFixture.h"
#include "game/level/Level.h"
#include "game/level/LevelRecords.h"
#include "game/shell/PlayerControls.h"

namespace WeaponTest {
namespace {

void expectNear(const Tolm::Matrix34& actual, const Tolm::Matrix34& expected) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(actual.m[i][j], expected.m[i][j], 1e-4f) << i << "," << j;
}

class Pose : public WeaponFixture {
protected:
    void SetUp() override {
        WeaponFixture::SetUp();
        // The camera at (5, 6, 7) looks along +y with +z up; its second column is -x.
        camera = Tolm::Matrix44();
        camera.m[0][0] = 0, camera.m[1][0] = 1, camera.m[2][0] = 0;
        camera.m[0][1] = -1, camera.m[1][1] = 0, camera.m[2][1] = 0;
        camera.m[0][2] = 0, camera.m[1][2] = 0, camera.m[2][2] = 1;
        camera.m[0][3] = 5, camera.m[1][3] = 6, camera.m[2][3] = 7;
        level().cameraFov = 60.0f;
        level().applyCamera(camera);
    }
    WeaponInstance& posed(const char* text) {
        WeaponDef& def = define("rifle", text);
        def.nodesBound = true;
        // Lowered one unit down; in cover one unit to the right.
        def.hideNode.setTranslation({0, 0, -1});
        def.coverNode.setTranslation({1, 0, 0});
        return arm(def);
    }
};

TEST_F(Pose, AimsThroughThePointer) {
    WeaponInstance& w = posed("Weapon object: gun.3DN\n");
    // The mouse moves the pointer from the centre 108 pixels right and 72 up: on the 720
    // pixels high view, (0.3, -0.2).
    PlayerControls& controls = *PlayerControls::instance();
    mouseMove(100, 100);
    pollButtons();
    controls.clearPointer(0);
    mouseMove(208, 28);
    tick();
    ASSERT_NEAR(controls.pointerPosition(0).x, 0.3f, 1e-5f);
    ASSERT_NEAR(controls.pointerPosition(0).y, -0.2f, 1e-5f);
    // Through the pointer at 60 degrees: forward + 0.3 tan 30 to the right (+x) + 0.2 tan 30
    // up (screen y grows downwards), normalised: (0.17321, 1, 0.11547) / 1.02152. Right = d x
    // up, normalised; up' = r x d.
    const float n = 1.0215164f;
    const Tolm::Vec3 d{0.17321f / n, 1.0f / n, 0.11547f / n};
    const float rn = std::sqrt(1.0f + 0.17321f * 0.17321f);
    const Tolm::Vec3 r{1.0f / rn, -0.17321f / rn, 0.0f};
    const Tolm::Vec3 u = Tolm::cross(r, d);
    const Tolm::Matrix34 aimed(r.x, d.x, u.x, 5, r.y, d.y, u.y, 6, r.z, d.z, u.z, 7);
    expectNear(w.barrelMatrix, aimed);
    expectNear(w.aimMatrix, aimed);
    expectNear(w.throwMatrix, aimed);
    expectNear(w.poseMatrix, aimed);
    expectNear(w.bodyMatrix, aimed);
}

TEST_F(Pose, BlendsTowardsTheLoweredAndCoverPoses) {
    WeaponInstance& w = posed("Weapon object: gun.3DN\nTRACING_OFF\n");
    PlayerControls::instance()->pointers[0] = {0.3f, -0.2f};
    w.lowered = 0.5f;
    host.coverBlend = 0.5f;
    tick();
    // Without tracing the aim is the screen centre: the camera's own frame with x = forward x up.
    const Tolm::Matrix34 aimed(1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7);
    expectNear(w.barrelMatrix, aimed);
    // The lowered and cover poses keep the camera's own turn (x to y) and lie one unit below
    // and one unit to the camera's side (+y): a quarter aimed, a quarter lowered, half in cover.
    const Tolm::Matrix34 posed(0.25f, -0.75f, 0, 5, 0.75f, 0.25f, 0, 6.5f, 0, 0, 1, 6.75f);
    expectNear(w.poseMatrix, posed);
    expectNear(w.bodyMatrix, posed);
}

TEST_F(Pose, KickWithoutRecoilAnimationMovesOnlyTheBody) {
    WeaponInstance& w = posed("Weapon object: gun.3DN\nTRACING_OFF\nAutoShoot Time: 0.04\n");
    hold({kButtonFire});
    tick(3);
    // Two ticks into the cycle of four: sin(pi / 2), the full 0.025 back along the aim.
    EXPECT_NEAR(w.cycle, 0.5f, 1e-5f);
    expectNear(w.aimMatrix, Tolm::Matrix34(1, 0, 0, 5, 0, 1, 0, 6 - 0.025f, 0, 0, 1, 7));
    expectNear(w.barrelMatrix, Tolm::Matrix34(1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7));
    expectNear(w.poseMatrix, w.barrelMatrix);
}

TEST_F(Pose, BobPlaysFootstepsAtHalfHeightForTheMainPlayerOnly) {
    level().state = Level::RunState::Rail;
    level().ground = "ground";
    static char stepSound;
    Level::footstepSets()["ground"] = {reinterpret_cast<Tolm::Sound_Buffer*>(&stepSound)};
    WeaponInstance& w = posed("Weapon object: gun.3DN\n");
    bob = true;
    const auto steps = [&] {
        int count = 0;
        for (const auto& p : audio.played) count += p.sound == reinterpret_cast<Tolm::Sound_Buffer*>(&stepSound);
        return count;
    };
    const float pi = 3.14159265f;
    // sin goes 0, up through 0.5, to 1, down through 0.5 and 0 to -1 and back up through -0.5.
    const float phases[] = {0.0f, 0.4f, 0.6f, pi / 2, 2.5f, 2.7f, pi, 3.5f, 3.7f, 3 * pi / 2, 5.5f, 5.8f};
    const int expected[] = {0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4};
    for (size_t i = 0; i < std::size(phases); ++i) {
        host.walkPhase = phases[i];
        tick();
        EXPECT_EQ(steps(), expected[i]) << "phase " << phases[i];
    }
    const Tolm::Vec3 bobbed = w.throwMatrix.translation();
    EXPECT_NEAR(bobbed.z, 7.0f + 0.005f * std::sin(5.8f), 1e-5f);
    host.mainPlayer = 1;
    host.walkPhase = 0.0f;
    tick();
    host.walkPhase = 0.6f;
    tick();
    EXPECT_EQ(steps(), 4) << "another player's weapon plays none";
}

}  // namespace
}  // namespace WeaponTest
