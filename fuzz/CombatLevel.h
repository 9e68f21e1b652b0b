#pragma once
// A live level with the game's combat manager for the combat fuzz targets, as level_script
// builds one (no engine, no level data loaded), on the stand-in level model: its ground is a
// collider of material "concrete", its stage layer holds an enemy node and a construct node.
// The combat's model requests get the stand-in enemy, its images an empty image and its sounds
// nothing (no audio plays here).
#include <cstdio>
#include <memory>
#include <string>

#include "StandInModels.h"
#include "draw2d/Image.h"
#include "engine/core/Log.h"
#include "engine/math/Matrix44.h"
#include "game/combat/CollisionWorld.h"
#include "game/combat/CombatAssets.h"
#include "game/combat/CombatLists.h"
#include "game/combat/Mechanic.h"
#include "game/level/Level.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/ShellClock.h"
#include "game/state/GameState.h"
#include "nullrender/NullRender.h"

namespace FuzzCombat {

class StandInAssets final : public CombatAssets {
public:
    Tolm::Object* loadObject(const std::string&) override { return &FuzzModels::enemy(); }
    Tolm::Image* loadImage(const std::string&) override { return &image_; }
    Tolm::Sound_Buffer* getSound(const std::string&) override { return nullptr; }
    void keepAlive() override {}

private:
    Tolm::Image image_;
};

// The process-wide set-up, once: the renderer, quiet logs, a still shell clock and player 0
// in the game as the main player.
inline void prepareProcess() {
    static const bool ready = [] {
        for (bool& off : Tolm::engineLog->levelOff) off = true;
        if (std::freopen("/dev/null", "w", stdout) == nullptr) return false;
        new Tolm_render::NullRender();
        // No engine runs here: the shell's clock stands still long before the run loop's first
        // pump, so the keep-alive of the level's loads never draws a frame.
        Tolm::setShellClockForTests([] { return -(int64_t{1} << 62); });
        PlayerControls::instance()->poll();
        GameState& game = *GameState::instance();
        game.players[0].active = 1;
        game.setMainPlayer(0);
        FuzzModels::enemy();
        FuzzModels::level();
        return true;
    }();
    (void)ready;
}

inline Level::Level& preparedLevel() {
    prepareProcess();
    return *Level::Level::instance();
}

// The camera at (0, -6, 1.7) looking along +x, z up, as the level keeps it.
inline Tolm::Matrix44 levelCamera() {
    Tolm::Matrix44 camera;
    const float columns[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) camera.m[r][c] = columns[c][r];
    camera.m[0][3] = 0.0f, camera.m[1][3] = -6.0f, camera.m[2][3] = 1.7f;
    return camera;
}

// The level singleton with a fresh combat manager and the stand-in map, the combat lists
// empty; the destructor unloads the combat as the level's unload does and drops the level.
class LiveLevel {
public:
    LiveLevel() : level(preparedLevel()) {
        combatLists().clear();
        collisionWorld().clear();
        auto owned = std::make_unique<Mechanic>();
        mechanic = owned.get();
        level.setCombat(std::move(owned));
        level.map.models.push_back(&FuzzModels::level());
    }
    ~LiveLevel() {
        mechanic->unload();
        combatLists().clear();
        level.map.models.clear();
        Level::Level::instance(true);
    }
    LiveLevel(const LiveLevel&) = delete;
    LiveLevel& operator=(const LiveLevel&) = delete;

    // The level's start: spawn points from the map's stage layer (those of stage ALL
    // activated), colliders from its "Colid(" nodes, hit zones of every enemy type.
    void start() {
        level.start();
        level.camera = levelCamera();
    }

    Level::Level& level;
    Mechanic* mechanic = nullptr;
    StandInAssets assets;
};

}  // namespace FuzzCombat
