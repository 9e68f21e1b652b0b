// The sample yard's frame at 1280 x 720 as the level draws it under the sample settings: the
// map model the build makes, its map file's shadowed lamp, the sun and the glow of the scene
// property file the game loads first, from the rail camera's first place; the queue filled
// anew each frame, sorted, drawn into a render-target texture and waited for by reading a
// pixel back. BM_LevelFramePasses is
// the sum of the frame's passes' plain equivalents: the same draw items filled into the depth
// and normal targets and drawn once in colour, and three full-screen passes (the sun, the glow,
// HDR to LDR); the level frame should cost at most 1.6 times as much (the "ratio" it prints
// when both run). Both skip without the run
// folder's sample data or a render device. The GL work runs on the driver's threads, so both
// are timed by the clock on the wall.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/files/Blob.h"
#include "engine/files/FileSystem.h"
#include "engine/files/LineFiles.h"
#include "frame/Engine.h"
#include "game/level/map/EditorNode.h"
#include "game/level/map/ZqMap.h"
#include "game/shell/IdleScreen.h"
#include "game/shell/Modul.h"
#include "game/shell/StartupSettings.h"
#include "platform/gpu/Window.h"
#include "render/BenchContext.h"
#include "render/DX9Context.h"
#include "render/PlainPasses.h"
#include "render/RenderMesh.h"
#include "render/RenderTexture.h"
#include "render/RenderView.h"
#include "render/RenderWindow.h"
#include "render/Render_DX9.h"
#include "render/effects/RenderEffect.h"
#include "render/materials/Material.h"
#include "render/materials/TextureMap.h"
#include "render/pipeline/FramePipeline.h"
#include "render/pipeline/FrameTargets.h"
#include "render/pipeline/ScreenQuads.h"
#include "render/programs/FrameValues.h"
#include "render/programs/MeshPassPrograms.h"
#include "render/programs/ScreenPrograms.h"
#include "render/queue/RenderQueue.h"
#include "render/RenderTarget.h"
#include "scene/SceneArena.h"
#include "scene/SceneCamera.h"
#include "scene/SceneFrame.h"
#include "scene/object/Object.h"

namespace {

using namespace Tolm_render;
namespace Gpu = Tolm::Gpu;
namespace fs = std::filesystem;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// The rail camera's first place, as the scene text puts it.
const Tolm::Vec3 kEye{-18, -22, 6};
const Tolm::Vec3 kTarget{0, 10, 2};

// The level's ambient light, as the level sets it at the start of a frame.
class AmbientEffect : public RenderEffect {
public:
    AmbientEffect() : RenderEffect("Ambient") {}
    void beginFrame(RenderQueue& queue, FrameTargets&) override {
        for (int c = 0; c < 3; ++c) queue.settings().ambient[c] = 0.5f;
        queue.settings().ambientPass = 1;
    }
};

using NoModul = IdleScreen;

struct YardFrame {
    SDL_Window* window = nullptr;
    Render_DX9 render;  // not started: the model's loads go to the bench's device context
    RenderWindow renderWindow;
    Tolm::Object model;
    Level::ZqMap map;
    NoModul level;
    std::vector<std::unique_ptr<Level::EditorNodeType>> types;
    Tolm::SceneArena arena;
    AmbientEffect ambient;
    RenderQueue* queue = nullptr;
    RenderTexture* destination = nullptr;
    Gpu::Surface* readBack = nullptr;
    Tolm::Matrix34 view;
    Tolm::Matrix44 projection;
    Tolm::Matrix34 camera;
    std::string failure;

    YardFrame() {
        const fs::path run = TOLM_RUN_DIR;
        if (!fs::exists(run / "shaders.cache") || !fs::exists(run / "data/assets/level23/level.3DN")) {
            failure = "no run folder with the sample map (build the targets sample-data and level-samples)";
            return;
        }
        if (chdir(run.c_str()) != 0) {
            failure = "the run folder cannot be entered";
            return;
        }
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        window = Gpu::createWindow({"bench", kWidth, kHeight, false, false});
        if (window == nullptr) {
            failure = "no window for the render device";
            return;
        }
        Tolm::RenderParams params;
        params.windows[0].window = window;
        params.windows[0].width = kWidth;
        params.windows[0].height = kHeight;
        dx9Context = new DX9Context;
        if (!dx9Context->create(params)) {
            failure = "no render device";
            return;
        }
        RenderConfig config;
        chooseRenderConfig(dx9Context->probeFormats(), config);
        framePipeline = new FramePipeline(config);
        setRender(&render);
        renderWindow.desc().width = kWidth;
        renderWindow.desc().height = kHeight;
        Tolm::renderViews[0].setWindow(&renderWindow);
        TextureMap::instance().setRootPath((run / "data").string());

        std::unique_ptr<Tolm::IFile> file(
            Tolm::FileSystem::instance().open((run / "data/assets/level23/level.3DN").string(), 3));
        if (!file || !model.load(file.get(), Tolm::Object::kPrepareMaterials, nullptr) || !model.isReady()) {
            failure = "the sample map model did not load";
            return;
        }
        map.models = {&model};
        // The sample settings: the shadowed lamp needs the additional shadows they switch on.
        std::vector<std::string> startup;
        Tolm::readNarrowLines(startup, (run / "data/resolution.txt").string());
        map.settings = Level::MapSettings{};
        map.settings.additionalShadows = Tolm::parseStartupSettings(startup).additionalShadows;
        std::vector<std::string> properties;
        Tolm::readNarrowLines(properties, (run / "data/levels/level23/level23_high.scnprop").string());
        map.loadSceneProperties(properties);
        types = Level::makeEditorNodeTypes();
        std::vector<std::string> mapLines;
        Tolm::readNarrowLines(mapLines, (run / "data/levels/level23/level23_map.zq3map").string());
        Blob noArchive("none", {}, nullptr);
        std::vector<Tolm::WString> enemies;
        if (!map.loadMapLines(noArchive, level, mapLines, "level23_map.zq3map", {}, types, enemies)) {
            failure = "the sample map file did not load";
            return;
        }
        view = Tolm::lookAtMatrix34(kEye, kTarget, {0, 0, 1});
        projection = Tolm::perspectiveDegrees(45.0f, float(kWidth) / kHeight, 0.5f, 1000.0f);
        camera.setTranslation(kEye);

        destination = dx9Context->createTexture(kTexture2D, 1, kTextureRenderTarget, kWidth, kHeight, "frame");
        readBack = dx9Context->device()->createOffscreenPlainSurface(kWidth, kHeight, Gpu::Format::A8R8G8B8,
                                                                     Gpu::Pool::SystemMem);
        queue = new RenderQueue(4096, false);
        if (destination == nullptr || readBack == nullptr) failure = "no frame target";
    }

    // The level's part of a frame: the queue filled from the map.
    void fill() {
        queue->reset();
        queue->lockBuffers();
        queue->setClearColor(0.3f, 0.45f, 0.7f, 1.0f);
        queue->setCamera(&view, &projection, nullptr);
        Tolm::sceneCamera().set(view, projection, {0.5f, 1000.0f});
        queue->addEffect(&ambient);
        Tolm::engine.currentQueue = queue;
        Tolm::beginSceneFrame(&arena, queue);
        map.render(Tolm::Matrix44(camera), 0.0f, {});
        Tolm::endSceneFrame();
        Tolm::engine.currentQueue = nullptr;
        if (queue->locked()) queue->unlockBuffers();
    }

    uint32_t readPixel() { return TolmBench::readFirstPixel(destination, readBack); }
};

YardFrame& yard() {
    static YardFrame instance;
    return instance;
}

// The level frame's mean time of the last run, for the ratio BM_LevelFramePasses prints.
double levelFrameSeconds = 0.0;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_LevelFrame(benchmark::State& state) {
    YardFrame& y = yard();
    if (!y.failure.empty()) {
        state.SkipWithError(y.failure.c_str());
        return;
    }
    const ViewRect whole{0, 0, kWidth, kHeight};
    const auto frame = [&] {
        y.fill();
        framePipeline->setTargetTexture(y.destination, -1);
        framePipeline->sortQueue(y.queue);
        framePipeline->renderFrame(whole, whole);
        framePipeline->endFrame();
        benchmark::DoNotOptimize(y.readPixel());
    };
    // The first frame makes the targets and compiles the driver's programs: not measured, or a
    // run would be that one frame.
    frame();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) frame();
    levelFrameSeconds = secondsSince(start) / static_cast<double>(state.iterations());
    state.counters["items"] = static_cast<double>(y.queue->drawItems().size());
}
BENCHMARK(BM_LevelFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LevelFramePasses(benchmark::State& state) {
    YardFrame& y = yard();
    if (!y.failure.empty()) {
        state.SkipWithError(y.failure.c_str());
        return;
    }
    ShaderProgram* toLdr = hdrToLdrProgram().get();
    if (toLdr == nullptr || !toLdr->isReady()) {
        state.SkipWithError("no HDR-to-LDR program");
        return;
    }
    // The frame's items and the pipeline's targets, made once.
    y.fill();
    framePipeline->setTargetTexture(y.destination, -1);
    FrameTargets* t = framePipeline->targets();
    framePipeline->endFrame();
    if (t->hdrConfigTarget == nullptr) {
        state.SkipWithError("no HDR targets");
        return;
    }
    TolmBench::PlainPasses plain(*y.queue, kWidth, kHeight);
    const auto& items = y.queue->drawItems();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        t->finalColor->retarget(y.destination, -1, 0);
        plain.draw(*t);
        // The sun into the light buffer, the glow back into the colour, HDR to LDR.
        TolmBench::fullScreenPass(toLdr, t->hdrColor, t->light, t->hdrConfigTarget, kWidth, kHeight);
        TolmBench::fullScreenPass(toLdr, t->light, t->hdrColor, t->hdrConfigTarget, kWidth, kHeight);
        TolmBench::fullScreenPass(toLdr, t->hdrColor, t->finalColor, t->hdrConfigTarget, kWidth, kHeight);
        benchmark::DoNotOptimize(y.readPixel());
        t->finalColor->retarget(nullptr, -1, 0);
    }
    const double passes = secondsSince(start) / static_cast<double>(state.iterations());
    // The level frame over the sum of its passes, when it ran first in this process.
    if (levelFrameSeconds > 0.0) state.counters["ratio"] = levelFrameSeconds / passes;
    state.counters["items"] = static_cast<double>(items.size());
}
BENCHMARK(BM_LevelFramePasses)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
