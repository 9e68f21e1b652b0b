// One frame of a level map into the scene frame: a 16-layer map model with two layers hidden
// and one ambient layer, 1,000 LOD objects of a three-level asset spread from 10 to 2,000
// units, and 64 omni lights of which half lie beyond the light far plane, plus the sun and
// its fill light. BM_MapFrameDirect makes the same draw and light calls in one plain loop,
// with the masks, levels and lights worked out beforehand.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "game/BenchGame.h"
#include "engine/math/Matrix44.h"
#include "game/level/map/EditorNode.h"
#include "game/level/map/ZqMap.h"
#include "game/level/MapFixtures.h"
#include "nullrender/NullRender.h"
#include "render/queue/RenderQueue.h"
#include "scene/SceneArena.h"
#include "scene/SceneCamera.h"
#include "scene/SceneFrame.h"
#include "scene/object/Object.h"

namespace {

// The masks written out in BM_MapFrameDirect have one character per layer, so a change here means
// changing them too.
constexpr int kLayers = 16;
constexpr int kLodObjects = 1000;
constexpr int kLights = 64;
constexpr float kLightFarPlane = 150.0f;

// A model of one quad node per layer.
MapTest::ModelRecipe layered(int layers) {
    MapTest::ModelRecipe recipe;
    // Drops whatever layers the recipe starts with, so that layer number i is the one named from i
    // and node i belongs to it.
    recipe.layers.clear();
    recipe.frames = 100.0f;
    for (int layer = 0; layer < layers; ++layer) {
        recipe.layers.push_back(BenchGame::numbered("L", layer));
        recipe.nodes.push_back({BenchGame::numbered("n", layer), layer, {0, 0, 0}, true});
    }
    return recipe;
}

// The map keeps plain pointers to the two models, so they are declared before it and outlive it.
// The references level and lodModel likewise need their test models built first.
struct MapBench {
    Tolm_render::NullRender render;
    MapTest::TestModel levelModel{layered(kLayers)};
    MapTest::TestModel lodAsset{layered(3)};
    Tolm::Object& level = levelModel.object;
    Tolm::Object& lodModel = lodAsset.object;
    Level::ZqMap map;
    Level::LevelDistances distances;
    std::vector<std::string> hidden = {"L3", "L7"};
    Tolm::Matrix44 camera;

    MapBench() {
        map.models = {&level};
        map.ambientLayers = {{"L5", 1.0f, 3.0f, 0.0f}};
        map.ambientStates = {{1.5f, 0.0f}};
        Level::LodAsset asset;
        asset.name = "tree";
        asset.model = &lodModel;
        asset.lines = {"tree.3DN", "100 L0", "400 L1", "1500 L2"};
        // Called once the lines are filled in and before the asset is copied into the map, so the
        // copy already has the levels and masks that BM_MapFrameDirect reads.
        asset.buildLevels();
        map.lodAssets = {asset};
        for (int i = 0; i < kLodObjects; ++i) {
            auto node = std::make_unique<Level::LodObjectInstance>();
            node->lodAsset = 0;
            // Steps of 1.99 units: the first object is at 10 and the last, i = 999, at 1998.01.
            const float d = 10.0f + 1990.0f * static_cast<float>(i) / kLodObjects;
            node->matrix.setTranslation({d, static_cast<float>(i % 7), 0});
            map.nodes.push_back(std::move(node));
        }
        for (int i = 0; i < kLights; ++i) {
            auto light = std::make_unique<Level::OmniLighInstance>();
            // Even lights stay within the far plane and odd ones fall outside. The furthest even
            // one, i = 62, has a squared distance of 2500 + 3844 + 25 = 6369, below 150 * 150 =
            // 22500, while an odd one starts at 160000. That leaves 32 lights.
            const float d = i % 2 == 0 ? 50.0f : 400.0f;
            light->matrix.setTranslation({d, static_cast<float>(i), 5});
            map.nodes.push_back(std::move(light));
        }
        map.sun.on = true;
        map.sun.colour[3] = 1.0f;
        map.sun.elevation = 50.0f;
        map.sun.azimuth = 30.0f;
        map.sun.distance = 100.0f;
        map.sun.splits = 2;
        distances.lightFarPlane = kLightFarPlane;
        map.setDistances(distances);
        map.settings = Level::MapSettings{};
        // The scene camera is shared state, set once here for both benchmarks. It looks along +x,
        // the axis the objects are spread on.
        Tolm::sceneCamera().set(Tolm::lookAtMatrix34({0, 0, 2}, {1, 0, 2}, {0, 0, 1}),
                                Tolm::perspectiveDegrees(60.0f, 16.0f / 9.0f, 0.5f, 3000.0f), {0.5f, 3000.0f});
    }
};

MapBench& mapBench() {
    static MapBench bench;
    return bench;
}

void BM_MapFrame(benchmark::State& state) {
    MapBench& b = mapBench();
    Tolm_render::RenderQueue queue(0, false);
    Tolm::SceneArena arena;
    for (auto _ : state) {
        queue.reset();
        Tolm::beginSceneFrame(&arena, &queue);
        b.map.render(b.camera, 2.0f, b.hidden);
        Tolm::endSceneFrame();
        benchmark::DoNotOptimize(queue.drawItems().size());
    }
    state.counters["draws"] = static_cast<double>(queue.drawItems().size());
}
BENCHMARK(BM_MapFrame);

void BM_MapFrameDirect(benchmark::State& state) {
    MapBench& b = mapBench();
    // Worked out beforehand: the masks of the map model, each LOD object's mask and every
    // light within the far plane with its colour.
    const std::string mainMask = "1110111011111111";
    // Character i stands for layer i. The main mask has zeros at 3 and 7, the hidden layers; the
    // ambient mask has its single one at 5. Layer 5 is set in both, so the reference draws it
    // twice, at two different times.
    const std::string ambientMask = "0000010000000000";
    struct LodDraw {
        Tolm::Matrix34 world;
        // Borrowed from the asset's mask strings, so the map's LOD assets must not change while
        // lodDraws is in use.
        const char* mask;
    };
    std::vector<LodDraw> lodDraws;
    struct LightCall {
        Tolm::Vec3 position;
        float colour[4];
        float range;
    };
    std::vector<LightCall> lights;
    for (const auto& node : b.map.nodes) {
        const Tolm::Vec3 p = node->matrix.translation();
        if (dynamic_cast<Level::LodObjectInstance*>(node.get()) != nullptr) {
            // Takes the squared distance from the origin, which saves a square root. A negative
            // result means that no level applies, and the object gets no draw call.
            const int level = b.map.lodAssets[0].chooseLevel(p.x * p.x + p.y * p.y + p.z * p.z, 1.0f);
            if (level >= 0) lodDraws.push_back({node->matrix, b.map.lodAssets[0].masks[static_cast<std::size_t>(level)].c_str()});
        } else if (p.x * p.x + p.y * p.y + p.z * p.z <= kLightFarPlane * kLightFarPlane) {
            lights.push_back({p, {node->floats[0].value, node->floats[1].value, node->floats[2].value, 1.0f},
                              node->ints[0].value});
        }
    }
    const Tolm::Matrix34 identity;
    const float sunColour[4] = {0, 0, 0, 1};
    // The rounded direction for the sun's elevation of 50 and azimuth of 30 degrees: -cos 50 * cos
    // 30 = -0.557, -cos 50 * sin 30 = -0.321 and -sin 50 = -0.766. It has to be worked out again
    // if the angles in MapBench change.
    const Tolm::Vec3 sunDirection{-0.55f, -0.32f, -0.77f};
    Tolm_render::RenderQueue queue(0, false);
    Tolm::SceneArena arena;
    for (auto _ : state) {
        queue.reset();
        Tolm::beginSceneFrame(&arena, &queue);
        // The times are the map's seconds multiplied by 30: the ambient state's 1.5 gives 45, and
        // the 2.0 passed to render in BM_MapFrame gives 60 for the main draw below.
        b.level.draw(&identity, 45.0f, ambientMask.c_str(), 1.0f, 1, 1, 1, 1, nullptr, 0);
        b.level.draw(&identity, 60.0f, mainMask.c_str(), 1.0f, 1, 1, 1, 1, nullptr, 0);
        for (const LodDraw& d : lodDraws) b.lodModel.draw(&d.world, 0.0f, d.mask, 1.0f, 1, 1, 1, 1, nullptr, 0);
        for (const LightCall& l : lights) Tolm::addOmniLight(l.position, l.colour, false, l.range);
        Tolm::addDirectLight(sunDirection, sunColour, 100.0f, 2, 0.0f);
        // The fill light mirrors the sun in x and y but still points down, and it uses 0 where the
        // sun passes its 2 splits.
        Tolm::addDirectLight({0.55f, 0.32f, -0.77f}, sunColour, 100.0f, 0, 1.0f);
        Tolm::endSceneFrame();
        benchmark::DoNotOptimize(queue.drawItems().size());
    }
    state.counters["draws"] = static_cast<double>(queue.drawItems().size());
}
BENCHMARK(BM_MapFrameDirect);

}  // namespace
