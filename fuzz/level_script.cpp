// The level script reader over arbitrary lines, with a level stand-in: the keyword search
// agrees with a plain one, every name field ends inside its array, stage keys count the
// stage lines, and each event written back as a line reads again as at most one event.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzLines.h"
#include "game/level/script/ScriptKeywords.h"
#include "game/level/script/ScriptParser.h"
#include "game/level/script/ScriptWriter.h"

namespace {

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
    return 0;
}
