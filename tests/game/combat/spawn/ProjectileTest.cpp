// Projectiles in flight: launch, fuse, bounces off the collision world and the explosion.
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "CombatFixtures.h"
#include "ShotFixture.h"
#include "engine/core/Log.h"
#include "game/combat/CollisionWorld.h"
#include "game/combat/CombatLists.h"
#include "game/combat/weapons/Weapon.h"
#include "game/level/Level.h"
#include "game/particles/ParticleTypes.h"
#include "game/state/GameState.h"

namespace SpawnTest {
namespace {

// These tests throw projectiles into a live level and step it in 10 ms ticks, reading the results
// from three places: the mechanic's projectile list, the splashes recorded by `armed`, and the
// level's timed effects. SetUp leaves a single grenade definition, which a test adjusts through
// def() before launching. Launches go through spawnProjectile or a weapon where aim, fuse and
// trail matter, and through throwAt where exact positions and velocities do. Checks then follow
// the flight tick by tick until the fuse or a contact removes the projectile and leaves one
// splash.
class ProjectileTest : public ShotFixture {
protected:
    void SetUp() override {
        ShotFixture::SetUp();
        ProjectileDef grenade;
        grenade.name = "grenade";
        grenade.detonationTime = 3.0f;
        grenade.speed = 50.0f;
        grenade.range = 4.0f;
        grenade.damage = 60.0f;
        grenade.particleType = "boom";
        grenade.particleIntens = 6.0f;
        grenade.lowSpeedDetonation = false;
        // The list holds one entry, so type 0 is the only valid index; the launch test relies on
        // -1 and 1 both being out of range.
        mechanic->projectileDefs = {grenade};
    }
    // Hands out a reference into the vector, so edits reach later launches and projectiles already
    // flying. Assigning projectileDefs anew can leave an older reference dangling, so call def()
    // again afterwards.
    ProjectileDef& def() { return mechanic->projectileDefs[0]; }
    // A projectile of the first definition at position moving by velocity each tick.
    Projectile& throwAt(const Tolm::Vec3& position, const Tolm::Vec3& velocity, int fuseMs = 10000) {
        // Bypasses spawnProjectile, so the camera's aim, the definition's speed and fuse, and the
        // trail play no part. The default fuse of 10000 ms is 1000 ticks, longer than any test
        // here runs.
        Projectile p;
        p.type = 0;
        p.fuse = fuseMs;
        p.position = position;
        p.velocity = velocity;
        mechanic->projectiles.push_back(p);
        // The reference points into the vector: another launch or a tick that removes a projectile
        // can invalidate it. The tests therefore index the list again after ticking.
        return mechanic->projectiles.back();
    }
};

TEST_F(ProjectileTest, LaunchFollowsThePointerFromTheCameraWithTheDefinitionsFuse) {
    look({0, 0, 10}, {1, 0, 0});
    tick();
    mechanic->spawnProjectile(0, 0, -1);
    ASSERT_EQ(mechanic->projectiles.size(), 1u);
    const Projectile& p = mechanic->projectiles[0];
    // A fuse argument of -1 means "take the definition's": 3.0 seconds become 3000 ms. The 300
    // passed further down is used as it is.
    EXPECT_EQ(p.fuse, 3000);
    EXPECT_EQ(p.position, (Tolm::Vec3{0, 0, 10}));
    // Velocity is stored per tick, not per second: 50 units a second over a 0.01 s tick give 0.5.
    EXPECT_NEAR(p.velocity.x, 0.5f, 1e-5f);
    EXPECT_NEAR(p.velocity.y, 0.0f, 1e-5f);
    EXPECT_NEAR(p.velocity.z, 0.0f, 1e-5f);
    EXPECT_EQ(p.trail, -1);

    mechanic->spawnProjectile(0, 0, 300);
    EXPECT_EQ(mechanic->projectiles.back().fuse, 300);
    // No definition for the type: nothing is launched.
    mechanic->spawnProjectile(0, -1, -1);
    mechanic->spawnProjectile(0, 1, -1);
    EXPECT_EQ(mechanic->projectiles.size(), 2u);
}

TEST_F(ProjectileTest, ATrailFollowsTheModelsNodeUntilTheExplosion) {
    activatePlayers({0, 1, 2});
    // Borrows the enemy's object as the grenade's model because it has a "head" node to hang the
    // trail on. The definition keeps only a raw pointer, so the enemy must outlive the flight.
    def().model = &enemy->object;
    def().node = "head";
    def().trailType = "smoke";
    def().trailIntens = 9.0f;
    def().gravity = 0.0f;
    look({0, 0, 10}, {0, 1, 0});
    tick();
    // 20 ms last two ticks of flight, and the third sets the projectile off, which is why tick(3)
    // below is enough.
    mechanic->spawnProjectile(0, 0, 20);
    ASSERT_EQ(mechanic->projectiles.size(), 1u);
    const int trail = mechanic->projectiles[0].trail;
    ASSERT_NE(trail, -1);
    // The launch resolves the node's name to an index and stores it in the definition.
    EXPECT_EQ(def().nodeIndex, enemy->object.findNode("head"));
    ASSERT_EQ(level().timedEffects.size(), 1u);
    EXPECT_TRUE(level().timedEffects[0].endless);
    EXPECT_FLOAT_EQ(level().timedEffects[0].intensity[0], 3.0f) << "9 shared by players 0, 1 and 2";

    // The model faces its flight (+y); the head, 2.5 up in the model, stays above it.
    mechanic->drawProjectiles();
    const ParticleEmitterInstance* emitter = level().findEmitterInstance(trail);
    ASSERT_NE(emitter, nullptr);
    const Tolm::Vec3 at = emitter->transform.translation();
    EXPECT_NEAR(at.x, 0.0f, 1e-4f);
    EXPECT_NEAR(at.y, 0.0f, 1e-4f);
    // Nothing has ticked since the launch, so the projectile is still at z 10, and the head's 2.5
    // brings the emitter to 12.5.
    EXPECT_NEAR(at.z, 12.5f, 1e-4f);
    // Column 0 is the model's own x axis; it has been turned onto the flight direction, +y.
    EXPECT_NEAR(emitter->transform.column(0).y, 1.0f, 1e-5f);

    EXPECT_FALSE(emitter->finished);
    tick(3);
    EXPECT_TRUE(mechanic->projectiles.empty());
    // Stopped: finished, or already dropped by the particles.
    const ParticleEmitterInstance* after = level().findEmitterInstance(trail);
    EXPECT_TRUE(after == nullptr || after->finished);
}

TEST_F(ProjectileTest, AFuseLongerThanMillisecondsCanCountKeepsFlying) {
    // 1e7 seconds are 1e10 ms, past the largest int: the fuse holds as long as it can count.
    def().detonationTime = 1e7f;
    def().gravity = 0.0f;
    look({0, 0, 50}, {1, 0, 0});
    tick();
    mechanic->spawnProjectile(0, 0, -1);
    ASSERT_EQ(mechanic->projectiles.size(), 1u);
    // 1e10 does not fit in an int32_t, so the conversion has to clamp to 2147483647 rather than
    // wrap to some arbitrary or negative fuse.
    EXPECT_EQ(mechanic->projectiles[0].fuse, std::numeric_limits<int32_t>::max());
    tick(3);
    EXPECT_EQ(mechanic->projectiles.size(), 1u);
    EXPECT_TRUE(armed->splashes.empty());
    // As far below 0, it goes off on the first tick, as any fuse below 0 does.
    def().detonationTime = -1e7f;
    mechanic->spawnProjectile(0, 0, -1);
    tick();
    // The survivor is the first, long-fused grenade; the second accounts for the single splash.
    EXPECT_EQ(mechanic->projectiles.size(), 1u);
    EXPECT_EQ(armed->splashes.size(), 1u);
}

// 1e999 reads as an infinity. Taken as it is, the launch speed would fly the grenade to NaN and
// the explosion's scales would put NaN into every particle of its effect.
TEST_F(ProjectileTest, FlightAndParticleNumbersPastTheFloatRangeKeepTheirDefaults) {
    // Both ends of each pair are equal, so chance cannot vary the burst. The one-second lifetime
    // keeps the particles alive until the check after the loop.
    ParticleEmitterDef spray;
    spray.particlesPerBurst = {4.0f, 4.0f};
    spray.lifetime = {1.0f, 1.0f};
    spray.launchSpeed = {1.0f, 1.0f};
    spray.zones.push_back({});
    level().particles.addSystem({"boom", {spray}, {}});
    // 1e39 is finite as a double but lies above the largest float, about 3.4e38, so BOUNCE covers
    // a different case from the infinities of 1e999.
    auto archive = CombatTest::makeArchive(
        {{"assets/projectiles/grenade",
          "SPEED: 1e999\nGRAVITY: 0\nDetonation Time: 0.05\nRANGE: 4\nPARTICL TYPE: boom\n"
          "PARTICL POWER: 1e999\nPARTICL SIZE: -1e999\nPARTICL INTENS: 2\nBOUNCE: 1e39\n"}});
    CombatTest::FixtureAssets assets;
    ProjectileDef grenade;
    // The warnings reach stderr only through the debugger output, so it is switched on before
    // capturing and off again afterwards to keep other tests quiet.
    Tolm::setDebuggerOutput(true);
    testing::internal::CaptureStderr();
    grenade.load("assets/projectiles/grenade", assets, *archive);
    const std::string log = testing::internal::GetCapturedStderr();
    Tolm::setDebuggerOutput(false);
    for (const char* field : {"SPEED", "PARTICL POWER", "PARTICL SIZE", "BOUNCE"})
        EXPECT_NE(log.find(std::string("assets/projectiles/grenade: ") + field + " is past the float range"),
                  std::string::npos)
            << field << "\n" << log;
    mechanic->projectileDefs = {grenade};

    look({0, 0, 10}, {1, 0, 0});
    tick();
    mechanic->spawnProjectile(0, 0, -1);
    // The 0.05 s fuse is 50 ms: five ticks of flight and the explosion on the sixth, leaving four
    // more ticks for its particles to move.
    for (int t = 0; t < 10; ++t) {
        tick();
        level().particles.update(0.01f);
        for (const Projectile& p : mechanic->projectiles)
            EXPECT_TRUE(std::isfinite(p.position.x) && std::isfinite(p.position.y) && std::isfinite(p.position.z));
    }
    ASSERT_EQ(armed->splashes.size(), 1u);
    // The explosion sits exactly at the launch point: the rejected SPEED left the default, which
    // does not move the grenade, and gravity is 0.
    EXPECT_EQ(armed->splashes[0].position, (Tolm::Vec3{0, 0, 10}));
    // Without this the loop below would pass on an empty particle list.
    ASSERT_GT(level().particles.particleCount(), 0);
    for (int32_t i = 0; i < level().particles.particleCount(); ++i) {
        const Particle_Instance& p = level().particles.particle(i);
        EXPECT_TRUE(std::isfinite(p.position.x) && std::isfinite(p.position.y) && std::isfinite(p.position.z)) << i;
    }
}

TEST_F(ProjectileTest, AThreeSecondFuseFliesThreeHundredTicks) {
    def().gravity = 0.0f;
    throwAt({0, 0, 50}, {0.01f, 0, 0}, 3000);
    tick(300);
    ASSERT_EQ(mechanic->projectiles.size(), 1u);
    EXPECT_NEAR(mechanic->projectiles[0].position.x, 3.0f, 1e-4f);
    EXPECT_TRUE(armed->splashes.empty());
    // After 300 ticks the fuse stands at 0 and the grenade still flies. Tick 301 sets it off
    // before moving it, so the splash is at x 3.0, not 3.01.
    tick();
    EXPECT_TRUE(mechanic->projectiles.empty());
    ASSERT_EQ(armed->splashes.size(), 1u);
    EXPECT_NEAR(armed->splashes[0].position.x, 3.0f, 1e-4f);
    EXPECT_EQ(armed->splashes[0].radius, 4.0f);
    EXPECT_EQ(armed->splashes[0].damage, 60.0f);
}

TEST_F(ProjectileTest, GravityPullsDownByItsWholeNumberPerTickSquared) {
    def().gravity = 9.0f;
    throwAt({0, 0, 50}, {0, 0, 0});
    tick(2);
    // Each tick adds 9 × 0.01² = 0.0009 of downward velocity, so two ticks make 0.0018.
    EXPECT_NEAR(mechanic->projectiles[0].velocity.z, -0.0018f, 1e-7f);
    // The position moves by the old velocity before gravity is added: 0 in the first tick, 0.0009
    // in the second. The other order would give 0.0027.
    EXPECT_NEAR(mechanic->projectiles[0].position.z, 50.0f - 0.0009f, 1e-5f);
}

TEST_F(ProjectileTest, BouncesReflectOffTheGroundScaledByTheFactor) {
    addGround(0);
    def().gravity = 0.0f;
    struct Case {
        const char* name;
        float bounce;
        bool lowSpeed;
        bool explodes;
    };
    const Case cases[] = {{"half speed back", 0.5f, false, false},
                          {"a dead stop rolls on without low-speed detonation", 0.0f, false, false},
                          {"a dead stop explodes with low-speed detonation", 0.0f, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A grenade that bounced is still flying at the end of its case and would spoil the next
        // one's counts.
        mechanic->projectiles.clear();
        armed->splashes.clear();
        def().bounce = c.bounce;
        def().lowSpeedDetonation = c.lowSpeed;
        throwAt({3, 3, 0.6f}, {0.3f, 0, -0.4f});
        tick();  // 0.6 above the ground: no contact within the tick
        ASSERT_EQ(mechanic->projectiles.size(), 1u);
        EXPECT_EQ(mechanic->projectiles[0].velocity, (Tolm::Vec3{0.3f, 0, -0.4f}));
        tick();  // 0.2 above: the ground is reached within this tick
        EXPECT_EQ(armed->splashes.size(), c.explodes ? 1u : 0u);
        if (c.explodes) {
            EXPECT_TRUE(mechanic->projectiles.empty());
            // The low-speed explosion happens where the tick began, 0.2 above the ground, not at
            // the contact point.
            EXPECT_NEAR(armed->splashes[0].position.z, 0.2f, 1e-5f);
            continue;
        }
        ASSERT_EQ(mechanic->projectiles.size(), 1u);
        const Projectile& p = mechanic->projectiles[0];
        // The factor scales the whole reflected velocity, along the ground as well as away from
        // it: with 0.5, (0.3, 0, -0.4) becomes (0.15, 0, 0.2).
        EXPECT_NEAR(p.velocity.x, 0.3f * c.bounce, 1e-5f);
        EXPECT_NEAR(p.velocity.z, 0.4f * c.bounce, 1e-5f);
    }
}

TEST_F(ProjectileTest, ASharedRocketSplitsItsDamageAndEveryExplosionItsParticles) {
    activatePlayers({0, 1});
    struct Case {
        const char* name;
        float damage;
    };
    // The name alone makes the difference: "bazooka_missile" halves its 60 damage between two
    // players, while "grenade" keeps it whole.
    for (const Case c : {Case{"grenade", 60.0f}, Case{"bazooka_missile", 30.0f}}) {
        SCOPED_TRACE(c.name);
        armed->splashes.clear();
        def().name = c.name;
        throwAt({0, 0, 50}, {}, 0);
        // Effects of the previous case may still be running, so the new explosion is counted
        // against this baseline.
        const size_t effects = level().timedEffects.size();
        tick();
        ASSERT_EQ(armed->splashes.size(), 1u);
        EXPECT_EQ(armed->splashes[0].damage, c.damage);
        ASSERT_EQ(level().timedEffects.size(), effects + 1);
        EXPECT_FLOAT_EQ(level().timedEffects.back().intensity[0], 2.0f) << "6 shared by three";
    }
}

// A retry flies what was in the air at the checkpoint, not what the lost run left flying: its
// grenade would otherwise go off among the enemies brought back, and its late rays land there.
TEST_F(ProjectileTest, ARetryFromTheCheckpointFliesTheCheckpointsProjectilesAndRaysOnly) {
    def().gravity = 0.0f;
    throwAt({0, 0, 50}, {0.01f, 0, 0}, 500);
    ASSERT_TRUE(mechanic->shotQueues[2].push({}, {1, 0, 0}, -1.0f, 0, &level(), true, camera, 50.0f));
    // One tick before saving makes the saved values differ from the launch values: fuse 490
    // instead of 500, x 0.01 instead of 0, and 990 left on the ray.
    tick();
    level().saveCheckpoint();
    // The remaining 490 ms run out after 49 ticks and the next one explodes the grenade, so the
    // lost run has already used up what the retry must bring back.
    tick(60);
    ASSERT_EQ(armed->splashes.size(), 1u);

    // This grenade and the ray in queue 1 exist only in the lost run. The grenade lies at x 40, so
    // a stray explosion could not pass for the restored one near 0.5.
    throwAt({40, 0, 50}, {}, 100);
    ASSERT_TRUE(mechanic->shotQueues[1].push({}, {1, 0, 0}, -1.0f, 0, &level(), true, camera, 50.0f));
    armed->splashes.clear();
    // The flag must be set before start(), which reads it to choose between the checkpoint and a
    // fresh beginning.
    level().continueFromCheckpoint = true;
    level().start();
    ASSERT_EQ(mechanic->projectiles.size(), 1u);
    EXPECT_NEAR(mechanic->projectiles[0].position.x, 0.01f, 1e-6f);
    EXPECT_EQ(mechanic->projectiles[0].fuse, 490);
    EXPECT_TRUE(mechanic->shotQueues[1].empty());
    ASSERT_EQ(mechanic->shotQueues[2].size(), 1u);
    EXPECT_EQ(mechanic->shotQueues[2].entries[mechanic->shotQueues[2].head].remaining, 990);

    tick(120);
    ASSERT_EQ(armed->splashes.size(), 1u) << "the lost run's grenade went off too";
    // 49 more ticks of 0.01 from the saved 0.01 give 0.5.
    EXPECT_NEAR(armed->splashes[0].position.x, 0.5f, 0.02f);
}

// Every projectile a player sends off is a round fired, as a bullet is: a grenade's throw, a
// projectile weapon's shot, a tank's cannon. Its explosion counts one hit however many enemies
// it reaches, so the hits never outnumber the rounds and the accuracy stays at 100 % or less.
TEST_F(ProjectileTest, EveryLaunchIsARoundFiredAndItsExplosionOneHitAtMost) {
    def().gravity = 0.0f;
    def().detonationTime = 0.2f;
    def().range = 50.0f;
    for (int i = 0; i < 2; ++i) {
        // The huge hit points keep both enemies alive through all three explosions, so each case
        // has two targets in reach.
        spawn(startScript("A(STA)[]\n", "still")).hitPoints = 1.0e6f;
        combatLists().enemyTypes.back().hitZones = {{"body", {HitZone{}}}};
    }
    look({0, 0, 2.5f}, {1, 0, 0});
    tick();
    // projectilesFire decides whether the fire or the throw button launches, and tank which weapon
    // class handles it.
    struct Case {
        const char* name;
        bool projectilesFire;
        bool tank;
    };
    const Case cases[] = {{"a grenade thrown", false, false}, {"a projectile weapon's shot", true, false},
                          {"a tank's cannon", false, true}};
    // A reference to the live record: the counters add up over the cases, so each case compares
    // against values taken just before its launch.
    const MissionRecord& record = GameState::instance()->players[0].mission;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WeaponDef& gun = makeWeapon(c.tank ? "tank" : "launcher");
        gun.projectileType = 0;
        gun.projectilesNum = 3;
        gun.projectilesFire = c.projectilesFire;
        std::unique_ptr<WeaponInstance> weapon;
        if (c.tank)
            weapon = std::make_unique<TankInstance>(0, &level(), &gun, mechanic);
        else
            weapon = std::make_unique<StdWeaponInstance>(0, &level(), &gun, mechanic);
        weapon->lowered = 0.0f;
        (c.projectilesFire ? weapon->fireDown : weapon->throwDown) = true;
        const int rounds = record.roundsShot;
        const int hits = record.hits;
        weapon->fireLogic(false, camera);
        ASSERT_EQ(mechanic->projectiles.size(), 1u);
        EXPECT_EQ(record.roundsShot - rounds, 1);
        // The 0.2 s fuse needs 21 ticks, so 30 are enough to see the explosion through.
        tick(30);
        ASSERT_TRUE(mechanic->projectiles.empty());
        EXPECT_EQ(record.hits - hits, 1) << "two enemies in reach, one hit";
    }
    // Three launches in all, one per case, although projectilesNum is 3 for each weapon. With
    // three hits that makes 100 %.
    EXPECT_EQ(record.roundsShot, 3);
    EXPECT_EQ(record.accuracyPercent(), 100);
}

}  // namespace
}  // namespace SpawnTest
