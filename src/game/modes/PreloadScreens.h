#pragma once
// Two screens that only hold resources: loaded behind the loading screen at start and never
// run, they keep their requests alive so that a level asking for the same paths later finds
// them loaded (the background loader shares one resource per path).
// - LevelPreload: what every level uses: the quick-time-event assets, the compiled particle
//   systems, the footstep and harm sound sets, the preloaded sound list, the objects of
//   "data/preLoadedObject.txt", the decal images and the lens-flare images.
// - LevelExtraPreload: the objects of "data/extraPreLoadedObject.txt".
//
// Main thread only.
#include <string>
#include <vector>

#include "game/shell/Modul.h"
#include "game/shell/Singleton.h"

class LevelPreload : public Modul, public Singleton<LevelPreload> {
public:
    LevelPreload() { name = "LevelPreload"; }
    using Singleton<LevelPreload>::instance;

    void update() override {}
    void render() override {}
    void start() override {}
    void loadResources() override;
    void refreshHints() override {}
};

class LevelExtraPreload : public Modul, public Singleton<LevelExtraPreload> {
public:
    LevelExtraPreload() { name = "LevelExtraPreload"; }
    using Singleton<LevelExtraPreload>::instance;

    void update() override {}
    void render() override {}
    void start() override {}
    // Reads the list the first time only; every load requests its objects again.
    void loadResources() override;
    void refreshHints() override {}

    std::vector<std::string> objects;
};

// The object paths of a preload list's lines: every blank removed, empty lines and paths that
// leave the data folders (absolute, or with a ".." part; logged) left out.
std::vector<std::string> preloadListPaths(const std::vector<std::string>& lines);
