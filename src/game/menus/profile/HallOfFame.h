#pragma once
// The hall of fame: on its first frame the main player's total score and rank go into the
// local leaderboard file, which is read back and shown best first, nine rows at a time, with
// a status line that gives the main player's place. Its labels always use the Japanese menu
// fonts' pages. Answers "BACK".
//
// Main thread only.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/gui/LayoutGUI.h"
#include "game/menus/profile/Leaderboard.h"
#include "game/shell/Fonts.h"
#include "game/shell/Modul.h"
#include "game/shell/Singleton.h"

// One fonts.dat line as the hall of fame's labels take it.
struct LabelFontLine {
    Tolm::WString name;
    float size = 0.0f;
    float widthFactor = 0.0f;
    std::string path;
};
// The lines that name a font page in the Japanese menu folder, the size divided by the UI
// scale; a line of fewer than five tokens, or whose page would leave the data folders, is
// skipped.
std::vector<LabelFontLine> parseLabelFontLines(const std::vector<Tolm::WString>& lines, float uiScale);

class newHallOfFame : public Modul, public Singleton<newHallOfFame> {
public:
    static constexpr int kRows = 9;
    // The main player is not in the file.
    static constexpr int kNoPlace = -1;

    newHallOfFame();
    using Singleton<newHallOfFame>::instance;

    // On the first frame after a start: writes the leaderboard and reads it back.
    void frameUpdate() override;
    void update() override;
    void render() override;
    void start() override;
    void loadResources() override;
    Tolm::WString run(Modul* parent, bool drawParent, bool updateParent) override;
    void refreshHints() override;

    // Rebuilds the label fonts from "data/fonts.dat"; the current table's other fonts map to
    // empty records.
    void loadLabelFonts();
    // The header, the status line and the rows: placed, then drawn (the overlay in between).
    void placeTable();
    void drawTable();
    // The status line's text.
    Tolm::WString statusText() const;

    uint8_t firstFrame = 0;
    Tolm::Image* cursor = nullptr;
    LayoutGUI layout;
    int lastDeviceType = 0;
    std::map<Tolm::WString, Tolm::FontRecord> labelFonts;
    std::vector<LeaderboardEntry> entries;
    int place = kNoPlace;
    int firstRow = 0;
    float panelVisibility = 0.0f;

private:
    void readButtons(Tolm::WString& result);
    void page();
    void pageBy(int step);
    void placeRow(int row);
};

// The focus-mode paging repeat, one for the program: the latch holds a page back until the
// counter allows the next one.
struct HallPagingRepeat {
    bool latch = false;
    int counter = 0;
};
HallPagingRepeat& hallPagingRepeat();
