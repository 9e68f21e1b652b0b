#pragma once
// The screens the start sequence builds and loads behind the loading screen, and the menu
// manager it hands the program to.
//
// The menu screens come from the game flow's table of getters; a screen the table does not
// have yet is stood in for by an empty screen of its name, so the load order and the names
// stay those of the finished game. Likewise the menu manager: while the table has no main
// menu, a stand-in plays the first mission of the normal campaign and ends the program.
//
// Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "game/shell/Modul.h"
#include "game/shell/Singleton.h"

// A screen that is not built yet: loads nothing and is never run.
class StandInScreen : public Modul {
public:
    explicit StandInScreen(const std::string& screenName) { name = screenName; }
    void update() override {}
    void render() override {}
    void start() override {}
    void loadResources() override {}
    void refreshHints() override {}
};

// The stand-in of the name: made on first use; deleted (and null returned) with destroy.
Modul* standInScreen(const std::string& name, bool destroy = false);

// Until the main menu exists: its first update signs player 0 in when nobody is active, loads
// the first mission of the normal campaign behind the loading screen (kLoadModeInGame), plays it
// unless the load failed, prints the result and finishes.
class StandInMenuManager : public Modul, public Singleton<StandInMenuManager> {
public:
    StandInMenuManager() { name = "menuManagerModul"; }
    using Singleton<StandInMenuManager>::instance;

    void update() override;
    void render() override {}
    void start() override {}
    void loadResources() override {}
    void refreshHints() override {}
    // Waits with empty frames until loaded, runs without a parent, then unloads.
    Tolm::WString run(Modul* parent, bool drawParent, bool updateParent) override;

    // The defeat screen's question, until that screen exists: asked after a defeat while a
    // checkpoint is saved; true plays the level again from the checkpoint. Unset, the run ends
    // with the defeat.
    std::function<bool()> retryAfterDefeat;
};

// The table's screen, or the stand-in of the name while the table has none.
Modul* menuScreenOrStandIn(const std::function<Modul*(bool)>& getter, const char* name);

// The screens of the start, each made through its getter, in load order; loadingKeepAlive(1)
// after each.
std::vector<Modul*> startingScreens();
// The menu manager of the game: the game flow's once the main menu exists, else the stand-in.
Modul* gameMenuManager();
// Deletes every stand-in screen and the stand-in menu manager.
void destroyStandIns();
