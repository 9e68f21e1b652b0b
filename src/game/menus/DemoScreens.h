#pragma once
// The demo's own screens around its single level: the briefing with start, controls, hall of
// fame and back; the pause menu; the defeat screen with its count of tries; and the choice of
// the level by its index.
//
// Main thread only.
#include <vector>

#include "engine/core/WideString.h"
#include "game/gui/LayoutGUI.h"
#include "game/shell/Modul.h"
#include "game/shell/Singleton.h"

namespace Tolm {
class Image;
}

// Answers "PLAY", "HS" or "BACK" (the quit question answered yes).
class MissionDebrifModul : public Modul, public Singleton<MissionDebrifModul> {
public:
    using Singleton<MissionDebrifModul>::instance;
    MissionDebrifModul();

    void frameUpdate() override;
    void update() override;
    void render() override;
    void start() override;
    void loadResources() override;
    void refreshHints() override {}

    bool firstFrame = false;
    // The high scores are read on the first frame of the screen object's life.
    bool loadScoresOnce = true;
    bool popupOpen = false;
    Tolm::Image* cursor = nullptr;
    LayoutGUI layout;
};

// Answers "RESUME" or "END".
class InGameModul : public Modul, public Singleton<InGameModul> {
public:
    using Singleton<InGameModul>::instance;
    InGameModul();

    void update() override;
    void render() override;
    void start() override;
    void loadResources() override;
    void refreshHints() override {}

    float logoAlpha = 0.0f;
    float logoStep = 0.0f;
    bool cursorsShown = false;
    Tolm::WString pendingResult;
    Tolm::Image* logo = nullptr;
    Tolm::Image* cursor = nullptr;
    LayoutGUI layout;
};

// Answers "RESTART" or "END". Each start uses up one of the process's tries.
class DefeatModul : public Modul, public Singleton<DefeatModul> {
public:
    using Singleton<DefeatModul>::instance;
    DefeatModul();

    void frameUpdate() override;
    void update() override;
    void render() override;
    void start() override;
    void loadResources() override;
    // Waits until loaded (it does not load itself), runs without a parent and releases its
    // resources afterwards.
    Tolm::WString run(Modul* parent, bool drawParent, bool updateParent) override;
    void refreshHints() override {}

    int counters[4] = {};
    bool firstFrame = false;
    bool popupOpen = false;
    Tolm::Image* cursor = nullptr;
    LayoutGUI layout;
};

// The tries left in this process: 2 at first, one fewer with each defeat screen, never below 0.
int& demoTriesLeft();

// Clears the defeat screen's counters and gives the level screen the folder of the index
// ("data/levels/levelNN/", NN = index + 1) and loads it.
void loadLevelByIndex(int index);

// What every level uses (the quick-time-event assets, particle systems, footstep sets, the
// common overlay...), set by the game's run mode: the demo has no starting screens to load
// it, so its flow loads these before its level.
std::vector<Modul*>& demoLevelResources();

// The demo flow: the briefing, the level, and after a victory the hall of fame with its score
// codes, until the briefing answers "BACK".
void runDemoFlow();
