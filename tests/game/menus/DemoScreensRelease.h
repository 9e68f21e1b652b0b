#pragma once
// What the demo's screen tests share: loading screens before a test runs them, and giving the
// demo's screens back afterwards.
#include <gtest/gtest.h>

#include <initializer_list>

#include "bgloading/ZQ_BGLoader_tolm.h"
#include "engine/core/Eventually.h"
#include "game/menus/DemoScreens.h"
#include "game/menus/HallOfFameModul.h"
#include "game/menus/SecretCodeModul.h"
#include "startup/EngineStatics.h"

namespace DemoTest {

// Loads the screens through the background loader; true once every one is loaded.
inline bool loadScreens(std::initializer_list<Modul*> screens) {
    for (Modul* screen : screens) screen->load();
    Tolm::backgroundLoader().setPaused(false);
    return Tolm::Test::eventually([&] {
        for (Modul* screen : screens)
            if (!screen->isLoaded()) return false;
        return true;
    });
}

// Releases and deletes the demo's screens.
inline void releaseDemoScreens() {
    for (Modul* screen : std::initializer_list<Modul*>{MissionDebrifModul::instance(), InGameModul::instance(),
                                                      DefeatModul::instance(), HallOfFameModul::instance(),
                                                      SecretCodeModul::instance()})
        if (screen->loaded) screen->unload();
    MissionDebrifModul::instance(true);
    InGameModul::instance(true);
    DefeatModul::instance(true);
    HallOfFameModul::instance(true);
    SecretCodeModul::instance(true);
}

}  // namespace DemoTest
