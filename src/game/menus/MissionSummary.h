#pragma once
// The result screen after a won mission: a table with a column per player (rank, score, time,
// kills, headshots, objects destroyed, accuracy, rounds), the mission's title and, one after
// another, a notice for every player who reached a new rank. Answers "PLAY" or
// "MAINPLAYER_CHANGED".
//
// Main thread only.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/WideString.h"
#include "game/gui/LayoutGUI.h"
#include "game/shell/Modul.h"
#include "game/shell/Singleton.h"
#include "game/state/NotificationBubble.h"

class guiButton;
class guiCanvas;
class guiLabel;
struct MissionRecord;
namespace Tolm {
class Image;
}

class newMissionSummary : public Modul, public Singleton<newMissionSummary> {
public:
    static constexpr const char* kFolder = "data/menu/new/MissionSummary/";
    static constexpr int kPlayers = 4;
    static constexpr int kRows = 9;

    newMissionSummary();
    using Singleton<newMissionSummary>::instance;

    Tolm::WString run(Modul* parent, bool drawParent, bool updateParent) override;
    void frameUpdate() override;
    void update() override;
    void render() override;
    void start() override;
    void loadResources() override;
    void refreshHints() override;

    // The notices to show one after another on the next run.
    void setRankUpNotices(const std::vector<Tolm::WString>& notices);
    // The table at the panel visibility, the columns of inactive players transparent.
    void drawPlayerTable();

    // "59s", "1min 0s", "1h 0min 0s".
    static Tolm::WString timeText(int seconds);
    // Hits x 100 / (rounds shot + grenades thrown), integer division, at most 100, then " %";
    // "0 %" without a shot.
    static Tolm::WString accuracyText(const MissionRecord& record);

    bool fadeIn = false;
    Tolm::Image* cursorImage = nullptr;
    LayoutGUI layout;
    Tolm::WString pendingResult;
    int deviceType = 0;
    std::vector<Tolm::WString> rankUpNotices;
    int16_t nextNotice = 0;
    bool noticesPending = false;
    NotificationBubble noticeBubble;
    int missionId = 0;
    float panelVisibility = 0.0f;

private:
    bool frameHelpers_ = false;
    void updateTransition();
    void readButtons();
    void fillValues();

    struct Column {
        guiCanvas* canvas = nullptr;
        guiLabel* title = nullptr;
        std::array<guiLabel*, kRows> values{};
    };
    guiButton* continueButton_ = nullptr;
    guiCanvas* background_ = nullptr;
    // Background, table, the two bars; the header and the mission's name.
    std::array<guiCanvas*, 4> tableCanvases_{};
    std::array<guiLabel*, 2> tableLabels_{};
    std::array<guiLabel*, kRows> rowTitles_{};
    std::array<Column, kPlayers> columns_{};
};
