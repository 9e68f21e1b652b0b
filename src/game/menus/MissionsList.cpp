/*
 * Runs the mission selection screen: a scrolling list of two campaigns, a statistics panel that
 * slides in and a background picture that follows the selection. start() copies the main player's
 * progress into entries and picks a first selection. update() lowers the neighbouring menu panels,
 * raises its own and then accepts input, which moves firstVisible and selected. render() derives
 * captions, badges and the enabled state of the rows from those same fields. Rows count from 1 and
 * entries from 0, so row r shows entry firstVisible + r - 1. A confirmed choice goes into
 * currentMissionEntry.
 */
#include "game/menus/MissionsList.h"

#include <algorithm>
#include <array>
#include <string>

#include "engine/core/Log.h"
#include "engine/strings/Duration.h"
#include "engine/strings/NumberText.h"
#include "game/gui/guiButton.h"
#include "game/gui/guiCanvas.h"
#include "game/gui/guiLabel.h"
#include "game/menus/LayoutElements.h"
#include "game/gui/ElementAccess.h"
#include "game/menus/MenuElements.h"
#include "game/menus/MenuManager.h"
#include "game/menus/MenuPanels.h"
#include "game/menus/MenuScreens.h"
#include "game/profiles/MissionRecord.h"
#include "game/shell/Campaigns.h"
#include "game/shell/GuiState.h"
#include "game/shell/Localisation.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/ScreenResults.h"
#include "game/state/GameState.h"

// Index into the screen's entries, not a mission id; -1 means no mission. update() stores the
// selection here when the player continues, and selectNextMission() advances it.
int currentMissionEntry = -1;

namespace {

// Change of the statistics panel per update, so a full slide takes about 60 updates.
constexpr float kStatisticsStep = 1.0f / 60.0f;
// Used both for lowering other menus' panels and for raising this one; 1 / 0.025 gives about 40
// updates for a full fade.
constexpr float kNeighbourStep = 0.025f;
constexpr float kStatisticsSlide = 2.1f;
constexpr float kSlidePower = 3.0f;
constexpr float kRowGrey = 0.627f;
// Factor on the panel visibility for captions of locked entries, and also for whole row buttons
// past the end of the list.
constexpr float kLockedCaption = 0.4f;
// The separator and the second header; focusing either selects the first hard mission.
constexpr int kSeparator = 13;
// These indices are fixed while buildEntries() follows Tolm::normalCampaignOrder, so they hold
// just for 12 normal missions: header 0, missions 1 to 12, separator 13, second header 14, first
// hard mission 15. Change them together with that list.
constexpr int kHardHeader = 14;
constexpr int kFirstHard = 15;

// Paired by index with kHints; refreshHints() walks both arrays with one counter, so an entry
// added here needs its text key there.
const char16_t* const kHintButtons[] = {u"BTN_PLAYMISSION", u"BTN_LEVELSTATS", u"BTN_BACK"};
const char16_t* const kHints[] = {u"PC_PlayMission", u"PC_LevelStats", u"PC_Back"};

// caption and value name labels in the layout, while key is looked up in the localisation.
struct StatisticsRow {
    const char16_t* caption;
    const char16_t* key;
    const char16_t* value;
};
// The order is shared with the values array in fillStatistics(), which is matched by index. A row
// moved or added here has to be moved or added there too.
constexpr StatisticsRow kStatistics[] = {
    {u"LABEL_Row1Points", u"Score", u"LABEL_Row2Points"},
    {u"LABEL_Row1Times", u"Time Played", u"LABEL_Row2Times"},
    {u"LABEL_Row1Kills", u"Number Of Kills", u"LABEL_Row2Kills"},
    {u"LABEL_Row1Headshots", u"Headshots", u"LABEL_Row2Headshots"},
    {u"LABEL_Row1Accuracy", u"Accuracy", u"LABEL_Row2Accuracy"},
    {u"LABEL_Row1Rounds", u"Rounds Fired", u"LABEL_Row2Rounds"},
    {u"LABEL_Row1Objects", u"Objects Destroyed", u"LABEL_Row2Objects"},
};

const Tolm::WString& text(Tolm::WStringView key) { return Tolm::localisation.text(key); }
Tolm::WString number(int value) { return Tolm::toWString(value); }

// The names of rows 1 to kRows, made once: every start and every tick looks them up.
const Tolm::WString& rowName(int row, bool badge) {
    // Slot 0 stays empty because rows count from 1. The lookup has no range check, so callers must
    // pass 1 to kRows.
    static const auto names = [] {
        std::array<std::array<Tolm::WString, 2>, newMissionsList::kRows + 1> made;
        for (int r = 1; r <= newMissionsList::kRows; ++r)
            made[static_cast<size_t>(r)] = {u"BTN_Mission" + number(r), u"CANVAS_Mission" + number(r) + u"Complete"};
        return made;
    }();
    return names[static_cast<size_t>(row)][badge ? 1 : 0];
}
const Tolm::WString& rowButton(int row) { return rowName(row, false); }
const Tolm::WString& rowBadge(int row) { return rowName(row, true); }

// The background pictures in fade-index order: none, the 24 missions, the four ranges.
const std::vector<Tolm::WString>& backgroundNames() {
    // The position is the fade index, which equals mission id + 1: index 0 is the plain
    // background, mission 0 shows CANVAS_Level1 at index 1, and the ranges take 25 to 28.
    // Inserting a picture in the middle would shift the later missions to wrong pictures.
    static const std::vector<Tolm::WString> names = [] {
        std::vector<Tolm::WString> made{u"CANVAS_BG"};
        for (int level = 1; level <= 24; ++level) made.push_back(u"CANVAS_Level" + number(level));
        for (int range = 1; range <= 4; ++range) made.push_back(u"CANVAS_ShootingRange" + number(range));
        return made;
    }();
    return names;
}

// The main menu's panel or its statistics panel still shows.
bool mainMenuShown() {
    const MenuPanels& panels = menuPanels();
    return panelValue(panels.mainMenuVisibility) > 0.0f || panelValue(panels.mainMenuStatistics) > 0.0f;
}

}  // namespace

// The layout has to be loaded before the check for missing elements, which searches it. In focus
// mode the selection begins at 1 because entry 0 is a header; start() replaces both values set
// here.
newMissionsList::newMissionsList() {
    name = "newMissionsList";
    layout.load("data/menu/new/missionsList/");
    reportMissingElements();
    firstVisible = 0;
    selected = guiFocusMode(-1) == kGuiFocusMode ? 1 : -1;
}

newMissionsList::~newMissionsList() { layout.clear(); }

Tolm::WString newMissionsList::run(Modul*, bool withParentDrawn, bool withParentUpdated) {
    return menuManagerModul::runWhenLoaded(*this, withParentDrawn, withParentUpdated);
}

void newMissionsList::loadResources() {
    Tolm::printLine("missions list - START");
    cursorImage = loadImage("data/menu/cursor.png", false);
    layout.loadAll(this);
    Tolm::printLine("missions list - END");
}

// Gathers the element names this screen looks up and logs those the layout lacks. The rest of the
// code skips missing elements through null checks, so this log is where a misspelt name shows up.
// It also sets frameHelpers, which start() reads.
void newMissionsList::reportMissingElements() {
    std::vector<Tolm::WString> buttons{u"BTN_MISSIONUP", u"BTN_MISSIONDOWN"};
    buttons.insert(buttons.end(), std::begin(kHintButtons), std::end(kHintButtons));
    std::vector<Tolm::WString> canvases = backgroundNames();
    canvases.insert(canvases.end(), {u"CANVAS_MissionTitleBG", u"CANVAS_Stats"});
    for (int row = 1; row <= kRows; ++row) {
        buttons.push_back(rowButton(row));
        canvases.push_back(rowBadge(row));
    }
    std::vector<Tolm::WString> labels{u"LABEL_Header", u"LABEL_MissionTitle", u"LABEL_ActProfileName"};
    for (const StatisticsRow& row : kStatistics) {
        labels.push_back(row.caption);
        labels.push_back(row.value);
    }
    logMissingElements(layout, name, buttons, canvases, labels);
    frameHelpers = hasFrameHelpers(layout, name.c_str());
}

// Translates the stored index into a mission id through the screen's own entries. The result is -1
// without a stored index, without a screen, for an index past the end and for a header.
int newMissionsList::currentMissionId() {
    const MenuScreens& screens = menuScreens();
    const auto* screen = screens.missionsList ? dynamic_cast<newMissionsList*>(screens.missionsList(false)) : nullptr;
    if (currentMissionEntry < 0 || screen == nullptr) return -1;
    const std::vector<MissionEntry>& list = screen->entries;
    const size_t index = static_cast<size_t>(currentMissionEntry);
    return index < list.size() ? list[index].missionId : -1;
}

// Steps over entries with mission id -1, such as the headers: from -1 the search starts at header
// 0 and stops at 1. At the end of the list it clears the index, the selection and the scroll
// position and returns false. It needs the entries that start() built.
bool newMissionsList::selectNextMission() {
    int next = currentMissionEntry + 1;
    while (next < static_cast<int>(entries.size()) && entries[static_cast<size_t>(next)].missionId == -1) ++next;
    if (next >= static_cast<int>(entries.size())) {
        currentMissionEntry = -1;
        selected = -1;
        firstVisible = 0;
        return false;
    }
    currentMissionEntry = next;
    return true;
}

// Takes a snapshot of the profile, so progress made later appears after the next start(). The
// order of the entries is what kSeparator, kHardHeader and kFirstHard count on.
void newMissionsList::buildEntries() {
    entries.clear();
    PlayerProfile& profile = GameState::instance()->mainPlayer().profile;
    const auto addCampaign = [&](const std::vector<int>& order) {
        for (int id : order) {
            const MissionRecord* record = profile.missionRecord(id);
            // A mission without a record counts as locked and not completed. Id 4 gives the title
            // key "Mission 5 Title" and list index 5, which is also its picture's fade index.
            entries.emplace_back(u"Mission " + number(id + 1) + u" Title", Tolm::WString(),
                                 record != nullptr ? record->unlocked : 0, 1, record != nullptr ? record->completed : 0,
                                 id, id + 1);
        }
    };
    // Headers are neither unlocked nor selectable, which keeps them out of the search for the last
    // unlocked entry in start() and disables their row when drawn.
    entries.emplace_back(u"Eesy Mode", Tolm::WString(), 0, 0, 0, -1, -1);
    addCampaign(Tolm::normalCampaignOrder);
    entries.emplace_back();
    entries.emplace_back(u"Hard Mode", Tolm::WString(), 0, 0, 0, -1, -1);
    addCampaign(Tolm::hardCampaignOrder);
}

// The order matters: the entries come first, the selection is computed from them, and the scroll
// position and the statistics depend on the selection.
void newMissionsList::start() {
    menuManagerModul& menus = *menuManagerModul::instance();
    deviceType = mainPlayerDeviceType();
    buildEntries();
    const int count = static_cast<int>(entries.size());

    int last = -1;
    int open = 0;
    for (int i = 0; i < count; ++i) {
        const MissionEntry& entry = entries[static_cast<size_t>(i)];
        if (entry.unlocked != 0) last = i;
        if (entry.unlocked != 0 && entry.completed == 0) ++open;
    }
    // Picks the last unlocked entry, but nothing when every unlocked mission is completed. With
    // entries 1 to 5 unlocked and 5 still open, the selection is 5 and the list starts at 0. With
    // 27 entries and selection 20, the start 20 - 7 = 13 is lowered to 11, the first value where
    // adding 15 stays below 27.
    selected = open == 0 || last > 26 ? -1 : last;
    // The selection sits eight rows down where the list allows; the last page is full.
    firstVisible = std::max(selected - 7, 0);
    while (firstVisible > 0 && firstVisible + 15 >= count) --firstVisible;

    if (frameHelpers) menus.beginFrameTransition(layout, {});
    // Zero keeps input off: update() reads buttons and moves the selection once this value has
    // climbed back to 1.
    panelVisibility = 0.0f;
    layout.resetAll();
    // Setting value and target together closes the panel at once, without a slide.
    statsPanelValue = statsPanelTarget = 0.0f;
    fillStatistics();
    refreshHints();

    Elements::setText(layout, u"LABEL_Header", text(u"Mission Select"), 1, 1, true);
    for (const StatisticsRow& row : kStatistics) {
        Elements::setText(layout, row.caption, text(row.key), 1, 1, true);
        for (const char16_t* labelName : {row.caption, row.value})
            if (guiLabel* label = Elements::label(layout, labelName)) label->setColour(kRowGrey, kRowGrey, kRowGrey);
    }
    const bool pointerMode = guiFocusMode(-1) == kGuiPointerMode;
    for (int row = 1; row <= kRows; ++row) {
        guiButton* button = Elements::button(layout, rowButton(row));
        if (button == nullptr) continue;
        button->setAlphaAndOffset(0.0f, ElementGUI::kKeepOffset, 0.0f);
        if (pointerMode) button->setToggle(true);
    }
    layout.showAll(0);

    std::vector<SlideAnimator> slides;
    // A missing button gets no slide record, unlike the pictures below, whose positions matter.
    for (const char16_t* buttonName : kHintButtons) {
        guiButton* button = Elements::button(layout, buttonName);
        if (button == nullptr) continue;
        button->setAlphaAndOffset(0.0f, ElementGUI::kKeepOffset, 0.0f);
        slides.push_back(SlideAnimator{0, 0.0f, button, true});
    }
    menus.setSlideAnimators(this, slides);
    menus.setSlideDirection(this, 0);
    // One record per picture even where the layout lacks it, so that the fade indices hold.
    std::vector<FadeAnimator> fades;
    for (const Tolm::WString& canvasName : backgroundNames()) fades.emplace_back(Elements::canvas(layout, canvasName));
    menus.setFadeAnimators(this, fades);
    menus.setFadeDirection(this, -1, -1);

    // One slot more than there are rows, so that row numbers index directly. The first row gets no
    // upward link here and the last no downward one; scrollAndSelect() watches for moves at those
    // edges to scroll.
    guiButton* rows[kRows + 1] = {};
    for (int row = 1; row <= kRows; ++row) rows[row] = Elements::button(layout, rowButton(row));
    for (int row = 1; row <= kRows; ++row) {
        if (rows[row] == nullptr) continue;
        if (row < kRows) rows[row]->setFocusDown(rows[row + 1]);
        if (row > 1) rows[row]->setFocusUp(rows[row - 1]);
    }
    // Focuses the first visible mission, which need not be the selected one. With the list at 0,
    // row 1 holds a header and row 2 gets the focus. In focus mode, scrollAndSelect() later takes
    // the selection from the focused row.
    for (int row = 1; row <= kRows; ++row) {
        const size_t entry = static_cast<size_t>(firstVisible + row - 1);
        if (entry < entries.size() && entries[entry].missionId != -1) {
            if (rows[row] != nullptr) rows[row]->setFocused(true);
            break;
        }
    }
}

// Arms the statistics toggle once the button is up in both the current and the previous state.
// readButtons() disarms it on use, so one press cannot toggle twice while held.
void newMissionsList::frameUpdate() {
    const PlayerControls& controls = *PlayerControls::instance();
    if (mainPlayerBound() && !controls.isDown(kGuiMainPlayer, kButtonToggle) &&
        !controls.wasDown(kGuiMainPlayer, kButtonToggle))
        padToggleArmed = 1;
}

void newMissionsList::update() {
    menuManagerModul& menus = *menuManagerModul::instance();
    if (mainPlayerDeviceType() != deviceType) {
        refreshHints();
        deviceType = mainPlayerDeviceType();
    }
    GameState::instance()->updatePlayers(this);
    Tolm::WString pending;

    updateTransition();
    if (panelVisibility >= 1.0f) readButtons(pending);
    const MenuPanels& panels = menuPanels();
    // This panel waits until the main menu and the briefing have faded out completely, so the
    // tables do not overlap them while rising.
    if (panelValue(panels.mainMenuVisibility) <= 0.0f && panelValue(panels.briefingVisibility) <= 0.0f)
        panelVisibility = std::min(panelVisibility + kNeighbourStep, 1.0f);
    fillStatistics();
    menus.updateFrame();
    // Row input waits for the stagger animation as well as for full visibility; buttons such as
    // Back need just the latter.
    if (menus.staggerAnimationDone(this) && panelVisibility >= 1.0f) scrollAndSelect();

    if (guiButton* play = Elements::button(layout, u"BTN_PLAYMISSION")) {
        bool anyChecked = false;
        for (int row = 1; row <= kRows; ++row)
            if (const guiButton* button = Elements::button(layout, rowButton(row))) anyChecked |= button->isChecked();
        // On a pad the play button shows regardless of the selection. Other devices see it while a
        // row is checked, a state the loop further down sets from the selection.
        const int device = mainPlayerDeviceType();
        if (device == kControlsPad || device == kControlsOtherPad || anyChecked)
            play->show(0);
        else
            play->hide(0);
    }
    statsPanelValue = stepToward(statsPanelValue, statsPanelTarget, kStatisticsStep);

    // Leaving reverses the animations and returns before the layout and the animators are updated.
    // When continuing, the index is stored and the background gets no fade-out call; other results
    // fade it out.
    if (!pending.empty()) {
        menus.setStaggerDirection(this, -1);
        menus.setSlideDirection(this, -1);
        if (pending == kResultContinue)
            currentMissionEntry = selected;
        else
            menus.setFadeDirection(this, -1, -1);
        statsPanelTarget = 0.0f;
        finish(pending);
        return;
    }
    // Checks follow the selection through scrolling: with firstVisible 4 and selection 6, row 3 is
    // checked. A selection of -1 matches no row, since the shown indices start at 0.
    for (int row = 1; row <= kRows; ++row)
        if (guiButton* button = Elements::button(layout, rowButton(row))) button->setChecked(firstVisible + row - 1 == selected);
    layout.updateAll();
    menus.updateStaggerAnimators();
    menus.updateSlideAnimators(this);
    menus.updateFadeAnimators();
}

// Flips the target, not the current value, so a press in mid-slide turns the panel around from
// where it is.
void newMissionsList::toggleStatistics() { statsPanelTarget = statsPanelTarget > 0.999f ? 0.0f : 1.0f; }

// Later assignments win: if Play and Back arrive in the same update, Back is the result. A change
// of main player also leads back to the main menu, even while the frame moves.
void newMissionsList::readButtons(Tolm::WString& pending) {
    const bool leaving = GameState::instance()->mainPlayerChanged != 0;
    if (guiFocusMode(-1) == kGuiPointerMode) {
        if (Elements::clicked(layout, u"BTN_PLAYMISSION") && selected != -1) pending = kResultContinue;
        if (Elements::clicked(layout, u"BTN_LEVELSTATS")) toggleStatistics();
        if (leaving || Elements::clicked(layout, u"BTN_BACK")) pending = kResultMainMenu;
        return;
    }
    // Focus can rest on a locked mission, so the unlocked state is tested here, before the choice
    // is accepted.
    if (mainPlayerPressed(kButtonSelect) && selected >= 0 && static_cast<size_t>(selected) < entries.size() &&
        entries[static_cast<size_t>(selected)].unlocked != 0 && frameMoving == 0)
        pending = kResultContinue;
    if (mainPlayerPressed(kButtonToggle) && padToggleArmed != 0) {
        padToggleArmed = 0;
        toggleStatistics();
    }
    if (leaving || (mainPlayerPressed(kButtonBack) && frameMoving == 0)) pending = kResultMainMenu;
}

// In focus mode the list scrolls when a move is reported by the outermost focusable row; in
// pointer mode it scrolls by the two arrow buttons. Selection is handled afterwards, so it uses
// the new scroll position.
void newMissionsList::scrollAndSelect() {
    menuManagerModul& menus = *menuManagerModul::instance();
    const bool focusMode = guiFocusMode(-1) == kGuiFocusMode;
    const int count = static_cast<int>(entries.size());
    guiButton* rows[kRows + 1] = {};
    guiButton* firstFocusable = nullptr;
    guiButton* lastFocusable = nullptr;
    for (int row = 1; row <= kRows; ++row) {
        rows[row] = Elements::button(layout, rowButton(row));
        if (rows[row] == nullptr || !rows[row]->canFocus()) continue;
        if (firstFocusable == nullptr) firstFocusable = rows[row];
        lastFocusable = rows[row];
    }

    const bool up = focusMode ? firstFocusable != nullptr && firstFocusable->lastMoveWasUp()
                              : Elements::clicked(layout, u"BTN_MISSIONUP");
    if (up && firstVisible > 0) {
        --firstVisible;
        // At the top row 1 shows the first header, which takes no focus.
        if (focusMode && selected != -1 && firstVisible == 0 && rows[1] != nullptr && rows[1]->isFocused() &&
            rows[2] != nullptr) {
            rows[1]->setFocused(false);
            rows[2]->setFocused(true);
        }
    }
    const bool down = focusMode ? lastFocusable != nullptr && lastFocusable->lastMoveWasDown()
                                : Elements::clicked(layout, u"BTN_MISSIONDOWN");
    if (down && firstVisible < count - kRows) ++firstVisible;

    for (int row = 1; row <= kRows; ++row) {
        const int e = firstVisible + row - 1;
        if (rows[row] == nullptr || e >= count) continue;
        const MissionEntry& entry = entries[static_cast<size_t>(e)];
        if (!focusMode) {
            // Locked missions and headers ignore clicks, so a click cannot select them.
            if (!rows[row]->wasClicked() || entry.unlocked == 0 || entry.selectable == 0) continue;
            menus.setFadeDirection(this, -1, -1);
            // A second click on the selected row clears the selection and brings back picture 0,
            // the plain background.
            if (e == selected) {
                menus.setFadeDirection(this, 1, 0);
                selected = -1;
            } else {
                menus.setFadeDirection(this, 1, entry.listIndex);
                selected = e;
                fillStatistics();
            }
        } else if (rows[row]->isFocused()) {
            menus.setFadeDirection(this, -1, -1);
            menus.setFadeDirection(this, 1, entry.listIndex);
            selected = e == kSeparator || e == kHardHeader ? kFirstHard : e;
        }
    }
}

// Fades out whatever menu was open before. The main menu panel starts to sink once its statistics
// panel is below 0.5, which takes about 40 updates from 1 at 0.0125 each.
void newMissionsList::updateTransition() {
    menuManagerModul& menus = *menuManagerModul::instance();
    const MenuPanels& panels = menuPanels();
    if (lowerPanel(panels.mainMenuStatistics, 0.0125f) < 0.5f) lowerPanel(panels.mainMenuVisibility, kNeighbourStep);
    lowerPanel(panels.briefingVisibility, kNeighbourStep);
    lowerPanel(panels.summaryVisibility, kNeighbourStep);
    lowerPanel(panels.upgradeTreePanel, kNeighbourStep);
    lowerPanel(panels.upgradeTreeSecondPanel, kNeighbourStep);

    // Starts the entry animations when the panel is a quarter visible, about 10 updates into its
    // rise. The calls repeat until visibility reaches 1; after that scrollAndSelect() controls the
    // picture.
    if (panelVisibility >= 0.25f && panelVisibility < 1.0f) {
        menus.setStaggerDirection(this, 1);
        menus.setSlideDirection(this, 1);
        menus.setFadeDirection(this, -1, -1);
        const bool any = selected >= 0 && static_cast<size_t>(selected) < entries.size();
        // Mission 4 raises picture 5; a header's id of -1 gives 0, the same plain background as no
        // selection.
        menus.setFadeDirection(this, 1, any ? entries[static_cast<size_t>(selected)].missionId + 1 : 0);
    }
}

const MissionRecord* newMissionsList::selectedRecord() {
    if (selected < 0 || static_cast<size_t>(selected) >= entries.size()) return nullptr;
    const int id = entries[static_cast<size_t>(selected)].missionId;
    return id == -1 ? nullptr : GameState::instance()->mainPlayer().profile.missionRecord(id);
}

// Without a record the panel is filled from a default MissionRecord, so figures of the previous
// selection do not linger. update() calls this each time, which also picks up selections made by
// focus.
void newMissionsList::fillStatistics() {
    const MissionRecord* found = selectedRecord();
    const MissionRecord record = found != nullptr ? *found : MissionRecord{};
    const int accuracy = record.accuracyPercent();
    const Tolm::WString values[] = {number(record.score),     Tolm::formatDuration(record.timeSeconds),
                                    number(record.kills),     number(record.headshots),
                                    number(accuracy) + u" %", number(record.roundsShot),
                                    number(record.objectsDestroyed)};
    for (size_t i = 0; i < std::size(kStatistics); ++i) Elements::setText(layout, kStatistics[i].value, values[i], -1, 1, true);
}

void newMissionsList::refreshHints() {
    for (const char16_t* buttonName : kHintButtons)
        if (guiButton* button = Elements::button(layout, buttonName)) button->disable();
    for (const char16_t* buttonName : {u"BTN_MISSIONUP", u"BTN_MISSIONDOWN"})
        if (guiButton* button = Elements::button(layout, buttonName)) button->setAutoRepeat(true);
    for (size_t i = 0; i < std::size(kHintButtons); ++i) Elements::setCaption(layout, kHintButtons[i], text(kHints[i]), 0, 1);
    for (const char16_t* buttonName : kHintButtons)
        if (guiButton* button = Elements::button(layout, buttonName)) button->enable();
}

// Sets captions, enabled states and transparency from the current scroll position and then draws
// the layout. After a scroll the row buttons therefore match their new entries once this has run.
void newMissionsList::drawMissionTable() {
    const float v = panelVisibility;
    const float s = statsPanelValue;
    const bool any = selected >= 0 && static_cast<size_t>(selected) < entries.size();
    Elements::setAlpha(layout, u"LABEL_Header", v);
    // The mission title fades as the statistics slide in: at full visibility, a panel value of
    // 0.25 leaves an alpha of 0.75.
    Elements::setAlpha(layout, u"CANVAS_MissionTitleBG", any ? (1.0f - s) * v : 0.0f);
    for (int row = 1; row <= kRows; ++row) {
        guiButton* button = Elements::button(layout, rowButton(row));
        const size_t e = static_cast<size_t>(firstVisible + row - 1);
        if (e < entries.size()) {
            const MissionEntry& entry = entries[e];
            if (button != nullptr) {
                button->setAlphaAndOffset(v, ElementGUI::kKeepOffset, 0.0f);
                button->setCaptionAlpha(entry.unlocked != 0 ? v : kLockedCaption * v);
                button->setCaption(entry.title.empty() ? Tolm::WString() : text(entry.title), 1, 1);
                // Tests selectable, not unlocked: a locked mission stays enabled with a dimmed
                // caption, while a header is disabled.
                if (entry.selectable != 0)
                    button->enable();
                else
                    button->disable();
            }
            Elements::setAlpha(layout, rowBadge(row), entry.completed != 0 ? v : 0.0f);
        } else {
            if (button != nullptr) {
                button->setAlphaAndOffset(kLockedCaption * v, ElementGUI::kKeepOffset, 0.0f);
                button->setCaption(Tolm::WString(), 1, 1);
                button->disable();
            }
            Elements::setAlpha(layout, rowBadge(row), 0.0f);
        }
    }
    const Tolm::WString title = any && !entries[static_cast<size_t>(selected)].title.empty()
                                    ? text(entries[static_cast<size_t>(selected)].title)
                                    : Tolm::WString();
    Elements::setText(layout, u"LABEL_MissionTitle", title, 0, 1, true);
    Elements::setAlpha(layout, u"LABEL_MissionTitle", (1.0f - s) * v);
    Elements::setAlpha(layout, u"BTN_MISSIONUP", v);
    Elements::setAlpha(layout, u"BTN_MISSIONDOWN", v);

    // The easing gets 1 - s, so the shift belongs to the closed panel and vanishes as it opens.
    const float dx = easeInOut(1.0f - s, kSlidePower) * kStatisticsSlide;
    std::vector<Tolm::WString> sliding{u"CANVAS_Stats", u"LABEL_ActProfileName"};
    for (const StatisticsRow& row : kStatistics) {
        sliding.push_back(row.caption);
        sliding.push_back(row.value);
    }
    // The list mixes canvases and labels, so each name is tried as both and moved where it is
    // found.
    for (const Tolm::WString& elementName : sliding) {
        if (guiCanvas* canvas = Elements::canvas(layout, elementName)) canvas->setOffset(dx, 0.0f);
        if (guiLabel* label = Elements::label(layout, elementName)) label->setOffset(dx, 0.0f);
    }
    Elements::setText(layout, u"LABEL_ActProfileName", GameState::instance()->mainPlayer().profile.name, 0, 1, true);
    layout.drawAll();
}

// Draws other menus' panels while they are still fading out, so that they do not vanish abruptly
// when this screen takes over.
void newMissionsList::drawNeighbourPanels() {
    const MenuScreens& screens = menuScreens();
    const MenuPanels& panels = menuPanels();
    if (LayoutGUI* mainMenuLayout = screens.frameLayout ? screens.frameLayout() : nullptr) {
        if (guiCanvas* logo = Elements::canvas(*mainMenuLayout, u"CANVAS_GameLogo")) {
            logo->setAlphaAndOffset(panelValue(panels.mainMenuVisibility), ElementGUI::kKeepOffset, 0.0f);
            logo->draw();
        }
    }
    if (panelValue(panels.summaryVisibility) > 0.0f) drawPanel(panels.drawPlayerTable);
    if (panelValue(panels.briefingVisibility) > 0.0f) drawPanel(panels.drawDescriptionPanel);
    if (panelValue(panels.upgradeTreeSecondPanel) > 0.0f) drawPanel(panels.drawUpgradePanel);
    if (mainMenuShown()) drawPanel(panels.drawLogoPanel);
}

// Later calls paint over earlier ones: background pictures first, then the frame, the tables, the
// animated buttons and the bars, with the cursor last so that nothing here covers it.
void newMissionsList::render() {
    menuManagerModul& menus = *menuManagerModul::instance();
    const MenuPanels& panels = menuPanels();
    menus.drawFadeAnimators();
    menus.drawFrame(mainMenuShown(), 1.0f);
    drawMissionTable();
    drawNeighbourPanels();
    drawPanel(panels.drawBlackStripe, 1.0f);
    drawPanel(panels.drawProfileShortStats, 1.0f);
    menus.drawStaggerAnimators();
    menus.drawSlideAnimators();
    menus.drawBlackBars();
    GameState::instance()->drawOverlay();
    drawPlayerCursor(cursorImage, GameState::instance()->mainPlayerIndex);
}
