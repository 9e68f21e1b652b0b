// A menu frame at 1280 x 720: the sample main menu after its intro (its own pictures, the
// shared frame canvases, labels and buttons), queued once and drawn through the frame pipeline
// (sortQueue, renderFrame, endFrame) into a screen-sized target, against
// BM_MenuFrame2DReference: the same 2D queue drawn alone onto the cleared target. A frame
// with nothing in 3D should cost at most 1.3 times the reference; the ratio is printed as the
// counter "ratio" of BM_MenuFrame (run both, reference first). BM_MissionsListFrame is the
// missions list's frame, for before and after timings. Each frame ends waiting for the GL work
// (glFinish), as a presented frame waits; all skip without the run folder's sample data or
// without a render device.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "draw2d/Image.h"
#include "engine/math/Screen.h"
#include "game/gui/LayoutGUI.h"
#include "game/gui/guiButton.h"
#include "game/gui/guiCanvas.h"
#include "game/menus/MainMenu.h"
#include "game/menus/MenuManager.h"
#include "game/menus/MenuPanels.h"
#include "game/menus/MenuScreens.h"
#include "game/menus/MissionsList.h"
#include "game/shell/Campaigns.h"
#include "game/shell/Fonts.h"
#include "game/shell/Localisation.h"
#include "game/shell/PlayerControls.h"
#include "game/state/GameState.h"
#include "game/state/Ranks.h"
#include "platform/gpu/Window.h"
#include "render/DX9Context.h"
#include "render/RenderTexture.h"
#include "render/RenderView.h"
#include "render/RenderWindow.h"
#include "render/Render_DX9.h"
#include "render/pipeline/FramePipeline.h"
#include "render/queue/RenderQueue.h"
#include "scene/SceneFrame.h"

namespace {

using namespace Tolm_render;
namespace Gpu = Tolm::Gpu;
namespace fs = std::filesystem;

// Size of the target texture, of the screen's description and of the rectangles passed to
// renderFrame; they have to agree for the frame to fill the target.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// Reads a steady clock, so only the difference of two calls means anything, and a change of the
// system time cannot disturb it.
double secondsNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Brings up the device, pipeline and both menus once, and leaves each menu's settled frame in its
// own queue. The benchmarks then draw those queues repeatedly without running the menus again.
struct MenuSetup {
    SDL_Window* window = nullptr;
    Render_DX9 render;  // not started: images go to the benchmark's device context
    RenderWindow screen;
    RenderTexture* destination = nullptr;
    // Stays null until the constructor has got that far, so a benchmark may read either queue only
    // after it has found failure empty.
    RenderQueue* mainMenuQueue = nullptr;
    RenderQueue* missionsQueue = nullptr;
    std::unique_ptr<newMainMenuModul> mainMenu;
    std::unique_ptr<newMissionsList> missions;
    std::map<std::string, std::unique_ptr<Tolm::Image>> images;
    // Starts out filled and is cleared as the constructor's last step, so any early return leaves
    // a reason for the benchmarks to skip with.
    std::string failure = "no GL device, shader database or sample data";
    // Written by BM_MenuFrame2DReference and read by BM_MenuFrame. Zero means that the reference
    // has not run, and no ratio is printed then.
    double referenceSeconds = 0.0;

    MenuSetup() {
        if (dx9Context != nullptr) {
            failure = "another device context is alive";
            return;
        }
        std::error_code error;
        // The run folder lies beside the folder of the executable: a program at /build/bin/bench
        // looks in /build/run.
        const fs::path run = fs::read_symlink("/proc/self/exe", error).parent_path().parent_path() / "run";
        // The link error is tested first, because a failed read would leave just the relative path
        // "run". The change of folder lasts for the rest of the process, since the data paths
        // below are relative to it.
        if (error || chdir(run.c_str()) != 0 || !fs::exists("data/menu/new/mainMenu")) return;
        // Has to come before the window is made, when SDL picks its video driver. The final 0
        // keeps a driver already set in the environment.
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        // The window can be tiny because the frames are drawn into the destination texture, not
        // into it.
        window = Gpu::createWindow({"bench", 64, 64, false, false});
        if (!window) return;
        Tolm::RenderParams params;
        params.windows[0].window = window;
        params.windows[0].width = params.windows[0].height = 64;
        dx9Context = new DX9Context;
        if (!dx9Context->create(params)) return;
        RenderConfig config;
        chooseRenderConfig(dx9Context->probeFormats(), config);
        framePipeline = new FramePipeline(config);
        setRender(&render);
        destination = dx9Context->createTexture(kTexture2D, 1, kTextureRenderTarget, kWidth, kHeight, "screen");
        if (destination == nullptr) return;
        screen.desc().width = kWidth;
        screen.desc().height = kHeight;
        screen.desc().scale = 1.0f;
        Tolm::renderViews[0].setWindow(&screen);
        // The cast makes this a float division, about 1.78; in integers it would be 1.
        Tolm::screenAspect = static_cast<float>(kWidth) / kHeight;

        Tolm::loadFonts(Tolm::kUiScale);
        registerStandardRecognizers();
        Tolm::localisation.load("en");
        Tolm::fillCampaignOrders();
        GameState& game = *GameState::instance();
        game.players[0].active = 1;
        game.players[0].profile.name = u"Player";
        // Mission ids 0 to 23, so that the ids 22, 0 and 1 used next are valid indexes.
        game.players[0].profile.missions.assign(24, MissionRecord{});
        for (int id : {22, 0, 1}) game.players[0].profile.missions[static_cast<size_t>(id)].unlocked = 1;
        game.players[0].profile.missions[22].completed = 1;
        PlayerControls::instance()->poll();
        game.setMainPlayer(0);
        MenuScreens& table = menuScreens();
        // These getters look the screen up when called, so they can be installed before either
        // screen exists. They ignore the flag: the screens belong to this object's unique_ptrs and
        // are not deleted or remade through the table.
        table.mainMenu = [this](bool) -> Modul* { return mainMenu.get(); };
        table.missionsList = [this](bool) -> Modul* { return missions.get(); };
        table.frameLayout = [this] { return &mainMenu->layout; };
        MenuPanels& panels = menuPanels();
        panels.mainMenuVisibility = [this] { return &mainMenu->panelVisibility; };
        panels.mainMenuStatistics = [this] { return &mainMenu->statsPanelValue; };
        panels.drawLogoPanel = [this] { mainMenu->drawLogoPanel(); };
        panels.drawBlackStripe = [this](float alpha) { mainMenu->drawBlackStripe(alpha); };
        panels.drawProfileShortStats = [this](float alpha) { mainMenu->drawProfileShortStats(alpha); };
        // The main menu is ticked and drawn while missions is still null, so this getter and the
        // next answer null until the list is made.
        panels.missionsListVisibility = [this] { return missions ? &missions->panelVisibility : nullptr; };
        panels.missionsListStatistics = [this] { return missions ? &missions->statsPanelValue : nullptr; };
        panels.drawMissionTable = [this] { missions->drawMissionTable(); };

        mainMenu = std::make_unique<newMainMenuModul>();
        mainMenu->layout.load("data/menu/new/mainMenu/");
        mainMenu->ranks = readRankEntries();
        attachImages(mainMenu->layout, "data/menu/new/mainMenu/", "button_over.png");
        mainMenu->enter();
        mainMenuQueue = new RenderQueue(16, false);
        // Runs the intro to its end, so that the queue holds the menu at rest and not part way
        // through its animation.
        ticks(*mainMenu, *mainMenuQueue, 300);
        fill(*mainMenu, *mainMenuQueue);

        // Leaving the main menu for the missions list, as the menu's answer does.
        menuManagerModul& menus = *menuManagerModul::instance();
        // Sends the main menu's animated elements back out before the list enters. The main menu's
        // queue was filled above and is not touched again, so it keeps the settled frame.
        menus.setStaggerDirection(mainMenu.get(), -1);
        menus.setSlideDirection(mainMenu.get(), -1);
        menus.setFadeDirection(mainMenu.get(), -1, -1);
        mainMenu->introFlag = 0;
        missions = std::make_unique<newMissionsList>();
        attachImages(missions->layout, "data/menu/new/missionsList/", "button_click.png");
        missions->enter();
        missionsQueue = new RenderQueue(16, false);
        // Enough ticks for the one menu to leave and the other to arrive before the frame is kept.
        ticks(*missions, *missionsQueue, 200);
        fill(*missions, *missionsQueue);
        failure.clear();
    }

    // Loads each path at most once and returns a pointer that the map goes on owning. The load
    // result is dropped, so a picture that fails to load stays in the map as it is and is not
    // tried again.
    Tolm::Image* image(const std::string& path) {
        std::unique_ptr<Tolm::Image>& kept = images[path];
        if (kept == nullptr) {
            kept = std::make_unique<Tolm::Image>();
            (void)kept->load(path.c_str(), 8);
        }
        return kept.get();
    }
    // The pictures of the layout's elements, loaded here on the drawing thread.
    void attachImages(LayoutGUI& layout, const std::string& folder, const std::string& clickPicture) {
        for (const auto& [elementName, element] : layout.elements()) {
            if (auto* canvas = dynamic_cast<guiCanvas*>(element)) canvas->setImage(image(canvas->imagePath()));
            if (auto* button = dynamic_cast<guiButton*>(element)) {
                // The order is that of the button's states. The main menu passes its "over"
                // picture for the click state as well, while the missions list has one of its own.
                const std::string pictures[guiButton::kStates] = {"button.png", "button_over.png", clickPicture};
                for (int s = 0; s < guiButton::kStates; ++s)
                    button->setStateImage(s, {image(folder + pictures[s]), button->originalStateImage(s).rect});
            }
        }
    }
    // Replaces the queue's content with one drawing of the screen. No time passes for the screen
    // here: only ticks calls its updates.
    static void fill(Modul& screen, RenderQueue& queue) {
        queue.reset();
        queue.setClearColor(0, 0, 0, 1);
        Tolm::beginSceneFrame(nullptr, &queue);
        screen.render();
        Tolm::endSceneFrame();
        // The queue must end up unlocked, because the pipeline later reads it over and over
        // without filling it again.
        if (queue.locked()) queue.unlockBuffers();
    }
    // Each step draws as well as updates, as in a running game. Every fill resets the queue, so
    // only the last step's frame remains.
    static void ticks(Modul& screen, RenderQueue& queue, int count) {
        for (int i = 0; i < count; ++i) {
            screen.frameUpdate();
            screen.update();
            fill(screen, queue);
        }
    }

};

MenuSetup& setup() {
    static MenuSetup instance;
    return instance;
}

// Takes a pointer to the member and not the queue itself: the queues exist only after setup() has
// run, which happens in here.
void frames(benchmark::State& state, RenderQueue* MenuSetup::*queue) {
    MenuSetup& s = setup();
    if (!s.failure.empty()) {
        state.SkipWithError(s.failure.c_str());
        return;
    }
    const ViewRect whole{0, 0, kWidth, kHeight};
    for (auto _ : state) {
        framePipeline->setTargetTexture(s.destination, -1);
        framePipeline->sortQueue(s.*queue);
        framePipeline->renderFrame(whole, whole);
        framePipeline->endFrame();
        glFinish();
    }
}

void BM_MenuFrame2DReference(benchmark::State& state) {
    MenuSetup& s = setup();
    if (!s.failure.empty()) {
        state.SkipWithError(s.failure.c_str());
        return;
    }
    // One whole frame first, so that the pipeline's targets and frame values exist.
    const ViewRect whole{0, 0, kWidth, kHeight};
    framePipeline->setTargetTexture(s.destination, -1);
    framePipeline->sortQueue(s.mainMenuQueue);
    framePipeline->renderFrame(whole, whole);
    framePipeline->endFrame();
    for (auto _ : state) {
        // Timed by hand besides the library's own timing, because BM_MenuFrame needs the figure
        // for its ratio.
        const auto start = secondsNow();
        framePipeline->setTargetTexture(s.destination, -1);
        framePipeline->sortQueue(s.mainMenuQueue);
        // Relies on the whole frame drawn before the loop, which made these targets.
        FrameTargets& t = *framePipeline->targets();
        // Binds the pipeline's final colour target directly, so the 2D queue is drawn without
        // renderFrame and its other passes.
        dx9Context->setRenderTargets(t.depth->surface(), t.finalColor->surface(), nullptr, nullptr, nullptr, false);
        dx9Context->setViewport({0, 0, kWidth, kHeight}, 0.0f, 1.0f);
        dx9Context->clear(true, false, false, 0, 1.0f, 0);
        framePipeline->draw2D();
        dx9Context->unbindAll();
        // Kept in the reference, so that ending the frame costs the same on both sides of the
        // ratio.
        framePipeline->endFrame();
        glFinish();
        s.referenceSeconds += secondsNow() - start;
    }
    s.referenceSeconds /= static_cast<double>(state.iterations());
}
// Registered ahead of BM_MenuFrame, and benchmarks run in that order, so the reference time is
// there when the ratio is worked out. Real time is used because waiting for the GPU need not show
// up as CPU time.
BENCHMARK(BM_MenuFrame2DReference)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MenuFrame(benchmark::State& state) {
    // This span also covers the call to setup() inside frames. After the reference has run that
    // costs next to nothing; when this benchmark runs alone it includes the whole setup, but then
    // no ratio is printed.
    const auto start = secondsNow();
    frames(state, &MenuSetup::mainMenuQueue);
    const double perFrame = (secondsNow() - start) / static_cast<double>(state.iterations());
    const MenuSetup& s = setup();
    // Also covers a skipped run, where no iterations were made and perFrame is meaningless: the
    // reference skips for the same reason and leaves its time at zero.
    if (s.referenceSeconds > 0.0) state.counters["ratio"] = perFrame / s.referenceSeconds;
}
BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// Has no reference and prints no ratio; it draws the list's kept queue through the same loop as
// BM_MenuFrame.
void BM_MissionsListFrame(benchmark::State& state) { frames(state, &MenuSetup::missionsQueue); }
BENCHMARK(BM_MissionsListFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
