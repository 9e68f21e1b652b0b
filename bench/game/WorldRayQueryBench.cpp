// Shots through the collision world: 1,024 rays through one 20,000-triangle level collider and
// 64 enemies of three hit zones each, asked of the world (with its owner and corner reporting)
// and of its octree alone. Limit: the world at most 1.25 times as long as the octree.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "CombatFixtures.h"
#include "game/combat/CollisionWorld.h"

namespace {

using Tolm::Vec3;

struct Scene {
    Tolm_render::NullRender render;
    CombatTest::LoadedModel ground{CombatTest::groundModel(200.0f, 100)};
    CombatTest::LoadedModel enemy{CombatTest::threeZoneEnemyModel()};
    CollisionWorld world;
    std::vector<std::pair<Vec3, Vec3>> rays;

    Scene() {
        world.addLevelGroup(&ground.object, ground.object.findNode("ground_Colid(concrete)"), 0, 0, false);
        for (const char* zone : {"body", "head", "legs"})
            world.addHitZone(0, &enemy.object, enemy.object.findNode(zone), 0, 1, zone);
        for (int i = 0; i < 64; ++i) {
            Tolm::Matrix34 place;
            place.setTranslation({-70.0f + 20.0f * static_cast<float>(i % 8), -70.0f + 20.0f * static_cast<float>(i / 8), 0});
            world.updateEnemyCollider(0, place, 0.0f, world.addEnemyCollider(0));
        }
        // From a camera height toward points of the ground, some through the enemies.
        std::mt19937 random(1);
        std::uniform_real_distribution<float> across(-100.0f, 100.0f), height(1.5f, 20.0f), target(-80.0f, 80.0f);
        for (int i = 0; i < 1024; ++i) {
            const Vec3 origin{across(random), across(random), height(random)};
            Vec3 direction = Vec3{target(random), target(random), 1.0f} - origin;
            direction.normalize();
            rays.emplace_back(origin, direction);
        }
    }
};

Scene& scene() {
    static Scene s;
    return s;
}

void BM_WorldRayQuery(benchmark::State& state) {
    Scene& s = scene();
    int hits = 0;
    for (auto _ : state) {
        for (const auto& [origin, direction] : s.rays) {
            RayResult result;
            s.world.rayQuery(origin, direction, result);
            hits += result.distance >= 0.0f;
        }
    }
    benchmark::DoNotOptimize(hits);
    state.counters["hits"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WorldRayQuery);

void BM_OctreeRayQuery(benchmark::State& state) {
    Scene& s = scene();
    int hits = 0;
    for (auto _ : state) {
        for (const auto& [origin, direction] : s.rays) {
            Tolm::Collider::Hit hit;
            hits += s.world.root().raycast(origin, direction, 1000000.0f, &hit);
        }
    }
    benchmark::DoNotOptimize(hits);
    state.counters["hits"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OctreeRayQuery);

}  // namespace
