// The menus' rebuild after a level: the ten screens the flow deletes before a level released,
// deleted and made again, loaded from the run folder until every one is loaded and the background loader is
// idle, then the menu manager entered (no loading screen drawn). Screens the flow's table
// does not have yet are left out. BM_ScreenImagesReference asks the loader for the same
// images directly, waits for them and gives them back; the rebuild should cost at most 1.5
// times the reference. Both run on the game's own renderer (images decoded and put on the
// device) and skip without the run folder's sample data or without a render device. The
// loading screen's own work is left out, its font table rebuild with it: that rebuild empties
// the font cache, so in the game the hall of fame decodes its label pages again after it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bgloading/ZQ_BGLoader_tolm.h"
#include "draw2d/Image.h"
#include "game/GameRenderer.h"
#include "game/gui/LayoutGUI.h"
#include "game/menus/MenuManager.h"
#include "game/menus/MenuScreens.h"
#include "game/profiles/AchievementTable.h"
#include "game/shell/Fonts.h"
#include "game/shell/Localisation.h"
#include "game/shell/Modul.h"
#include "game/state/GameState.h"
#include "startup/EngineStatics.h"

namespace {

const std::string kRunFolder = TOLM_RUN_DIR;

// The getters of the screens the flow deletes before a level, as it lists them.
std::vector<MenuScreens::Getter*> rebuiltScreens() {
    MenuScreens& screens = menuScreens();
    std::vector<MenuScreens::Getter*> found;
    for (MenuScreens::Getter* getter :
         {&screens.hallOfFame, &screens.ranks, &screens.missionsList, &screens.briefing, &screens.upgradeTree,
          &screens.summary, &screens.achievements, &screens.credits, &screens.story, &screens.login})
        if (*getter) found.push_back(getter);
    return found;
}

// Lets the loader's worker run until it has nothing left, then pauses it again.
template <class Done>
void runLoaderUntil(Done done) {
    ZQ_BGLoader_tolm& loader = Tolm::backgroundLoader();
    loader.setPaused(false);
    while (!loader.isIdle() || !done()) std::this_thread::yield();
    loader.setPaused(true);
}

// Gives a screen's requests back without the frame a real unload presents.
void release(Modul& screen) {
    screen.images.releaseAll(Tolm::backgroundLoader(), [](const std::string&) {});
    screen.objects.releaseAll(Tolm::backgroundLoader(), [](const std::string&) {});
    screen.loaded = false;
}

struct RebuildSetup {
    std::unique_ptr<BenchGame::GameRenderer> renderer;
    bool ready = false;
    std::string skipReason = "no run folder with the menu layouts";
    std::string oldCwd;

    RebuildSetup() {
        if (!std::filesystem::exists(kRunFolder + "/data/menu/new/ranks/layers_JX.txt")) return;
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd) == nullptr || chdir(kRunFolder.c_str()) != 0) return;
        oldCwd = cwd;
        renderer = std::make_unique<BenchGame::GameRenderer>();
        if (!renderer->failure().empty()) {
            skipReason = renderer->failure();
            return;
        }
        registerStandardRecognizers();
        Tolm::localisation.load("en");
        Tolm::loadFonts(Tolm::kUiScale);
        if (achievementCount() == 0) loadAchievementDefinitions();
        GameState::instance()->players[0].active = 1;
        GameState::instance()->setMainPlayer(0);
        ready = true;
    }
    // Loads each screen once and gives its requests back, as the game's start has done before
    // any level (the hall of fame's font pages, for one, are loaded by then). Gives the images
    // the screens ask for, each screen's own once (as their requests are).
    std::vector<std::string> loadEachScreenOnce() {
        std::vector<std::string> paths;
        for (MenuScreens::Getter* getter : rebuiltScreens()) {
            Modul* screen = (*getter)(false);
            screen->load();
            for (const std::string& path : screen->images.paths()) paths.push_back(path);
            runLoaderUntil([&] { return screen->isLoaded(); });
            renderer->runQueuedWork();
            release(*screen);
        }
        return paths;
    }

    ~RebuildSetup() {
        for (MenuScreens::Getter* getter : rebuiltScreens())
            if (Modul* screen = (*getter)(false)) {
                release(*screen);
                (*getter)(true);
            }
        menuManagerModul::instance(true);
        GameState::instance(true);
        Tolm::releaseFonts();
        clearRecognizersForTests();
        renderer.reset();
        if (!oldCwd.empty() && chdir(oldCwd.c_str()) != 0) return;
    }
};

void BM_MenuRebuild(benchmark::State& state) {
    RebuildSetup setup;
    if (!setup.ready) {
        state.SkipWithError(setup.skipReason.c_str());
        return;
    }
    setup.loadEachScreenOnce();
    const std::vector<MenuScreens::Getter*> getters = rebuiltScreens();
    std::vector<Modul*> screens;
    for (auto _ : state) {
        for (Modul* screen : screens) release(*screen);
        screens.clear();
        for (MenuScreens::Getter* getter : getters) (*getter)(true);
        for (MenuScreens::Getter* getter : getters) screens.push_back((*getter)(false));
        for (Modul* screen : screens) screen->load();
        runLoaderUntil([&] {
            for (Modul* screen : screens)
                if (!screen->isLoaded()) return false;
            return true;
        });
        setup.renderer->runQueuedWork();
        menuManagerModul::instance()->enter();
    }
    state.counters["screens"] = static_cast<double>(screens.size());
}
BENCHMARK(BM_MenuRebuild)->Unit(benchmark::kMillisecond);

void BM_ScreenImagesReference(benchmark::State& state) {
    RebuildSetup setup;
    if (!setup.ready) {
        state.SkipWithError(setup.skipReason.c_str());
        return;
    }
    const std::vector<std::string> paths = setup.loadEachScreenOnce();
    ZQ_BGLoader_tolm& loader = Tolm::backgroundLoader();
    std::vector<Tolm::Image*> images;
    for (auto _ : state) {
        images.clear();
        for (const std::string& path : paths)
            images.push_back(loader.loadImageAs<Tolm::Image>(
                path, ZQ_BGLoader_base::priorityKey(path.c_str(), ZQ_BGLoader_tolm::kImageClass)));
        runLoaderUntil([&] {
            for (Tolm::Image* image : images)
                if (image != nullptr && !image->isReady() &&
                    !(loader.payloadFinished(image) && loader.payloadFailed(image)))
                    return false;
            return true;
        });
        setup.renderer->runQueuedWork();
        for (Tolm::Image*& image : images) loader.releasePayload(image);
    }
    state.counters["images"] = static_cast<double>(paths.size());
}
BENCHMARK(BM_ScreenImagesReference)->Unit(benchmark::kMillisecond);

}  // namespace
