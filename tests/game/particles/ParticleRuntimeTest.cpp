#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ParticleFixtures.h"
#include "engine/math/Random.h"
#include "game/particles/ParticleManager.h"

namespace {

constexpr float kDt = 0.01f;

float uniformFrom(int value) { return static_cast<float>(value) / 32767.0f; }

}  // namespace

TEST(ParticleBursts, FractionalCountAddsOneWhenAFreshDrawIsBelowIt) {
    // intensity 2.5: two particles, and a third when the draw after the count is below 0.5.
    int withThird = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        Tolm::seedRandom(seed);
        Tolm::randomInt();  // first-burst delay at binding
        Tolm::randomInt();  // the next burst interval
        Tolm::randomInt();  // the burst count
        const bool third = 0.5f > uniformFrom(Tolm::randomInt());

        Tolm::seedRandom(seed);
        ParticleManager manager;
        ParticleEmitterInstance instance;
        instance.intensity = 2.5f;
        addSystemWithInstance(manager, systemOf("s", {plainEmitter()}), 1, instance);
        manager.update(kDt);
        EXPECT_EQ(manager.particleCount(), third ? 3 : 2) << "seed " << seed;
        withThird += third;
    }
    EXPECT_GT(withThird, 5);
    EXPECT_LT(withThird, 35);
}

TEST(ParticleBursts, DensityZeroSpawnsNothingButTimersRun) {
    Tolm::seedRandom(7);
    ParticleManager manager;
    ParticleEmitterDef e = plainEmitter();
    e.particlesPerBurst = {20.0f, 20.0f};
    e.burstInterval = {0.5f, 0.5f};
    addSystemWithInstance(manager, systemOf("s", {e}));
    setParticleDensity(0.0f);
    manager.update(kDt);
    setParticleDensity(1.0f);
    EXPECT_EQ(manager.particleCount(), 0);
    EXPECT_NEAR(manager.instances()[0].burstTimers[0], 0.49f, 1e-6f);
}

TEST(ParticleBursts, LifetimeRangeFollowsTheDrawRule) {
    const struct {
        ParticleRange lifetime;
        float low, high;
    } cases[] = {{{3.0f, 1.0f}, 3.0f, 5.0f}, {{2.0f, 2.0f}, 2.0f, 2.0f}, {{1.0f, 4.0f}, 1.0f, 4.0f}};
    for (const auto& c : cases) {
        Tolm::seedRandom(11);
        ParticleManager manager;
        ParticleEmitterDef e = plainEmitter();
        e.particlesPerBurst = {200.0f, 200.0f};
        e.lifetime = c.lifetime;
        addSystemWithInstance(manager, systemOf("s", {e}));
        manager.update(kDt);
        ASSERT_EQ(manager.particleCount(), 200);
        float low = 1e9f, high = -1e9f;
        for (int i = 0; i < manager.particleCount(); ++i) {
            low = std::min(low, manager.particle(i).totalLife);
            high = std::max(high, manager.particle(i).totalLife);
            EXPECT_EQ(manager.particle(i).remainingLife, manager.particle(i).totalLife);
        }
        EXPECT_GE(low, c.low);
        EXPECT_LE(high, c.high);
        if (c.low != c.high) {
            EXPECT_GT(high - low, (c.high - c.low) * 0.8f) << "lives spread over the range";
        }
    }
}

TEST(ParticleUpdate, EmitterWithoutZonesLeavesStillParticlesThatTrailAndDie) {
    Tolm::seedRandom(3);
    ParticleManager manager;
    ParticleEmitterDef e = plainEmitter();
    e.zones.clear();
    e.lifetime = {0.05f, 0.05f};
    e.trailLifetime = 1.0f;
    e.trailInterval = 0.025f;
    ParticleEmitterInstance instance;
    instance.transform.setTranslation({1.0f, 2.0f, 3.0f});
    addSystemWithInstance(manager, systemOf("s", {e}), 1, instance);
    manager.update(kDt);
    ASSERT_EQ(manager.particleCount(), 1);
    EXPECT_EQ(manager.particle(0).sizeFactor, 0.0f);
    for (int step = 0; step < 3; ++step) {
        manager.update(kDt);
        EXPECT_EQ(manager.particle(0).position, (Tolm::Vec3{1.0f, 2.0f, 3.0f}));
        EXPECT_EQ(manager.particle(0).velocity, Tolm::Vec3{});
    }
    EXPECT_EQ(manager.trailCount(), 2) << "one segment every 0.025 s";
    for (int step = 0; step < 3; ++step) manager.update(kDt);
    EXPECT_EQ(manager.particleCount(), 0);
}

TEST(ParticleCurves, SamplingByAgeFraction) {
    const struct {
        std::vector<float> curve;
        float remaining, total, expected;
    } cases[] = {
        {{}, 1.0f, 2.0f, 7.0f},                 // empty: the default
        {{3.0f}, 0.2f, 2.0f, 3.0f},             // one sample: constant
        {{0.0f, 10.0f}, 1.0f, 2.0f, 5.0f},      // half-way
        {{0.0f, 10.0f, 20.0f}, 0.5f, 2.0f, 15.0f},
        {{4.0f, 10.0f}, 3.0f, 2.0f, 4.0f},      // younger than zero: first
        {{4.0f, 10.0f}, -1.0f, 2.0f, 10.0f},    // past the end: last
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(sampleParticleCurve(c.curve, c.remaining, c.total, 7.0f), c.expected);

    std::vector<float> gravity[3] = {{}, {}, {-9.81f}};
    EXPECT_EQ(sampleParticleCurves(gravity, 1.0f, 2.0f, 0.0f), (Tolm::Vec3{0.0f, 0.0f, -9.81f}));
    std::vector<float> full[3] = {{0.0f, 2.0f}, {0.0f, 4.0f}, {0.0f, 6.0f}};
    EXPECT_EQ(sampleParticleCurves(full, 1.0f, 2.0f, 0.0f), (Tolm::Vec3{1.0f, 2.0f, 3.0f}));
    std::vector<float> shortY[3] = {{0.0f, 2.0f, 4.0f}, {5.0f}, {}};
    EXPECT_EQ(sampleParticleCurves(shortY, 0.5f, 2.0f, 9.0f), (Tolm::Vec3{3.0f, 5.0f, 9.0f}));
}

TEST(ParticleUpdate, GravityAloneAcceleratesDownwards) {
    ParticleManager manager;
    ParticleEmitterDef e = plainEmitter();
    e.zones.clear();
    e.accelCurve[2] = {-9.81f};
    addSystemWithInstance(manager, systemOf("s", {e}));
    manager.update(kDt);
    manager.update(kDt);
    const Tolm::Vec3 v = manager.particle(0).velocity;
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_NEAR(v.z, -0.0981f, 1e-6f);
}

TEST(ParticleUpdate, AirDragRelaxesTowardsTheWind) {
    // drag 0 keeps the launch velocity (the particle flies), drag 1 takes the air's velocity.
    const struct {
        float drag;
        float retention;
        float kept;
    } cases[] = {{0.5f, 0.99309f, 0.99317f}, {0.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {0.999999f, 0.87108f, -1.0f}};
    for (const auto& c : cases) {
        ParticleManager manager;
        ParticleEmitterDef e = plainEmitter();
        e.airDrag = c.drag;
        addSystemWithInstance(manager, systemOf("s", {e}));
        manager.wind() = {0.0f, 1.0f, 0.0f};
        manager.update(kDt);  // spawns at speed 5 along x
        manager.update(kDt);
        const ParticleEmitterDef& cached = manager.systems()[0].emitters[0];
        EXPECT_NEAR(cached.dragRetention, c.retention, 1e-4f) << c.drag;
        const Tolm::Vec3 v = manager.particle(0).velocity;
        if (c.kept >= 0.0f) {
            EXPECT_NEAR(cached.dragRetention * cached.dragBias, c.kept, 1e-5f) << c.drag;
            EXPECT_NEAR(v.x, 5.0f * c.kept, 1e-4f) << c.drag;
            EXPECT_NEAR(v.y, 1.0f - c.kept, 1e-4f) << c.drag;
        }
        // The kept share shrinks smoothly as drag rises: never a jump to the air at once.
        EXPECT_TRUE(std::isfinite(v.x));
    }
}

TEST(ParticleUpdate, DragOutsideZeroToOneActsAsItsNearestEnd) {
    // Files may hold any drag. At 1 or more the particle takes the air's velocity as at 1; below 0
    // (or not a number, from an overflowing sum) it flies on as with no drag; never a NaN.
    const float infinity = std::numeric_limits<float>::infinity();
    const struct {
        float drag;
        float kept;
    } cases[] = {{1.5f, 0.0f},  {2.0f, 0.0f},  {1e30f, 0.0f}, {infinity, 0.0f},
                 {-0.5f, 1.0f}, {-1e-7f, 1.0f}, {-infinity, 1.0f}, {std::nanf(""), 1.0f}};
    for (const auto& c : cases) {
        for (float dt : {kDt, 0.033f}) {
            ParticleManager manager;
            ParticleEmitterDef e = plainEmitter();
            e.airDrag = c.drag;
            addSystemWithInstance(manager, systemOf("s", {e}));
            manager.wind() = {0.0f, 1.0f, 0.0f};
            manager.update(dt);  // spawns at speed 5 along x
            manager.update(dt);
            const Tolm::Vec3 v = manager.particle(0).velocity;
            EXPECT_NEAR(v.x, 5.0f * c.kept, 1e-4f) << c.drag << " at " << dt;
            EXPECT_NEAR(v.y, 1.0f - c.kept, 1e-4f) << c.drag << " at " << dt;
            EXPECT_TRUE(std::isfinite(manager.particle(0).position.x)) << c.drag << " at " << dt;
        }
    }
}

TEST(ParticleUpdate, KeptShareIsContinuousAsDragGoesToZero) {
    float previous = 1.0f;
    for (float drag : {0.0f, 1e-7f, 1e-5f, 1e-3f, 0.1f}) {
        ParticleManager manager;
        ParticleEmitterDef e = plainEmitter();
        e.airDrag = drag;
        addSystemWithInstance(manager, systemOf("s", {e}));
        manager.update(kDt);
        const ParticleEmitterDef& cached = manager.systems()[0].emitters[0];
        const float kept = cached.dragRetention * cached.dragBias;
        EXPECT_LE(kept, previous + 1e-6f) << drag;
        EXPECT_GT(kept, 0.99f) << drag;
        previous = kept;
    }
}

TEST(ParticleUpdate, BouncePlaneMirrorsHeightAndHalvesTheFall) {
    ParticleManager manager;
    ParticleEmitterDef e = plainEmitter();
    const float down = -3.14159265f / 2.0f;
    e.zones = {{0.0f, 0.0f, down, down}};
    ParticleEmitterInstance instance;
    instance.bouncePlane = true;
    instance.bounceHeight = 0.0f;
    instance.transform.setTranslation({0.0f, 0.0f, 0.01f});
    addSystemWithInstance(manager, systemOf("s", {e}), 1, instance);
    manager.update(kDt);
    manager.update(kDt);  // falls to -0.04 and bounces
    EXPECT_NEAR(manager.particle(0).position.z, 0.04f, 1e-5f);
    EXPECT_NEAR(manager.particle(0).velocity.z, 2.5f, 1e-4f);
}

TEST(ParticleInstances, StoppedInstanceLivesUntilItsParticlesDie) {
    ParticleManager manager;
    ParticleEmitterDef e = plainEmitter();
    e.lifetime = {0.05f, 0.05f};
    addSystemWithInstance(manager, systemOf("s", {e}), 5);
    manager.update(kDt);
    ASSERT_EQ(manager.particleCount(), 1);
    EXPECT_TRUE(manager.stopInstance(5));
    EXPECT_EQ(manager.findInstance(5), nullptr);
    EXPECT_FALSE(manager.stopInstance(5));
    int updates = 0;
    while (manager.particleCount() > 0 && updates < 100) {
        EXPECT_EQ(manager.instances().size(), 1u) << "kept while its particle lives";
        manager.update(kDt);
        ++updates;
    }
    EXPECT_GE(updates, 5);
    EXPECT_LE(updates, 7);
    EXPECT_TRUE(manager.instances().empty()) << "removed in the update its last particle died";

    ParticleEmitterInstance again;
    again.id = 5;
    EXPECT_TRUE(manager.addInstance(again));
    EXPECT_FALSE(manager.addInstance(again)) << "a live id is taken";
}

TEST(ParticleInstances, SelfDeathSpawnerAdvancesOneGenerationPerUpdate) {
    // Lives shorter than a step: a child of a particle that died in the update that made it
    // waits for the next update, so the update ends and every generation still appears (each
    // leaves one long trail segment).
    ParticleManager manager;
    ParticleEmitterDef e = plainEmitter();
    e.lifetime = {0.005f, 0.005f};
    e.deathSpawnEmitter = 0;
    e.deathSpawnCount = 1;
    e.trailLifetime = 100.0f;
    addSystemWithInstance(manager, systemOf("s", {e}));
    manager.update(kDt);
    ASSERT_EQ(manager.particleCount(), 1);
    for (int update = 2; update <= 6; ++update) {
        manager.update(kDt);
        EXPECT_EQ(manager.particleCount(), 0);
        // The first death is an ordinary one: its child runs in the same update.
        EXPECT_EQ(manager.trailCount(), update) << "update " << update;
    }
}

TEST(ParticleInstances, OrdinaryDeathSpawnsRunInTheSameUpdate) {
    ParticleManager manager;
    ParticleEmitterDef parent = plainEmitter();
    parent.lifetime = {0.015f, 0.015f};
    parent.deathSpawnEmitter = 1;
    parent.deathSpawnCount = 3;
    parent.inheritVelocity = true;
    ParticleEmitterDef child = plainEmitter();
    child.launchSpeed = {0.0f, 0.0f};
    child.particlesPerBurst = {0.0f, 0.0f};
    addSystemWithInstance(manager, systemOf("s", {parent, child}));
    manager.update(kDt);
    manager.update(kDt);
    ASSERT_EQ(manager.particleCount(), 1);
    const Tolm::Vec3 where = manager.particle(0).position;
    manager.update(kDt);  // the parent dies; its children move one step with its velocity
    ASSERT_EQ(manager.particleCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(manager.particle(i).emitterIndex, 1);
        EXPECT_NEAR(manager.particle(i).position.x, where.x + 2.0f * 5.0f * kDt, 1e-4f);
    }
}

TEST(ParticleInstances, BadIndicesNeverSpawnOrReadOutside) {
    ParticleManager manager;
    ParticleEmitterDef e = plainEmitter();
    e.lifetime = {0.005f, 0.005f};
    e.deathSpawnEmitter = 5;  // no such emitter
    e.deathSpawnCount = 2;
    addSystemWithInstance(manager, systemOf("s", {e}));
    ParticleEmitterInstance orphan;
    orphan.id = 2;
    EXPECT_FALSE(orphan.bindSystem("missing", manager));
    EXPECT_EQ(orphan.systemIndex, -1);
    EXPECT_TRUE(manager.addInstance(orphan));
    manager.update(kDt);
    EXPECT_EQ(manager.particleCount(), 1) << "only the bound instance emits";
    manager.update(kDt);
    EXPECT_EQ(manager.particleCount(), 0);

    manager.spawnParticle(Tolm::Matrix34(), 70000, 0, 0, {});
    manager.spawnParticle(Tolm::Matrix34(), 0, 300, 0, {});
    manager.spawnParticle(Tolm::Matrix34(), 0, 0, 256, {});
    EXPECT_EQ(manager.particleCount(), 0);
}

TEST(ParticleInstances, DeathSpawnOfAnEmitterPastTheRecordIsRefusedEvenWhenItWaits) {
    // Emitter 0 bursts once and dies at its next update; its child (emitter 1) dies in the update
    // that made it, so its own child waits for the next update. That child names emitter 257,
    // which no particle record can hold: it is never spawned, not even as emitter 1 (257 cut to
    // 8 bits), whose every appearance would leave one more long trail segment.
    ParticleManager manager;
    ParticleEmitterDef first = plainEmitter();
    first.lifetime = {0.005f, 0.005f};
    first.deathSpawnEmitter = 1;
    first.deathSpawnCount = 1;
    ParticleEmitterDef relay = plainEmitter();
    relay.particlesPerBurst = {0.0f, 0.0f};
    relay.lifetime = {0.005f, 0.005f};
    relay.deathSpawnEmitter = 257;
    relay.deathSpawnCount = 1;
    relay.trailLifetime = 100.0f;
    ParticleEmitterDef quiet = plainEmitter();
    quiet.particlesPerBurst = {0.0f, 0.0f};
    std::vector<ParticleEmitterDef> emitters(258, quiet);
    emitters[0] = first;
    emitters[1] = relay;
    addSystemWithInstance(manager, systemOf("wide", emitters));
    for (int update = 0; update < 6; ++update) manager.update(kDt);
    EXPECT_EQ(manager.trailCount(), 1) << "emitter 1 ran once only";
    EXPECT_EQ(manager.particleCount(), 0);
}

TEST(ParticleSystems, AddAndRemoveByName) {
    ParticleManager manager;
    EXPECT_TRUE(manager.addSystem(systemOf("a", {plainEmitter()})));
    EXPECT_FALSE(manager.addSystem(systemOf("a", {})));
    EXPECT_FALSE(manager.removeSystem("b"));
    EXPECT_TRUE(manager.removeSystem("a"));
    EXPECT_TRUE(manager.systems().empty());
}

// Counts from a file are unbounded: a chain of deaths in the update that made them, a huge
// death-spawn count or a huge burst must all stop at the manager's cap. Every emitter leaves
// one long trail segment per particle it advances, so the segments an update adds show how
// many particles it held.
TEST(ParticleCap, NoUpdateHoldsMoreThanTheCap) {
    constexpr int32_t kCap = 1000;
    ParticleEmitterDef shortLived = plainEmitter();
    shortLived.trailLifetime = 100.0f;
    shortLived.trailInterval = 100.0f;
    ParticleEmitterDef longLived = shortLived;
    longLived.particlesPerBurst = {0.0f, 0.0f};

    ParticleEmitterDef selfSpawner = shortLived;  // dies in the update that makes it
    selfSpawner.lifetime = {0.0f, 0.0f};
    selfSpawner.deathSpawnEmitter = 0;
    selfSpawner.deathSpawnCount = 2;
    ParticleEmitterDef manyChildren = shortLived;  // dies in its third update
    manyChildren.lifetime = {0.015f, 0.015f};
    manyChildren.deathSpawnEmitter = 1;
    manyChildren.deathSpawnCount = 5000;
    ParticleEmitterDef bigBurst = shortLived;
    bigBurst.particlesPerBurst = {5000.0f, 5000.0f};
    // Counts no int holds, and counts that are not numbers.
    ParticleEmitterDef hugeChildren = manyChildren;
    hugeChildren.deathSpawnCount = 2000000000;
    ParticleEmitterDef hugeBurst = shortLived;
    hugeBurst.particlesPerBurst = {3e9f, 3e9f};
    ParticleEmitterDef noNumberBurst = shortLived;
    noNumberBurst.particlesPerBurst = {std::nanf(""), 1.0f};

    const struct {
        const char* name;
        std::vector<ParticleEmitterDef> emitters;
        int32_t last;  // particles held after the last update
    } cases[] = {
        // Every generation dies at once; the last one's children wait for the next update.
        {"self spawner of lifetime 0", {selfSpawner}, 0},
        // The parent still counts while its children are spawned.
        {"death-spawn count", {manyChildren, longLived}, kCap - 1},
        {"particles per burst", {bigBurst}, kCap},
        {"death-spawn count of 2,000,000,000", {hugeChildren, longLived}, kCap - 1},
        {"3e9 particles per burst", {hugeBurst}, kCap},
        {"particles per burst not a number", {noNumberBurst}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tolm::seedRandom(3);
        ParticleManager manager(kCap);
        addSystemWithInstance(manager, systemOf("s", c.emitters));
        bool held = true;
        for (int update = 1; update <= 14 && held; ++update) {
            const int32_t trailsBefore = manager.trailCount();
            manager.update(kDt);
            EXPECT_LE(manager.particleCount(), kCap) << "update " << update;
            EXPECT_LE(manager.trailCount() - trailsBefore, kCap) << "update " << update;
            held = manager.particleCount() <= kCap && manager.trailCount() - trailsBefore <= kCap;
        }
        if (held) {
            EXPECT_EQ(manager.particleCount(), c.last);
        }
    }
}

// Children born and gone within one update keep their slot until it ends: parents dying
// together, each with room for many children that die at once, make no more new particles in
// that update than the cap (each particle advanced leaves one trail segment).
TEST(ParticleCap, OneUpdateMakesNoMoreNewParticlesThanTheCap) {
    constexpr int32_t kCap = 1000;
    constexpr int32_t kParents = 400;
    ParticleEmitterDef parent = plainEmitter();
    parent.particlesPerBurst = {static_cast<float>(kParents), static_cast<float>(kParents)};
    parent.lifetime = {0.015f, 0.015f};  // all die in their third update
    parent.deathSpawnEmitter = 1;
    parent.deathSpawnCount = kCap;
    parent.trailLifetime = 100.0f;
    parent.trailInterval = 100.0f;
    ParticleEmitterDef child = plainEmitter();  // dies in the update that makes it
    child.particlesPerBurst = {0.0f, 0.0f};
    child.lifetime = {0.0f, 0.0f};
    child.trailLifetime = 100.0f;
    child.trailInterval = 100.0f;
    ParticleManager manager(kCap);
    addSystemWithInstance(manager, systemOf("s", {parent, child}));
    manager.update(kDt);
    manager.update(kDt);
    ASSERT_EQ(manager.particleCount(), kParents);
    const int32_t trailsBefore = manager.trailCount();
    manager.update(kDt);
    const int32_t born = manager.trailCount() - trailsBefore - kParents;
    EXPECT_GT(born, 0);
    EXPECT_LE(born, kCap);
}
