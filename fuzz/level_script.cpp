// The level script reader over arbitrary lines, with a level stand-in: the keyword search
// agrees with a plain one, every name field ends inside its array, stage keys count the
// stage lines, and each event written back as a line reads again as at most one event.
// Then the script runs as a level runs it: read into a live level with the game's combat (no
// level data loaded), the level started (its events at time 0 run) and ticked for a few
// seconds of level time.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzLines.h"
#include "draw2d/Image.h"
#include "engine/core/Log.h"
#include "game/combat/Mechanic.h"
#include "game/level/Level.h"
#include "game/level/script/ScriptKeywords.h"
#include "game/level/script/ScriptParser.h"
#include "game/level/script/ScriptWriter.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/ShellClock.h"
#include "game/state/GameState.h"
#include "nullrender/NullRender.h"

namespace {

// Ticks of 10 ms: three seconds of a level's clock.
constexpr int kLevelTicks = 300;

// What the level's own reader asks of it, without loading: tracks that did not load, vignettes
// not loaded yet, and the level's own on-camera assets (whose files are missing here).
class LevelHooks : public Level::ScriptHooks {
public:
    explicit LevelHooks(Level::Level& level) : level_(level) {}
    void requestTrack(const std::string& track, bool ambient) override {
        (ambient ? level_.ambientSounds : level_.musicSounds).push_back({nullptr, track});
    }
    void requestVignette(const std::string& name) override {
        images.push_back(std::make_unique<Tolm::Image>());
        level_.vignettes.push_back({name, images.back().get()});
    }
    int loadOnCameraAsset(const std::string& name) override { return level_.loadOnCameraAsset(name); }

    std::vector<std::unique_ptr<Tolm::Image>> images;

private:
    Level::Level& level_;
};

void runInLevel(const std::vector<std::string>& lines) {
    static const bool ready = [] {
        // No engine runs here: the shell's clock stands still long before the run loop's first
        // pump, so the keep-alive of the level's loads never draws a frame.
        Tolm::setShellClockForTests([] { return -(int64_t{1} << 62); });
        // Player 0 on mouse and keyboard, signed in as the main player.
        PlayerControls::instance()->poll();
        GameState& game = *GameState::instance();
        game.players[0].active = 1;
        game.setMainPlayer(0);
        return true;
    }();
    (void)ready;
    Level::Level& level = *Level::Level::instance();
    level.setCombat(std::make_unique<Mechanic>());
    LevelHooks hooks(level);
    Level::ScriptNames names;
    Level::scriptEvents().clear();
    (void)Level::parseScriptLines(lines, hooks, names, Level::scriptEvents());
    level.start();
    for (int tick = 0; tick < kLevelTicks && !level.finished; ++tick) {
        level.update();
        if (level.nextEvent > Level::scriptEvents().size()) __builtin_trap();
    }
    level.vignettes.clear();
    Level::scriptEvents().clear();
    Level::Level::instance(true);
}

template <std::size_t N>
void terminated(const char (&field)[N]) {
    if (std::memchr(field, 0, N) == nullptr) __builtin_trap();
}

void checkNames(const Level::LevelScriptEvent& e) {
    switch (e.type) {
    case Level::kEventMusic: terminated(e.music.track); break;
    case Level::kEventFilmText: terminated(e.filmText.text); break;
    case Level::kEventSound3D: terminated(e.sound3D.sound); terminated(e.sound3D.node); break;
    case Level::kEventSound: terminated(e.sound.sound); break;
    case Level::kEventParticles: terminated(e.particles.system); terminated(e.particles.node); break;
    case Level::kEventStage:
        for (const auto& camera : e.stage.coverCamera) terminated(camera);
        terminated(e.stage.cameraOverride);
        break;
    case Level::kEventSpawn: terminated(e.spawn.name); break;
    case Level::kEventLayers: terminated(e.layers.name); break;
    case Level::kEventGesture: terminated(e.gesture.killCameraNode); break;
    case Level::kEventSplashDamage: terminated(e.splash.node); break;
    case Level::kEventSceneParams:
        terminated(e.sceneParams.quality0);
        terminated(e.sceneParams.quality1);
        terminated(e.sceneParams.quality2);
        break;
    case Level::kEventManualWarning: terminated(e.warning.name); break;
    case Level::kEventFootsteps:
    case Level::kEventHarmSound: terminated(e.ground.name); break;
    default: terminated(e.name.name); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The level and its script report as they go; the fuzzer's own output is what matters here.
    static const bool quiet = [] {
        for (bool& off : Tolm::engineLog->levelOff) off = true;
        return std::freopen("/dev/null", "w", stdout) != nullptr;
    }();
    (void)quiet;
    static Tolm_render::NullRender* render = new Tolm_render::NullRender();
    (void)render;
    const std::vector<std::string> lines = fuzzLines(data, size);
    // The quick keyword search finds what a plain search in table order finds.
    for (const std::string& line : lines) {
        const Level::ScriptKeywordEntry* plain = nullptr;
        for (const Level::ScriptKeywordEntry& entry : Level::scriptKeywords())
            if (line.find(entry.text) != std::string::npos) {
                plain = &entry;
                break;
            }
        if (Level::findScriptKeyword(line) != plain) __builtin_trap();
    }
    Level::StandaloneScriptHooks hooks;
    Level::ScriptNames names;
    std::vector<Level::LevelScriptEvent> events;
    (void)Level::parseScriptLines(lines, hooks, names, events);
    if (events.size() > lines.size()) __builtin_trap();
    for (const Level::LevelScriptEvent& e : events) {
        checkNames(e);
        if (e.type != Level::kEventStage) continue;
        if (e.stage.key < 0 || static_cast<std::size_t>(e.stage.key) >= lines.size()) __builtin_trap();
    }
    for (const Level::LevelScriptEvent& e : events) {
        const std::string line =
            Level::writeScriptLine(e, [&hooks](int i) { return hooks.assetName(i); });
        Level::StandaloneScriptHooks again;
        Level::ScriptNames moreNames;
        std::vector<Level::LevelScriptEvent> reread;
        (void)Level::parseScriptLines({line}, again, moreNames, reread);
        if (reread.size() > 1) __builtin_trap();
    }
    runInLevel(lines);
    return 0;
}
