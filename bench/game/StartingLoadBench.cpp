// The start's preload screens (LevelPreload, LevelExtraPreload, CommonAssets) loaded from the
// run folder through Modul::load until the background loader is idle, beside the same files
// read in turn on this thread by the engine's readers: the lists, sound sets, compiled particle
// systems, the quick-time event's and the common layouts, then the images and objects. The
// sounds the preload asks the sound manager for stay cached there after the first load, so
// neither side times them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "frame/RecordingEngine.h"
#include "audio/manager/SoundManager.h"
#include "bgloading/ZQ_BGLoader_tolm.h"
#include "draw2d/Image.h"
#include "engine/bgloader/ZQ_BGLauncher.h"
#include "engine/files/FileSystem.h"
#include "engine/files/LineFiles.h"
#include "game/gui/LayoutGUI.h"
#include "game/level/Level.h"
#include "game/level/LevelRecords.h"
#include "game/modes/PreloadScreens.h"
#include "game/particles/ParticleFile.h"
#include "game/state/CommonAssets.h"
#include "nullrender/NullRender.h"
#include "scene/object/Object.h"
#include "startup/EngineStatics.h"

namespace {

namespace fs = std::filesystem;

// The engine and the recognizers over the run folder, for as long as it lives.
class RunFolderSession {
public:
    RunFolderSession() {
        if (!fs::exists(fs::path(TOLM_RUN_DIR) / "data/preLoadedObject.txt")) return;
        previous_ = fs::current_path();
        fs::current_path(TOLM_RUN_DIR);
        if (!Tolm::Test::startRecordingEngine()) return;
        registerStandardRecognizers();
        ready_ = true;
    }
    ~RunFolderSession() {
        if (!previous_.empty()) fs::current_path(previous_);
        if (!ready_) return;
        ZQ_BGLoader_tolm& loader = Tolm::backgroundLoader();
        loader.setPaused(true);
        LevelPreload::instance(true);
        LevelExtraPreload::instance(true);
        CommonAssets::instance(true);
        Level::Level::instance(true);
        clearRecognizersForTests();
        Tolm::Test::stopRecordingEngine();
        SoundManager::instance(true);
    }
    bool ready() const { return ready_; }

private:
    Tolm_render::NullRender textures_;
    fs::path previous_;
    bool ready_ = false;
};

std::vector<Modul*> preloadScreens() {
    return {LevelPreload::instance(), LevelExtraPreload::instance(), CommonAssets::instance()};
}

void loadThroughTheLoader() {
    ZQ_BGLoader_tolm& loader = Tolm::backgroundLoader();
    const std::vector<Modul*> screens = preloadScreens();
    for (Modul* screen : screens) screen->load();
    loader.setPaused(false);
    for (;;) {
        bool loaded = loader.isIdle();
        for (Modul* screen : screens) loaded = loaded && screen->isLoaded();
        if (loaded) break;
        std::this_thread::yield();
    }
}

void unloadAll() {
    for (Modul* screen : preloadScreens()) screen->unload();
    Tolm::backgroundLoader().setPaused(false);
    while (!Tolm::backgroundLoader().isIdle()) std::this_thread::yield();
    Level::particleDefinitions().clear();
    Level::particleDurations().clear();
}

void BM_StartingLoad(benchmark::State& state) {
    RunFolderSession session;
    if (!session.ready()) {
        state.SkipWithError("no run folder with the sample data (build the target sample-data)");
        return;
    }
    loadThroughTheLoader();  // warms the sound manager's cache
    unloadAll();
    for (auto _ : state) {
        loadThroughTheLoader();
        state.PauseTiming();
        unloadAll();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartingLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartingDirect(benchmark::State& state) {
    RunFolderSession session;
    if (!session.ready()) {
        state.SkipWithError("no run folder with the sample data (build the target sample-data)");
        return;
    }
    loadThroughTheLoader();
    std::vector<std::string> images;
    std::vector<std::string> objects;
    for (Modul* screen : preloadScreens()) {
        for (const std::string& path : screen->images.paths()) images.push_back(path);
        for (const std::string& path : screen->objects.paths()) objects.push_back(path);
    }
    unloadAll();
    ZQ_BGLoader_tolm& loader = Tolm::backgroundLoader();
    std::vector<std::string> particleFolders;
    Tolm::listFiles("data/assets/particle/", &particleFolders, "*", false, true);
    for (auto _ : state) {
        for (const char* list : {"data/preLoadedObject.txt", "data/extraPreLoadedObject.txt",
                                 "data/sounds/footsteps.cfg", "data/sounds/harm.cfg", "data/preLoadedSound.txt"}) {
            std::vector<std::string> lines;
            Tolm::readNarrowLines(lines, list);
            benchmark::DoNotOptimize(lines.data());
        }
        for (const std::string& folder : particleFolders) {
            ParticleSystemDef system;
            std::vector<std::string> textures;
            benchmark::DoNotOptimize(loadCompiledParticleSystem(system, folder + "/", textures));
        }
        for (const char* folder : {"data/menu/qte_hud/", CommonAssets::kFolder}) {
            LayoutGUI layout;
            layout.load(folder);
        }
        for (const std::string& path : images) {
            Tolm::Image image;
            benchmark::DoNotOptimize(image.load(path.c_str(), 8));
        }
        for (const std::string& path : objects) {
            // With their geometry kept, as a screen's object requests load them.
            Tolm::Object* object = loader.loadObjectAs<Tolm::Object>(path, true, ZQ_BGLauncher::kLoadNow);
            benchmark::DoNotOptimize(object);
            if (object != nullptr) loader.releasePayload(object);
        }
    }
    state.counters["images"] = static_cast<double>(images.size());
    state.counters["objects"] = static_cast<double>(objects.size());
}
BENCHMARK(BM_StartingDirect)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
