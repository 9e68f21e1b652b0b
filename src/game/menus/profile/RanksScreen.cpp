/*
 * Fades in a nine-row window onto the rank list and takes input once it is fully visible. Each
 * update raises panelVisibility by a fixed step; from one half the animators are sent in, and at
 * one the buttons are read and the list may scroll. A result turns the animators round and
 * finishes the screen, otherwise the layout is updated. The table is placed anew on every draw
 * from scroll, the player's rank and panelVisibility, so the update only has to change those
 * values.
 */
#include "game/menus/profile/RanksScreen.h"

#include <algorithm>
#include <cstdio>

#include "game/gui/ElementAccess.h"
#include "game/gui/guiButton.h"
#include "game/menus/LayoutElements.h"
#include "game/menus/MenuElements.h"
#include "game/menus/MenuManager.h"
#include "game/menus/profile/AchievementsScreen.h"
#include "game/menus/profile/ScreenCommon.h"
#include "game/menus/profile/ScreenElements.h"
#include "game/shell/GuiState.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/ScreenResults.h"
#include "game/state/GameState.h"
#include "input/Input.h"
#include "startup/ExitInOrder.h"

using namespace Elements;
using namespace ProfileScreens;

namespace {

// At 0.025 a tick the table needs about 40 ticks to appear, and the animators start after about
// 20.
constexpr float kPanelStep = 0.025f;
constexpr unsigned kEscapeKey = 27;
// Focus mode scrolls by three ranks; a held button steps again after 30 ticks, then every 10.
constexpr int kFocusStep = 3;
constexpr int kRepeatStart = 30;
constexpr int kRepeatPeriod = 10;
constexpr float kLockedAlpha = 0.4f;

const char16_t* const kHeaderElements[] = {u"LABEL_Header", u"LABEL_HeaderOrders", u"LABEL_HeaderRanks",
                                           u"LABEL_HeaderProgress", u"CANVAS_Header", u"LABEL_ProgressInfo"};

}  // namespace

newRanks::newRanks() {
    name = "newRanks";
    ranks = readRankEntries();
}

int newRanks::scrollFor(int rankIndex, int rankCount) {
    // Fewer than nine ranks leave nothing to scroll: the bound would be negative.
    const int highest = std::max(0, rankCount - kRows);
    // The rank gets four rows below it unless the list ends first. With 20 ranks the highest
    // scroll is 11: rank 10 gives 6 and shows 6 to 14, while rank 18 gives 14, held to 11, and
    // shows 11 to 19.
    return std::clamp(rankIndex - 4, 0, highest);
}

void newRanks::loadResources() {
    std::printf("ranks - START\n");
    layout.load("data/menu/new/ranks/");
    cursor = loadImage("data/menu/cursor.png", false);
    layout.loadAll(this);
    std::printf("ranks - END\n");
}

Tolm::WString newRanks::run(Modul*, bool withParentDrawn, bool withParentUpdated) {
    return menuManagerModul::runWhenLoaded(*this, withParentDrawn, withParentUpdated);
}

void newRanks::start() {
    scroll = scrollFor(GameState::instance()->mainPlayer().rankIndex(), static_cast<int>(ranks.size()));
    heldTicks = 0;
    lastDeviceType = mainPlayerDeviceType();
    // Without the frame rectangles the shared frame stays where it stands.
    if (hasFrameHelpers(layout, "newRanks")) menuManagerModul::instance()->beginFrameTransition(layout, {});
    layout.resetAll();
    refreshHints();
    setText(layout, u"LABEL_ProfileShortStats", u"", 1, 1);
    setText(layout, u"LABEL_Header", text(u"Ranks"), 1, 1);
    setText(layout, u"LABEL_HeaderOrders", text(u"Insignia"), 0, 1);
    setText(layout, u"LABEL_HeaderRanks", text(u"Rank"), 0, 1);
    setText(layout, u"LABEL_HeaderProgress", text(u"Progress"), 0, 1);
    panelVisibility = 0.0f;
    layout.showAll(0);
    // The achievements button has two slide records, so it slides in twice as fast.
    registerAnimators(this, layout, {u"BTN_BACK", u"BTN_ACHIEVEMENTS", u"BTN_ACHIEVEMENTS"}, {u"CANVAS_BG"});
}

void newRanks::refreshHints() {
    for (const char16_t* name : {u"BTN_BACK", u"BTN_ACHIEVEMENTS"})
        if (guiButton* b = button(layout, name)) b->disable();
    // The profile and statistics buttons of the other menus' hint bar: disabled if the layout has
    // them, and it need not.
    for (const char16_t* name : {u"BTN_CHANGEPROFILE", u"BTN_LEVELSTATS"})
        if (auto* b = dynamic_cast<guiButton*>(layout.findElement(name, Tolm::Probe::RanksHintBarButtons))) b->disable();
    for (const char16_t* name : {u"BTN_MISSIONUP", u"BTN_MISSIONDOWN"})
        if (guiButton* b = button(layout, name)) b->setAutoRepeat(true);
    setCaption(layout, u"BTN_BACK", text(u"PC_Back"));
    setCaption(layout, u"BTN_ACHIEVEMENTS", text(u"PC_Achievements"));
    // Only the two buttons with a caption of this screen come back; the others disabled above stay
    // disabled.
    for (const char16_t* name : {u"BTN_BACK", u"BTN_ACHIEVEMENTS"})
        if (guiButton* b = button(layout, name)) b->enable();
}

void newRanks::update() {
    const int device = mainPlayerDeviceType();
    if (device != lastDeviceType) refreshHints();
    lastDeviceType = device;
    GameState::instance()->updatePlayers(this);
    // Escape ends the program through the normal exit: the threads stop before the engine's
    // statics go; nothing is saved here.
    if (Tolm::keyDown(kEscapeKey)) Tolm::exitInOrder(0);

    menuManagerModul& menus = *menuManagerModul::instance();
    // min pins the sum to exactly 1, so the `>= 1.0f` tests below are met at the end of the fade
    // whatever rounding the steps gather.
    panelVisibility = std::min(1.0f, panelVisibility + kPanelStep);
    menus.updateFrame();
    // registerAnimators left the slides at direction 0 and the fades at -1; from here on they are
    // sent in.
    if (panelVisibility >= 0.5f) {
        menus.setStaggerDirection(this, 1);
        menus.setSlideDirection(this, 1);
        menus.setFadeDirection(this, 1, -1);
    }
    // A reference into the achievements screen: its table fades out by the same step by which this
    // one fades in, so one at 0.25 meets the other at 0.75 if that began at 1.
    float& achievements = newAchievements::instance()->panelVisibility;
    achievements = std::max(0.0f, achievements - kPanelStep);
    // updateLayoutAndAnimators makes this call too, so a tick without a result updates the stagger
    // animators twice.
    menus.updateStaggerAnimators();

    Tolm::WString result;
    if (panelVisibility >= 1.0f) readButtons(result);
    if (menus.staggerAnimationDone(this) && panelVisibility >= 1.0f) scrollWithButtons();
    if (!result.empty()) {
        setAnimatorDirections(this, -1);
        finish(result);
        return;
    }
    updateLayoutAndAnimators(this, layout);
}

void newRanks::readButtons(Tolm::WString& result) {
    const bool leaving = GameState::instance()->mainPlayerChanged != 0;
    if (!focusMode()) {
        // The later assignment wins: a click on achievements overrides Back, even when the main
        // player has changed.
        if (leaving || clicked(layout, u"BTN_BACK")) result = kResultBack;
        if (clicked(layout, u"BTN_ACHIEVEMENTS") || guiAchievementsClicked()) {
            result = kResultAchievements;
            // The flag is cleared once it has been answered, so that one click does not open the
            // achievements again on a later visit.
            guiAchievementsClicked() = false;
        }
        return;
    }
    if (leaving) result = kResultBack;
    // While the frame moves the pad buttons are ignored, but a changed main player has already set
    // the result above.
    if (frameMoving != 0) return;
    if (mainPlayerPressed(kButtonBack)) result = kResultBack;
    if (mainPlayerPressed(kButtonToggle)) result = kResultAchievements;
}

void newRanks::scrollBy(int step) {
    const int highest = std::max(0, static_cast<int>(ranks.size()) - kRows);
    scroll = std::clamp(scroll + step, 0, highest);
}

void newRanks::scrollWithButtons() {
    if (!focusMode()) {
        // Up adds to scroll because the table has its higher ranks on top. A held mouse button
        // repeats through the setAutoRepeat made in refreshHints, so no ticks are counted here.
        if (clicked(layout, u"BTN_MISSIONUP")) scrollBy(1);
        if (clicked(layout, u"BTN_MISSIONDOWN")) scrollBy(-1);
        return;
    }
    const PlayerControls& controls = *PlayerControls::instance();
    const bool down = controls.isDown(kGuiMainPlayer, kButtonDown);
    const bool up = controls.isDown(kGuiMainPlayer, kButtonUp);
    if (!down && !up) {
        heldTicks = 0;
        return;
    }
    // The first tick steps at once, then ticks 30, 40, 50 and so on: a button held for 45 ticks
    // steps three times, nine ranks in all. Going from one direction to the other without letting
    // go keeps the count, so the new direction waits for the next repeat.
    if (heldTicks == 0 || (heldTicks >= kRepeatStart && heldTicks % kRepeatPeriod == 0)) {
        if (down) scrollBy(-kFocusStep);
        if (up) scrollBy(kFocusStep);
    }
    ++heldTicks;
}

void newRanks::drawRankTable() {
    placeRankTable();
    layout.drawAll();
}

void newRanks::placeRankTable() {
    const float v = panelVisibility;
    for (const char16_t* name : kHeaderElements) setAlpha(layout, name, v);
    setText(layout, u"LABEL_ProgressInfo", text(u"ProgressInfo"), 1, 1);
    const int current = GameState::instance()->mainPlayer().rankIndex();
    const int count = static_cast<int>(ranks.size());
    for (int row = 1; row <= kRows; ++row) {
        // The rows count downwards while the ranks count upwards: with scroll 6, row 1 shows rank
        // 14 and row 9 shows rank 6. A list of five ranks thus fills rows 5 to 9 and leaves rows 1
        // to 4 empty.
        const int index = scroll + kRows - row;
        const Tolm::WString rankLabel = numbered(u"LABEL_Rank", row);
        const Tolm::WString progressLabel = numbered(u"LABEL_Progress", row);
        const Tolm::WString orderLabel = numbered(u"LABEL_Order", row);
        const Tolm::WString act = numbered(u"CANVAS_Rank", row, u"Act");
        const Tolm::WString normal = numbered(u"CANVAS_Rank", row, u"Normal");
        const Tolm::WString blocked = numbered(u"CANVAS_Rank", row, u"Blocked");
        // A row without a rank (a list shorter than the table) stays empty.
        if (index >= count) {
            for (const Tolm::WString& name : {rankLabel, progressLabel, orderLabel}) {
                setText(layout, name, u"", 0, 1);
                setAlpha(layout, name, 0.0f);
            }
            for (const Tolm::WString& name : {act, normal, blocked}) setAlpha(layout, name, 0.0f);
            continue;
        }
        const RankEntry& entry = ranks[static_cast<size_t>(index)];
        setText(layout, rankLabel, text(entry.rankName), 0, 1);
        setText(layout, progressLabel, number(entry.threshold), 0, 1);
        setText(layout, orderLabel, text(entry.order), 0, 1);
        setColour(layout, rankLabel, 1.0f, 1.0f, 1.0f);
        setColour(layout, progressLabel, 1.0f, 1.0f, 1.0f);
        setAlpha(layout, orderLabel, v);
        // The dimming multiplies the fade, so a locked label at half visibility has alpha 0.2. The
        // order label above is not dimmed.
        const float labels = index > current ? kLockedAlpha * v : v;
        setAlpha(layout, rankLabel, labels);
        setAlpha(layout, progressLabel, labels);
        // One of the three canvases is visible in each filled row: "Act" for ranks already passed,
        // "Normal" for the current one and "Blocked" for those still ahead.
        setAlpha(layout, act, index < current ? v : 0.0f);
        setAlpha(layout, normal, index == current ? v : 0.0f);
        setAlpha(layout, blocked, index > current ? v : 0.0f);
    }
    setAlpha(layout, u"BTN_MISSIONUP", v);
    setAlpha(layout, u"BTN_MISSIONDOWN", v);
}

void newRanks::render() {
    menuManagerModul& menus = *menuManagerModul::instance();
    // The draw order is the stacking order: the fading background, the frame, the table, and last
    // the shared tail with the cursor.
    menus.drawFadeAnimators();
    menus.drawFrame(false, 1.0f);
    drawRankTable();
    drawScreenTail(cursor, true);
}
