#pragma once
// Mission selection: both campaigns in one scrolling list of sixteen rows (a header, the
// normal campaign, a separator, a header, the hard campaign), locked and completed marks, the
// selected mission's recorded statistics on a panel that slides in on request and its picture
// fading in behind. It answers "CONTINUE" (the selected mission is chosen) or "MAINMENU".
//
// The chosen entry outlives the screen: the game flow, the briefing and the summary read it,
// and the flow moves it on after a mission.
//
// Main thread only.
#include <cstdint>
#include <vector>

#include "engine/core/WideString.h"
#include "game/gui/LayoutGUI.h"
#include "game/shell/Modul.h"
#include "game/shell/Singleton.h"

namespace Tolm {
class Image;
}
struct MissionRecord;

// One row of the list.
struct MissionEntry {
    MissionEntry() = default;
    MissionEntry(const Tolm::WString& title, const Tolm::WString& description, uint8_t unlocked, uint8_t selectable,
                 uint8_t completed, int missionId, int listIndex)
        : missionId(missionId), listIndex(listIndex), title(title), selectable(selectable),
          description(description), unlocked(unlocked), completed(completed) {}

    // -1 for the headers and the separator.
    int missionId = -1;
    // Mission id + 1, the mission's background picture; -1 for the headers and the separator.
    int listIndex = -1;
    // The caption's localisation key; empty for the separator.
    Tolm::WString title;
    uint8_t selectable = 0;
    Tolm::WString description;
    uint8_t unlocked = 0;
    uint8_t completed = 0;
};

// The entry chosen with "CONTINUE"; -1 none. Survives the screen.
extern int currentMissionEntry;

class newMissionsList : public Modul, public Singleton<newMissionsList> {
public:
    static constexpr int kRows = 16;
    static constexpr int kEntries = 27;

    newMissionsList();
    ~newMissionsList() override;
    using Singleton<newMissionsList>::instance;

    // Arms the statistics toggle while button 2 is seen released.
    void frameUpdate() override;
    void update() override;
    void render() override;
    void start() override;
    void loadResources() override;
    // Waits until loaded, then runs without a parent.
    Tolm::WString run(Modul* parent, bool drawParent, bool updateParent) override;
    void refreshHints() override;

    // The chosen mission's id; -1 with no chosen entry (or a chosen header).
    static int currentMissionId();
    // Moves the chosen entry to the next mission; past the last one it clears it, clears this
    // screen's selection, scrolls to the top and answers false.
    bool selectNextMission();
    // The list, its title and the statistics panel at the panel visibility.
    void drawMissionTable();
    // The selected entry's recorded values (zeros with none).
    void fillStatistics();

    uint8_t padToggleArmed = 0;
    Tolm::Image* cursorImage = nullptr;
    LayoutGUI layout;
    int deviceType = 0;
    int firstVisible = 0;
    int selected = -1;
    std::vector<MissionEntry> entries;
    float statsPanelValue = 0.0f;
    float statsPanelTarget = 0.0f;
    // Fades the list in; other screens lower it as they take over.
    float panelVisibility = 0.0f;
    // The layout holds the shared frame's rectangles; without them the frame stays where it is.
    bool frameHelpers = false;

private:
    // Logs the named elements the layout lacks, and whether it has the frame's rectangles.
    void reportMissingElements();
    void buildEntries();
    void updateTransition();
    void readButtons(Tolm::WString& pending);
    void scrollAndSelect();
    void drawNeighbourPanels();
    void toggleStatistics();
    // The mission's record of the main player; null for a header or none.
    const MissionRecord* selectedRecord();
};
