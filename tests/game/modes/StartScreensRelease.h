/*
 * Meant for a fixture's teardown, this waits for background loads to end, then unloads each screen
 * that is still loaded before its instance is released.
 */
#pragma once
// What the start sequence leaves behind in a test process, released: the loader emptied, the
// preload and menu screens unloaded and deleted, the stand-ins deleted.
#include <gtest/gtest.h>

#include <initializer_list>

#include "bgloading/ZQ_BGLoader_tolm.h"
#include "engine/core/Eventually.h"
#include "game/level/Level.h"
#include "game/menus/MenuScreens.h"
#include "game/modes/PreloadScreens.h"
#include "game/modes/StartingScreens.h"
#include "game/state/CommonAssets.h"
#include "startup/EngineStatics.h"

namespace ModesTest {

inline void releaseStartScreens() {
    ZQ_BGLoader_tolm& loader = Tolm::backgroundLoader();
    // A paused loader might not get through its queue, so the pause is lifted before the wait for
    // it to go idle.
    loader.setPaused(false);
    // An expectation, not an assertion: if the loader stays busy the test fails, but the release
    // below still runs.
    EXPECT_TRUE(Tolm::Test::eventually([&] { return loader.isIdle(); }));
    for (Modul* screen : std::initializer_list<Modul*>{LevelPreload::instance(), LevelExtraPreload::instance(),
                                                       CommonAssets::instance(), Level::Level::instance()})
        if (screen->loaded) screen->unload();
    LevelPreload::instance(true);
    LevelExtraPreload::instance(true);
    CommonAssets::instance(true);
    Level::Level::instance(true);
    MenuScreens& table = menuScreens();
    for (const MenuScreens::Getter* getter :
         {&table.story, &table.mainMenu, &table.hallOfFame, &table.ranks, &table.missionsList, &table.briefing,
          &table.upgradeTree, &table.summary, &table.achievements, &table.options, &table.login}) {
        // A table entry can be null, and then there is no getter to call.
        if (!*getter) continue;
        if (Modul* screen = (*getter)(false); screen->loaded) screen->unload();
        (*getter)(true);
    }
    destroyStandIns();
    // The getters above stay in the table for the next test; this entry is cleared.
    table.extraPreload = nullptr;
}

}  // namespace ModesTest
