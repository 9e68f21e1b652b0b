#pragma once
// The menu manager: owns the game flow from the main menu to the end of the program (one
// call of update runs it all, screen by screen through their modal runs), and what the menu
// screens share: the three animator registries, the shared frame that glides from one
// screen's arrangement to the next, and the black bars above and below the layout area.
//
// Main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/WideString.h"
#include "engine/math/Screen.h"
#include "game/menus/MenuAnimators.h"
#include "game/shell/Modul.h"
#include "game/shell/Singleton.h"

class LayoutGUI;
class guiCanvas;
namespace Tolm {
class Image;
class Sound_Buffer;
}  // namespace Tolm

// The offset of one canvas of the shared frame from where it stood when the transition began,
// and how far the transition has come.
struct FrameTarget {
    float dx = 0.0f;
    float dy = 0.0f;
    float progress = 0.0f;
};

// Set while the shared frame is moving; the screens ignore clicks meanwhile.
extern uint8_t frameMoving;

class menuManagerModul : public Modul, public Singleton<menuManagerModul> {
public:
    static constexpr int kFrameTargets = 10;
    static constexpr int kFrameCanvases = 11;
    // The canvases of the shared frame in record order; the eleventh moves with the ninth.
    static const char16_t* const kFrameCanvasNames[kFrameCanvases];
    // The layout helper giving a frame record's target: "HELPER_" and the canvas name after
    // "CANVAS_".
    static const Tolm::WString& frameHelperName(int record);

    menuManagerModul();
    using Singleton<menuManagerModul>::instance;

    // --- Screen.
    void update() override;
    void render() override {}
    // Enters the eight menu screens, goes to "MainScreen" and sets every frame target done.
    void start() override;
    void loadResources() override;
    // Waits with empty frames until loaded, runs without a parent, then unloads.
    Tolm::WString run(Modul* parent, bool drawParent, bool updateParent) override;
    void refreshHints() override {}

    // Stores the level's index and gives the level its folder and the menus' fades.
    void setCurrentLevel(int number);

    // --- Animator registries, keyed by the screen that owns the records.
    void setStaggerAnimators(Modul* screen, const std::vector<StaggerAnimator>& list);
    void setSlideAnimators(Modul* screen, const std::vector<SlideAnimator>& list);
    void setFadeAnimators(Modul* screen, const std::vector<FadeAnimator>& list);
    // Direction 1 goes only to records that are idle.
    void setStaggerDirection(Modul* screen, int direction);
    void setSlideDirection(Modul* screen, int direction);
    // The record at the index, or every record with -1; an index past the list changes nothing.
    void setFadeDirection(Modul* screen, int direction, int index);
    bool staggerAnimationDone(Modul* screen) const;
    void removeFadeAnimators(Modul* screen);
    void updateStaggerAnimators();
    void updateFadeAnimators();
    // Input reaches only the slide buttons of the current screen.
    void updateSlideAnimators(Modul* currentScreen);
    void drawStaggerAnimators();
    void drawSlideAnimators();
    void drawFadeAnimators();

    // --- The shared frame.
    // Starts a transition of the ten canvases towards the rectangles' corners.
    void setFrameTargets(const std::array<Tolm::Rect, kFrameTargets>& targets);
    // Targets from the layout's HELPER_ rectangles; a non-zero offset slides that canvas
    // sideways from where it stands instead.
    void beginFrameTransition(LayoutGUI& layout, const std::array<float, kFrameTargets>& offsets);
    void updateFrame();
    void drawFrame(bool skipDraw, float alpha);
    // Black over everything outside the layout's area: above and below it, and beside it on a
    // screen wider than the layout.
    void drawBlackBars();

    // The run of the screens that wait for their resources: empty frames until loaded, then
    // the modal run without a parent.
    static Tolm::WString runWhenLoaded(Modul& screen, bool drawParent, bool updateParent);
    // Presents empty frames until the screen is loaded.
    static void waitUntilLoaded(Modul& screen);

    std::vector<int> pendingUpgradePlayers;
    std::vector<int> campaignOrder;
    std::array<FrameTarget, kFrameTargets> frameTargets{};
    Tolm::Image* blackImage = nullptr;
    Tolm::Sound_Buffer* menuMusic = nullptr;
    // The flow's state: the screen it runs next, or empty once the flow has ended.
    std::string state;
    static constexpr const char* kStateMainScreen = "MainScreen";
    static constexpr const char* kStateOptions = "Options";
    static constexpr const char* kStateMissionSummary = "MissionSummary";
    static constexpr const char* kStateHallOfFame = "HallOfFame";
    static constexpr const char* kStateRanks = "Ranks";
    static constexpr const char* kStateAchievements = "Achievements";
    static constexpr const char* kStateMissionsList = "MissionsList";
    static constexpr const char* kStateUpgradeTree = "UpgradeTree";
    // The armory after a summary, before the next mission's briefing or, after the last, the list.
    static constexpr const char* kStateAfterLevelRanUp = "AfterLevelRanUp";
    static constexpr const char* kStateLastAfterLevelRanUp = "LastAfterLevelRanUp";
    static constexpr const char* kStateMissionDebrif = "MissionDebrif";
    static constexpr const char* kStatePlay = "Play";
    std::map<Modul*, std::vector<StaggerAnimator>> staggerAnimators;
    std::map<Modul*, std::vector<SlideAnimator>> slideAnimators;
    std::map<Modul*, std::vector<FadeAnimator>> fadeAnimators;

private:
    // The state machine's branches; each runs its screen and moves the state on.
    void runMainScreen();
    void runMissionsList();
    void runAfterLevelRanUp(bool last);
    void runMissionDebrif();
    void runPlay();
    void runMissionSummary();
    // Fetches a screen and loads it when it is not loaded.
    Modul* fetchLoaded(const std::function<Modul*(bool)>& getter);
    // The main menu's canvas of the name, or null.
    guiCanvas* frameCanvas(const char16_t* name);

    // Kept from one state of the flow to the next: each player's rank title as the mission
    // started, and whose profile it was (a player may leave the slot, or another take it).
    std::array<Tolm::WString, 4> rankTitles;
    std::array<std::pair<int32_t, Tolm::WString>, 4> rankHolders;
    // The level's values that the awards read, taken before the level is deleted.
    struct LevelOutcome {
        int barrelsDestroyed = 0;
        int barrelsPresent = 0;
        bool restoredFromCheckpoint = false;
        int qteResult = -1;
        int objectsDestroyed = 0;
    };
    void bookOutcome(const Tolm::WString& outcome, int missionId, const LevelOutcome& level);
    void awardAfterVictory(int missionId, const LevelOutcome& level);
};

// The player's rank title: the localised order key, a space and the localised rank name.
Tolm::WString currentRankTitle(int player);
