/*
 * Shows the local leaderboard as a table of nine rows that fades in once the main menu's panel is
 * gone. start arms a one-time flag; frameUpdate uses it to write the player's score and read the
 * entries back. update then moves the fade, the animators, the buttons and the paging, while
 * render places the rows anew from panelVisibility, firstRow and entries before drawing them.
 * Input waits for the full fade, and paging waits for the leaderboard and the stagger animation
 * too.
 */
#include "game/menus/profile/HallOfFame.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "engine/files/LineFiles.h"
#include "game/gui/ElementAccess.h"
#include "game/gui/guiButton.h"
#include "game/gui/guiCanvas.h"
#include "game/gui/guiLabel.h"
#include "game/menus/LayoutElements.h"
#include "game/menus/MenuElements.h"
#include "game/menus/MenuManager.h"
#include "game/menus/MenuPanels.h"
#include "game/menus/MenuScreens.h"
#include "game/menus/profile/RanksScreen.h"
#include "game/menus/profile/ScreenCommon.h"
#include "game/menus/profile/ScreenElements.h"
#include "game/shell/GuiState.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/ScreenResults.h"
#include "game/shell/ShellClock.h"
#include "game/state/GameState.h"

using namespace Elements;
using namespace ProfileScreens;

namespace {

// Added once per update, so the table takes about 40 updates to go from hidden to fully visible.
constexpr float kPanelStep = 0.025f;
constexpr float kMainMenuStep = 0.02f;
constexpr int kPageStep = 5;
constexpr int kRepeatStart = 30;
constexpr int kRepeatPeriod = 10;
// The top three places have the dark-text look.
constexpr int kPodium = 3;

const char16_t* const kHeaders[] = {u"LABEL_Header", u"LABEL_HeaderScore", u"LABEL_HeaderNick", u"LABEL_HeaderRank"};

}  // namespace

HallPagingRepeat& hallPagingRepeat() {
    static HallPagingRepeat repeat;
    return repeat;
}

// The order of the lines is kept. Sizes are divided by the scale, so it must not be zero: a size
// of 48 at a scale of 2 becomes 24.
std::vector<LabelFontLine> parseLabelFontLines(const std::vector<Tolm::WString>& lines, float scale) {
    std::vector<LabelFontLine> fonts;
    for (const Tolm::WString& line : lines) {
        // The Japanese menu page is the line's fifth token; the reader refuses a shorter line
        // and a page outside the data folders.
        Tolm::FontLine font;
        if (!Tolm::readFontLine(line, true, true, font) || font.name.empty()) continue;
        fonts.push_back({std::move(font.name), font.size / scale, font.widthFactor, std::move(font.path)});
    }
    return fonts;
}

newHallOfFame::newHallOfFame() { name = "newHallOfFame"; }

void newHallOfFame::loadLabelFonts() {
    labelFonts.clear();
    std::vector<Tolm::WString> lines;
    Tolm::readLines(lines, "data/fonts.dat");
    // When two lines name the same font, the later one replaces the earlier.
    for (const LabelFontLine& font : parseLabelFontLines(lines, uiScale()))
        labelFonts[font.name] = {font.widthFactor, font.size, Tolm::cachedFontFile(font.path)};
    // A font whose line has no Japanese page still names labels: they draw nothing rather
    // than stop the layout, which wants every label's font in the map.
    for (const auto& [fontName, record] : Tolm::fontTable) labelFonts.emplace(fontName, Tolm::FontRecord{});
}

// The label fonts are built and handed over before the layout loads, since its labels look their
// fonts up in that map.
void newHallOfFame::loadResources() {
    std::printf("hall of fame - START\n");
    loadLabelFonts();
    layout.setLabelFonts(labelFonts);
    layout.load("data/menu/new/hallOfFame/");
    cursor = loadImage("data/menu/cursor.png", false);
    layout.loadAll(this);
    layout.resetAll();
    if (ElementGUI* info = layout.element(u"LABEL_Info")) info->show(0);
    std::printf("hall of fame - END\n");
}

Tolm::WString newHallOfFame::run(Modul*, bool withParentDrawn, bool withParentUpdated) {
    return menuManagerModul::runWhenLoaded(*this, withParentDrawn, withParentUpdated);
}

void newHallOfFame::start() {
    // Arms frameUpdate, so every start of the screen writes and reads the leaderboard again.
    firstFrame = 1;
    lastDeviceType = mainPlayerDeviceType();
    firstRow = 0;
    // Without the frame rectangles the shared frame stays where it stands.
    if (hasFrameHelpers(layout, "newHallOfFame")) menuManagerModul::instance()->beginFrameTransition(layout, {});
    layout.resetAll();
    setAlpha(layout, u"LABEL_ViewCard", 0.0f);
    refreshHints();
    setAlpha(layout, u"BTN_MISSIONUP", 0.0f);
    setAlpha(layout, u"BTN_MISSIONDOWN", 0.0f);
    setText(layout, u"LABEL_HeaderNick", text(u"Nick"), 1, 1);
    setText(layout, u"LABEL_HeaderRank", text(u"Rank"), 0, 1);
    setText(layout, u"LABEL_HeaderScore", text(u"Score"), -1, 1);
    setText(layout, u"LABEL_Header", text(u"Hall of Fame"), 1, 1);
    // The fade begins from zero, and the headers, row labels and status line start transparent
    // with it; placeTable raises them later.
    panelVisibility = 0.0f;
    for (const char16_t* name : kHeaders) setAlpha(layout, name, 0.0f);
    for (int row = 1; row <= kRows; ++row) {
        for (const char16_t* prefix : {u"LABEL_NotePlace", u"LABEL_NoteNick", u"LABEL_NoteRank", u"LABEL_NoteScore"})
            setAlpha(layout, numbered(prefix, row), 0.0f);
        setAlpha(layout, numbered(u"CANVAS_Lp", row, u"Over"), 1.0f);
        setAlpha(layout, numbered(u"CANVAS_Lp", row, u"Normal"), 1.0f);
        setAlpha(layout, numbered(u"CANVAS_Lp", row, u"Blocked"), 0.0f);
    }
    setAlpha(layout, u"LABEL_Info", 0.0f);
    layout.showAll(0);
    registerAnimators(this, layout, {}, {u"CANVAS_BG"});
}

void newHallOfFame::refreshHints() {
    guiButton* back = button(layout, u"BTN_BACK");
    if (back != nullptr) back->disable();
    for (const char16_t* name : {u"BTN_MISSIONUP", u"BTN_MISSIONDOWN"})
        if (guiButton* b = button(layout, name)) b->setAutoRepeat(true);
    if (back != nullptr) {
        back->setCaption(text(u"Back"), 0, 1);
        back->enable();
    }
}

// The write must come before the read, or the table and the place would miss the player's current
// score. Clearing the flag keeps the file work to one frame per start.
void newHallOfFame::frameUpdate() {
    if (firstFrame == 0) return;
    firstFrame = 0;
    updateLocalLeaderboard(GameState::instance()->mainPlayer().totalScore());
    readLeaderboard(entries, place);
}

void newHallOfFame::update() {
    const int device = mainPlayerDeviceType();
    if (device != lastDeviceType) refreshHints();
    lastDeviceType = device;
    GameState::instance()->updatePlayers(this);
    Tolm::WString result;
    const MenuPanels& panels = menuPanels();
    // The table starts to rise when the main menu's panel has reached zero, so the two do not
    // overlap. The clamp ends the fade at exactly 1, the value the input checks below wait for.
    if (panelValue(panels.mainMenuVisibility) <= 0.0f) panelVisibility = std::min(1.0f, panelVisibility + kPanelStep);
    lowerPanel(panels.mainMenuVisibility, kMainMenuStep);
    menuManagerModul& menus = *menuManagerModul::instance();
    // The animators are set going at 0.6, before the fade is complete, so that they overlap with
    // its last part.
    if (panelVisibility >= 0.6f) {
        menus.setStaggerDirection(this, 1);
        menus.setSlideDirection(this, 1);
        menus.setFadeDirection(this, 1, -1);
    }
    menus.updateStaggerAnimators();
    if (panelVisibility >= 1.0f) readButtons(result);
    menus.updateFrame();
    if (isLeaderboardReady() && menus.staggerAnimationDone(this) && panelVisibility >= 1.0f) page();
    // Leaving turns the animators back and skips the layout update for this tick.
    if (!result.empty()) {
        setAnimatorDirections(this, -1);
        finish(result);
        return;
    }
    updateLayoutAndAnimators(this, layout);
}

// A change of the main player leaves the screen in either input mode. In focus mode the back
// button also needs the frame to be at rest; a click on the back button has no such condition.
void newHallOfFame::readButtons(Tolm::WString& result) {
    const bool leaving = GameState::instance()->mainPlayerChanged != 0;
    if (!focusMode()) {
        if (leaving || clicked(layout, u"BTN_BACK")) result = kResultBack;
        return;
    }
    if (leaving || (mainPlayerPressed(kButtonBack) && frameMoving == 0)) result = kResultBack;
}

// Keeps the last page full and the first row at zero or above. With 23 entries the last start is
// 14, so paging down goes 0, 5, 10, 14 and paging up from there 9, 4, 0. With six entries the
// limit is -3, which the outer max turns into 0.
void newHallOfFame::pageBy(int step) {
    const int count = static_cast<int>(entries.size());
    firstRow = step > 0 ? std::max(0, std::min(firstRow + step, count - kRows)) : std::max(0, firstRow + step);
}

// Outside focus mode the two buttons repeat by themselves, as refreshHints sets them up, so the
// shared latch is used in focus mode alone. If up and down are both held, up wins.
void newHallOfFame::page() {
    if (!focusMode()) {
        if (clicked(layout, u"BTN_MISSIONUP")) pageBy(-kPageStep);
        if (clicked(layout, u"BTN_MISSIONDOWN")) pageBy(kPageStep);
        return;
    }
    const PlayerControls& controls = *PlayerControls::instance();
    HallPagingRepeat& repeat = hallPagingRepeat();
    const bool up = controls.isDown(kGuiMainPlayer, kButtonUp);
    const bool down = controls.isDown(kGuiMainPlayer, kButtonDown);
    if (!repeat.latch && !entries.empty()) {
        if (up) {
            pageBy(-kPageStep);
            repeat.latch = true;
        } else if (down) {
            pageBy(kPageStep);
            repeat.latch = true;
        }
    }
    // Releasing both directions clears latch and counter, so the next press pages at once.
    if (!up && !down) {
        repeat = HallPagingRepeat{};
    } else if (repeat.latch) {
        // The counter also runs on the call that paged. A held button therefore pages on call 1,
        // has its latch opened at counts 30, 40, 50 and pages again on calls 31, 41, 51.
        ++repeat.counter;
        if (repeat.counter % kRepeatPeriod == 0 && repeat.counter >= kRepeatStart) repeat.latch = false;
    }
}

// The order of the checks matters: an empty table counts as an error only once loading is over,
// and a missing place is looked at only when there are entries.
Tolm::WString newHallOfFame::statusText() const {
    if (!isLeaderboardReady()) {
        // The dots follow the clock and need no counter of their own: a clock value of 6500000
        // gives 6, and 6 modulo 4 shows two dots.
        const int64_t dots = (Tolm::shellClock() / 1000000) % 4;
        return text(u"HALL LOADING") + Tolm::WString(static_cast<size_t>(dots), u'.');
    }
    if (entries.empty()) return text(u"HALL ERROR");
    if (place == kNoPlace) return u"";
    return text(u"POSITION INFO") + u" | " + number(place);
}

// Rows count from 1 and entries from 0. With firstRow at 5, row 1 shows entry 5 as place 6. The
// place is the position in the list, so equal scores still get different numbers.
void newHallOfFame::placeRow(int row) {
    const float v = panelVisibility;
    const int e = firstRow + row - 1;
    const int p = e + 1;
    const Tolm::WString placeLabel = numbered(u"LABEL_NotePlace", row);
    const Tolm::WString nickLabel = numbered(u"LABEL_NoteNick", row);
    const Tolm::WString rankLabel = numbered(u"LABEL_NoteRank", row);
    const Tolm::WString scoreLabel = numbered(u"LABEL_NoteScore", row);
    const Tolm::WString over = numbered(u"CANVAS_Lp", row, u"Over");
    const Tolm::WString normal = numbered(u"CANVAS_Lp", row, u"Normal");
    const Tolm::WString blocked = numbered(u"CANVAS_Lp", row, u"Blocked");
    for (const Tolm::WString& name : {placeLabel, nickLabel, rankLabel, scoreLabel, over, normal})
        setAlpha(layout, name, v);
    // The upper bound is enough, because pageBy keeps firstRow from going below zero. Rows past
    // the end get empty texts, which removes what an earlier page left there.
    const bool filled = e < static_cast<int>(entries.size());
    if (filled) {
        const LeaderboardEntry& entry = entries[static_cast<size_t>(e)];
        // The leaderboard stores a rank as an index; its name is looked up in the ranks screen's
        // list.
        const std::vector<RankEntry>& ranks = newRanks::instance()->ranks;
        // The rank index comes from the file: one outside the list names no rank.
        const bool known = entry.rank >= 0 && entry.rank < static_cast<int>(ranks.size());
        setText(layout, placeLabel, number(p), -1, 1);
        setText(layout, nickLabel, entry.name, 1, 1);
        setText(layout, rankLabel, known ? text(ranks[static_cast<size_t>(entry.rank)].order) : u"", 0, 1);
        setText(layout, scoreLabel, number(entry.score), -1, 1);
    } else {
        setText(layout, placeLabel, u"", -1, 1);
        setText(layout, nickLabel, u"", 1, 1);
        setText(layout, rankLabel, u"", 0, 1);
        setText(layout, scoreLabel, u"", -1, 1);
    }
    // Decided by place and not by row: with ten entries scrolled to firstRow 1, rows 1 and 2 hold
    // places 2 and 3 and keep the podium look, and row 3 does not.
    const bool podium = p <= kPodium;
    const float dark = podium ? 0.0f : 1.0f;
    for (const Tolm::WString& name : {placeLabel, nickLabel, scoreLabel}) setColour(layout, name, dark, dark, dark);
    setColour(layout, rankLabel, 1.0f, 1.0f, 1.0f);
    // A row without an entry has no background either: the podium's bars with nothing on
    // them read as places taken.
    setAlpha(layout, blocked, filled && podium ? v : 0.0f);
    setAlpha(layout, normal, filled && !podium ? v : 0.0f);
    setAlpha(layout, over, 0.0f);
    // The entry with line index 0 gets the "Over" background and white text, on the podium too.
    // This has to follow the general colours and backgrounds above, which it overrides.
    if (filled && entries[static_cast<size_t>(e)].lineIndex == 0) {
        setAlpha(layout, blocked, 0.0f);
        setAlpha(layout, normal, 0.0f);
        setAlpha(layout, over, v);
        for (const Tolm::WString& name : {placeLabel, nickLabel, rankLabel, scoreLabel})
            setColour(layout, name, 1.0f, 1.0f, 1.0f);
    }
}

void newHallOfFame::placeTable() {
    const float v = panelVisibility;
    for (const char16_t* name : kHeaders) setAlpha(layout, name, v);
    setAlpha(layout, u"LABEL_Info", v);
    setText(layout, u"LABEL_Info", statusText(), 0, 1);
    // Until the leaderboard is ready the rows are left as start set them, and the status line
    // alone tells of the loading.
    if (isLeaderboardReady())
        for (int row = 1; row <= kRows; ++row) placeRow(row);
    setAlpha(layout, u"BTN_MISSIONUP", v);
    setAlpha(layout, u"BTN_MISSIONDOWN", v);
}

// Placing on every draw means that paging and fading need only change firstRow and
// panelVisibility.
void newHallOfFame::drawTable() {
    placeTable();
    // The status line's overlay goes under the table.
    GameState::instance()->drawOverlay();
    layout.drawAll();
}

// Draws from back to front: fade animators, frame, table, logo, and the cursor with the rest of
// the tail.
void newHallOfFame::render() {
    menuManagerModul& menus = *menuManagerModul::instance();
    menus.drawFadeAnimators();
    menus.drawFrame(false, 1.0f);
    drawTable();
    const MenuScreens& screens = menuScreens();
    // The logo belongs to the main menu's layout and is drawn here with that panel's visibility,
    // so it fades together with the menu and not with the table. Without that layout or its canvas
    // the logo is left out.
    if (LayoutGUI* mainMenu = screens.frameLayout ? screens.frameLayout() : nullptr) {
        if (guiCanvas* logo = canvas(*mainMenu, u"CANVAS_GameLogo")) {
            logo->setAlphaAndOffset(panelValue(menuPanels().mainMenuVisibility), ElementGUI::kKeepOffset, 0.0f);
            logo->draw();
        }
    }
    drawScreenTail(cursor, false);
}
