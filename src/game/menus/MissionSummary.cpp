/*
 * Shows the results of a mission as a table with a column for each player, a continue button and
 * rank-up notices one after another. Loading looks up the layout's elements; start fills the
 * texts, registers the background and the button with the menu manager and sets the visibility to
 * 0. Each update raises that visibility, which drives the table's alpha, the entry of button and
 * background, and the moment input is accepted. A choice goes into pendingResult, and the same
 * update then finishes the screen with it.
 */
#include "game/menus/MissionSummary.h"

#include "engine/core/Log.h"
#include "engine/strings/NumberText.h"
#include "game/gui/guiButton.h"
#include "game/gui/guiCanvas.h"
#include "game/gui/guiLabel.h"
#include "game/menus/Fade.h"
#include "game/menus/LayoutElements.h"
#include "game/menus/MenuManager.h"
#include "game/menus/MenuPanels.h"
#include "game/menus/MenuScreens.h"
#include "game/profiles/MissionRecord.h"
#include "game/shell/GuiState.h"
#include "game/shell/Localisation.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/ScreenResults.h"
#include "game/state/CommonAssets.h"
#include "game/state/GameState.h"
#include "game/state/Ranks.h"

namespace {

constexpr int kMainPlayer = -2;
constexpr int kFadeFromBlackMs = 500;
constexpr int kNoticeMs = 2000;
// The panel goes from 0 to 1 in about 40 updates. The upgrade tree's panels drop by the same step,
// so the two cross-fade at one pace.
constexpr float kStep = 0.025f;
// From this panel visibility on the buttons and the background come in.
constexpr float kAnimatorsFrom = 0.9f;
const char* const kScreen = "newMissionSummary";

// Row by row: the title label, its key, and the stem of the value labels.
struct Row {
    const char16_t* title;
    // A null key leaves the row's title empty.
    const char16_t* key;
    // The player's number, counted from 1, is added to this stem: LABEL_KillsP gives LABEL_KillsP2
    // for the second player.
    const char16_t* value;
};
// The order has to match the values array in fillValues, which is written to the labels by the
// same row index. The last row has no key and an empty value, so it shows blank.
const Row kTableRows[newMissionSummary::kRows] = {
    {u"LABEL_Rank", u"Rank", u"LABEL_RankP"},
    {u"LABEL_Points", u"Score", u"LABEL_PointsP"},
    {u"LABEL_Time", u"Time Played", u"LABEL_TimeP"},
    {u"LABEL_Kills", u"Number Of Kills", u"LABEL_KillsP"},
    {u"LABEL_Headshots", u"Headshots", u"LABEL_HeadshotsP"},
    {u"LABEL_Objects", u"Objects Destroyed", u"LABEL_ObjectsP"},
    {u"LABEL_Accuracy", u"Accuracy", u"LABEL_AccuracyP"},
    {u"LABEL_Rounds", u"Rounds Fired", u"LABEL_RoundsP"},
    {u"LABEL_Deaths", nullptr, u"LABEL_DeathsP"},
};

const Tolm::WString& text(Tolm::WStringView key) { return Tolm::localisation.text(key); }

int mainDeviceType() { return PlayerControls::instance()->deviceType(GameState::instance()->mainPlayerIndex); }

// A null label is passed over, so an element the layout lacks loses just its own text.
void setText(guiLabel* label, const Tolm::WString& value, int hAlign) {
    if (label != nullptr) label->setText(value, hAlign, 1, true);
}

}  // namespace

newMissionSummary::newMissionSummary() { name = kScreen; }

// Larger units appear only once they are reached, and the smaller ones then stay even at 0. 59
// gives "59s"; 3725 gives 62 minutes and 1 hour, so "1h 2min 5s"; 3600 gives "1h 0min 0s".
Tolm::WString newMissionSummary::timeText(int seconds) {
    const int minutes = seconds / 60;
    const int hours = minutes / 60;
    Tolm::WString value = Tolm::toWString(seconds - 60 * minutes) + u"s";
    if (minutes > 0) value = Tolm::toWString(minutes - 60 * hours) + u"min " + value;
    if (hours > 0) value = Tolm::toWString(hours) + u"h " + value;
    return value;
}

Tolm::WString newMissionSummary::accuracyText(const MissionRecord& record) {
    return Tolm::toWString(record.accuracyPercent()) + u" %";
}

void newMissionSummary::loadResources() {
    // frameUpdate uses this up, and start does not set it again, so the fade from black runs once
    // per load and not at each showing.
    fadeIn = true;
    missionId = 0;
    Tolm::printLine("mission summary - START");
    layout.load(kFolder);
    cursorImage = loadImage("data/menu/cursor.png", false);
    layout.loadAll(this);
    // Remembered for start, which begins the shared frame's transition only when the layout has
    // the helper rectangles for it.
    frameHelpers_ = hasFrameHelpers(layout, kScreen);
    Tolm::printLine("mission summary - END");

    // The elements are looked up after the layout has loaded, and the pointers are kept for the
    // other methods, so another load has to look them up again.
    continueButton_ = layoutElement<guiButton>(layout, u"BTN_Continue", kScreen);
    background_ = layoutElement<guiCanvas>(layout, u"CANVAS_BG", kScreen);
    const char16_t* const canvases[] = {u"CANVAS_TableBG", u"CANVAS_Table", u"CANVAS_Bar2", u"CANVAS_Bar"};
    // The loop runs to the size of tableCanvases_, so that array and the name list have to keep
    // the same length.
    for (size_t i = 0; i < tableCanvases_.size(); ++i)
        tableCanvases_[i] = layoutElement<guiCanvas>(layout, canvases[i], kScreen);
    tableLabels_ = {layoutElement<guiLabel>(layout, u"LABEL_Header", kScreen),
                    layoutElement<guiLabel>(layout, u"LABEL_Name", kScreen)};
    for (int r = 0; r < kRows; ++r) rowTitles_[r] = layoutElement<guiLabel>(layout, kTableRows[r].title, kScreen);
    for (int p = 0; p < kPlayers; ++p) {
        const Tolm::WString number = Tolm::toWString(p + 1);
        Column& column = columns_[p];
        column.canvas = layoutElement<guiCanvas>(layout, u"CANVAS_Player" + number, kScreen);
        column.title = layoutElement<guiLabel>(layout, u"LABEL_Player" + number, kScreen);
        for (int r = 0; r < kRows; ++r)
            column.values[r] = layoutElement<guiLabel>(layout, kTableRows[r].value + number, kScreen);
    }
}

Tolm::WString newMissionSummary::run(Modul*, bool withParentDrawn, bool withParentUpdated) {
    return menuManagerModul::runWhenLoaded(*this, withParentDrawn, withParentUpdated);
}

void newMissionSummary::setRankUpNotices(const std::vector<Tolm::WString>& notices) {
    rankUpNotices = notices;
    // Restarts the queue from the first notice. With an empty list the next update finds 0 >= 0
    // and clears the pending flag without showing anything.
    nextNotice = 0;
    noticesPending = true;
}

void newMissionSummary::start() {
    // Taken before the first update, so that update refreshes the hints only if the main player's
    // device has changed since; start refreshes them itself.
    deviceType = mainDeviceType();
    pendingResult.clear();
    panelVisibility = 0.0f;
    menuManagerModul& manager = *menuManagerModul::instance();
    if (frameHelpers_) manager.beginFrameTransition(layout, {});
    layout.resetAll();
    refreshHints();

    setText(tableLabels_[0], text(u"Mission Summary"), 1);
    for (int p = 0; p < kPlayers; ++p) setText(columns_[p].title, text(u"Player" + Tolm::toWString(p + 1)), 0);
    for (int r = 0; r < kRows; ++r) setText(rowTitles_[r], kTableRows[r].key ? text(kTableRows[r].key) : u"", 1);
    // The start-up's load starts the screen before any mission is picked (number 0), when there
    // is no mission to name: its title is asked for without a miss.
    const Tolm::WString titleKey = u"Mission " + Tolm::toWString(missionId + 1) + u" Title";
    // missionId counts from 0 and the text keys from 1, so missionId 2 asks for "Mission 3 Title".
    setText(tableLabels_[1],
            missionId >= 0 ? text(titleKey) : Tolm::localisation.text(titleKey, Tolm::Probe::MissionTextsBeforePick), 1);
    const MenuScreens& screens = menuScreens();
    // An unset entry counts as no chosen mission, and the value labels are then not written here.
    if (screens.currentMissionId && screens.currentMissionId() >= 0) fillValues();

    layout.showAll(0);
    std::vector<FadeAnimator> fades;
    if (background_ != nullptr) fades.emplace_back(background_);
    manager.setFadeAnimators(this, fades);
    // On a repeated start the manager keeps the old fade record with its progress, so the
    // direction is set to -1 here until updateTransition sends the background in.
    manager.setFadeDirection(this, -1, -1);
    std::vector<SlideAnimator> slides;
    if (continueButton_ != nullptr) {
        // Made transparent at once, so the button does not stand in view before its slide begins.
        continueButton_->setAlphaAndOffset(0.0f, ElementGUI::kKeepOffset, 0.0f);
        slides.push_back({0, 0.0f, continueButton_, true});
    }
    manager.setSlideAnimators(this, slides);
    // Back to idle. Closing the screen sets the record to -1, and setSlideDirection passes 1 only
    // to records at 0, so without this the button could stay out at the next showing.
    manager.setSlideDirection(this, 0);
}

void newMissionSummary::fillValues() {
    // Read once and shared by the columns. Columns of inactive players are filled as well;
    // drawPlayerTable hides them through their alpha.
    const std::vector<RankEntry> ranks = readRankEntries();
    for (int p = 0; p < kPlayers; ++p) {
        const PlayerInfo& player = GameState::instance()->players[p];
        const MissionRecord& played = player.mission;
        const Tolm::WString values[kRows] = {
            text(rankEntryAt(ranks, player.rankIndex()).title),
            Tolm::toWString(played.score),
            timeText(played.timeSeconds),
            Tolm::toWString(played.kills),
            Tolm::toWString(played.headshots),
            Tolm::toWString(played.objectsDestroyed),
            accuracyText(played),
            Tolm::toWString(played.roundsShot),
            u"",
        };
        for (int r = 0; r < kRows; ++r) setText(columns_[p].values[r], values[r], -1);
    }
}

void newMissionSummary::frameUpdate() {
    if (!fadeIn) return;
    // Cleared before the call, so a frame of this screen run from within the fade would not start
    // a second one.
    fadeIn = false;
    Fade::instance()->fadeIn(this, false, kFadeFromBlackMs);
}

void newMissionSummary::update() {
    const int device = mainDeviceType();
    if (device != deviceType) refreshHints();
    deviceType = device;
    GameState::instance()->updatePlayers(this);
    noticeBubble.update();
    menuManagerModul& manager = *menuManagerModul::instance();
    manager.updateFrame();
    panelVisibility += kStep;
    if (panelVisibility > 1.0f) panelVisibility = 1.0f;

    if (noticesPending) {
        const size_t next = static_cast<size_t>(nextNotice);
        // A notice starts when the bubble is inactive and has faded out completely, so notices
        // follow one another and do not overwrite the one on view.
        if (next < rankUpNotices.size() && noticeBubble.active == 0 && noticeBubble.visibility <= 0.0f) {
            LayoutGUI& common = CommonAssets::instance()->layout;
            NotificationDesc notice;
            // A helper that is not found leaves the description's default rectangle in place.
            if (const Tolm::Rect* rect = common.findHelper(u"HELPER_NewRankText")) notice.textRect = *rect;
            if (const Tolm::Rect* rect = common.findHelper(u"HELPER_NewRank")) notice.iconRect = *rect;
            notice.text = rankUpNotices[next];
            notice.fontName = u"RankUpIconText";
            notice.image = CommonAssets::instance()->newRankImage;
            notice.countdownMs = kNoticeMs;
            noticeBubble.show(notice);
            ++nextNotice;
        }
        // Cleared once the last notice has been started, not when it has gone; the bubble is
        // updated and drawn whatever this flag says.
        if (static_cast<size_t>(nextNotice) >= rankUpNotices.size()) noticesPending = false;
    }

    updateTransition();
    // Input waits for full visibility, so a click made during the fade is not taken as a wish to
    // continue.
    if (panelVisibility >= 1.0f) readButtons();
    if (!pendingResult.empty()) {
        // The animator updates further down are skipped on this path. The records stay registered,
        // so button and background can leave while a later screen runs the manager's update
        // passes.
        manager.setStaggerDirection(this, -1);
        manager.setSlideDirection(this, -1);
        manager.setFadeDirection(this, -1, -1);
        finish(pendingResult);
        return;
    }
    layout.updateAll();
    manager.updateStaggerAnimators();
    manager.updateSlideAnimators(this);
    manager.updateFadeAnimators();
}

void newMissionSummary::updateTransition() {
    const MenuPanels& panels = menuPanels();
    // These values belong to the upgrade tree. render keeps drawing its panel until both have
    // reached 0, so they have to be lowered at each update, before the early return.
    lowerPanel(panels.upgradeTreePanel, kStep);
    lowerPanel(panels.upgradeTreeSecondPanel, kStep);
    if (panelVisibility < kAnimatorsFrom) return;
    menuManagerModul& manager = *menuManagerModul::instance();
    // Sent again at each update from 0.9 on, which is after about 36 steps. A slide record that is
    // already moving ignores the repeat, because 1 reaches only idle ones.
    manager.setStaggerDirection(this, 1);
    manager.setSlideDirection(this, 1);
    manager.setFadeDirection(this, 1, -1);
}

void newMissionSummary::readButtons() {
    // Checked first, so a change of main player wins over a continue press in the same update.
    if (GameState::instance()->mainPlayerChanged != 0) {
        pendingResult = kResultMainPlayerChanged;
        return;
    }
    // In pointer mode the select button is not looked at; continuing there takes a click on the
    // button itself.
    if (guiFocusMode(-1) == kGuiPointerMode) {
        if (continueButton_ != nullptr && continueButton_->wasClicked()) pendingResult = kResultPlay;
        return;
    }
    const PlayerControls& controls = *PlayerControls::instance();
    if (controls.pressedNow(kMainPlayer, kButtonSelect))
        pendingResult = kResultPlay;
}

// Also reached through the panels table, so another screen can draw this table while it lowers
// panelVisibility. The alphas are therefore set from the current value at each draw and not in
// update.
void newMissionSummary::drawPlayerTable() {
    const float v = panelVisibility;
    for (const Column& column : columns_) setAlphaKeepOffset(column.canvas, v);
    for (guiCanvas* canvas : tableCanvases_) setAlphaKeepOffset(canvas, v);
    for (guiLabel* label : tableLabels_) setAlphaKeepOffset(label, v);
    for (guiLabel* label : rowTitles_) setAlphaKeepOffset(label, v);
    for (int p = 0; p < kPlayers; ++p) {
        // Replaces the alpha the column's canvas was given above. At visibility 0.6 an active
        // player's column gets 0.6 and an inactive one's 0.
        const float alpha = GameState::instance()->players[p].active != 0 ? v : 0.0f;
        const Column& column = columns_[p];
        setAlphaKeepOffset(column.title, alpha);
        setAlphaKeepOffset(column.canvas, alpha);
        for (guiLabel* value : column.values) setAlphaKeepOffset(value, alpha);
    }
    layout.drawAll();
}

void newMissionSummary::render() {
    menuManagerModul& manager = *menuManagerModul::instance();
    // Painted back to front. The black bars come after the panels and buttons to cover what
    // reaches outside the layout's area; the overlay, the notice and the cursor follow so that the
    // bars do not hide them.
    manager.drawFadeAnimators();
    manager.drawFrame(false, 1.0f);
    drawPlayerTable();
    const MenuPanels& panels = menuPanels();
    // Either value keeps the panel drawn, so it does not vanish while one of its two parts is
    // still fading.
    if (panelValue(panels.upgradeTreePanel) > 0.0f || panelValue(panels.upgradeTreeSecondPanel) > 0.0f)
        drawPanel(panels.drawUpgradePanel);
    drawPanel(panels.drawBlackStripe, panelVisibility);
    drawPanel(panels.drawProfileShortStats, panelVisibility);
    manager.drawStaggerAnimators();
    manager.drawSlideAnimators();
    manager.drawBlackBars();
    GameState::instance()->drawOverlay();
    noticeBubble.draw();
    drawPlayerCursor(cursorImage, GameState::instance()->mainPlayerIndex);
}

void newMissionSummary::refreshHints() {
    // start and update both call this without a test of their own, so a layout without the button
    // has to be handled here.
    if (continueButton_ == nullptr) return;
    continueButton_->disable();
    continueButton_->setCaption(text(u"PC_Continue"), 1, 1);
    continueButton_->enable();
}
