/*
 * Runs the menu on 0-to-1 progress values that update() steps each tick and render() turns into
 * offsets and alphas. start() zeroes them and hands the buttons and the background to the menu
 * manager's animators, which give those elements alpha just for their own update and draw.
 * panelVisibility links the stages: updateTransition() starts the buttons when it is nearly or
 * fully 1, and update() reads clicks once it is 1 and the stagger is done. Meanwhile the previous
 * screen's panel values are lowered here while its drawers still paint it. loadResources() has to
 * come before start(), which needs the layout's elements and the rank list.
 */
#include "game/menus/MainMenu.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/strings/Duration.h"
#include "engine/strings/NumberText.h"
#include "game/gui/guiButton.h"
#include "game/gui/guiCanvas.h"
#include "game/gui/guiLabel.h"
#include "game/gui/ElementAccess.h"
#include "game/menus/MenuElements.h"
#include "game/menus/MenuManager.h"
#include "game/menus/MenuPanels.h"
#include "game/menus/MenuScreens.h"
#include "game/menus/PopupModul.h"
#include "game/shell/GuiState.h"
#include "game/shell/Localisation.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/ScreenResults.h"
#include "game/state/GameState.h"
#include "startup/ExitAtOnce.h"

namespace {

// A full slide of the statistics panel takes 60 ticks, from 0 to 1 or back.
constexpr float kStatisticsStep = 1.0f / 60.0f;
constexpr float kNeighbourStep = 0.025f;
constexpr float kStatisticsSlide = 2.1f;
constexpr float kSlidePower = 3.0f;

// Paired by index with kMainCaptions, so an entry added to one needs its partner in the other. The
// order is also the focus chain from top to bottom and the index that times the stagger.
const char16_t* const kMainButtons[] = {u"BTN_PLAY", u"BTN_ARMORY", u"BTN_RANKS", u"BTN_HALL", u"BTN_OPTIONS", u"BTN_EXIT"};
const char16_t* const kMainCaptions[] = {u"Play Game", u"Armory", u"Ranks", u"Hall of Fame", u"Options", u"Exit"};
// Paired by index with kProfileHints, whose entries are localisation keys and not the shown text.
const char16_t* const kProfileButtons[] = {u"BTN_SELECT", u"BTN_PROFILESTATS", u"BTN_CHANGEPROFILE"};
const char16_t* const kProfileHints[] = {u"PC_Select", u"PC_ProfileStats", u"PC_ChangeProfile"};

// The statistics rows: title label and key, value label.
struct Row {
    const char16_t* title;
    const char16_t* key;
    const char16_t* value;
};
// The order is shared with the values array in fillStatistics(), which is matched to these rows by
// index alone. A row added here without a value there would make that loop read past the array.
constexpr Row kRows[] = {
    {u"LABEL_RowRank", u"Rank", u"LABEL_RowRank2"},
    {u"LABEL_RowPoints", u"Score", u"LABEL_RowPoints2"},
    {u"LABEL_RowProgress", u"Progress", u"LABEL_RowProgress2"},
    {u"LABEL_RowTime", u"Time Played", u"LABEL_RowTime2"},
    {u"LABEL_RowKills", u"Number Of Kills", u"LABEL_RowKills2"},
    {u"LABEL_RowHeadshots", u"Headshots", u"LABEL_RowHeadshots2"},
    {u"LABEL_RowAccuracy", u"Accuracy", u"LABEL_RowAccuracy2"},
    {u"LABEL_RowRounds", u"Rounds Fired", u"LABEL_RowRounds2"},
    {u"LABEL_RowObjects", u"Objects Destroyed", u"LABEL_RowObjects2"},
};

const char16_t* const kOtherCanvases[] = {u"CANVAS_BG", u"CANVAS_GameLogo", u"CANVAS_ProfileShortStatsBG",
                                          u"CANVAS_Stats", u"CANVAS_BlackStripe"};
const char16_t* const kOtherLabels[] = {u"LABEL_ProfileShortStats", u"LABEL_ProfileShortScore", u"LABEL_ProfileName"};

const Tolm::WString& text(Tolm::WStringView key) { return Tolm::localisation.text(key); }

// The offset of a canvas travelling k layout units along the ease of v: -k at 0, 0 at 1.
float introOffset(float travel, float v, float power) {
    // Only the upper half of the ease is used, so the motion starts fast and settles softly. With
    // travel 4 and power 4, v 0 gives ease(0.5) = 0.5 and the offset -4; v 0.5 gives ease(0.75),
    // about 0.978, and the offset is already near -0.18; v 1 gives 0.
    return -travel + 2.0f * travel * (easeInOut(0.5f + 0.5f * v, power) - 0.5f);
}

}  // namespace

newMainMenuModul::newMainMenuModul() { name = "newMainMenuModul"; }

newMainMenuModul::~newMainMenuModul() { layout.clear(); }

Tolm::WString newMainMenuModul::run(Modul*, bool withParentDrawn, bool withParentUpdated) {
    return menuManagerModul::runWhenLoaded(*this, withParentDrawn, withParentUpdated);
}

void newMainMenuModul::loadResources() {
    Tolm::printLine("main menu - START");
    layout.load("data/menu/new/mainMenu/");
    cursorImage = loadImage("data/menu/cursor.png", false);
    layout.loadAll(this);
    ranks = readRankEntries();
    // The names are gathered from the same tables the screen works with, so a new button or row is
    // checked against the layout without a second list to maintain.
    std::vector<Tolm::WString> buttons(std::begin(kMainButtons), std::end(kMainButtons));
    buttons.insert(buttons.end(), std::begin(kProfileButtons), std::end(kProfileButtons));
    std::vector<Tolm::WString> canvases(std::begin(kOtherCanvases), std::end(kOtherCanvases));
    canvases.insert(canvases.end(), std::begin(menuManagerModul::kFrameCanvasNames),
                    std::end(menuManagerModul::kFrameCanvasNames));
    std::vector<Tolm::WString> labels(std::begin(kOtherLabels), std::end(kOtherLabels));
    for (const Row& row : kRows) {
        labels.push_back(row.title);
        labels.push_back(row.value);
    }
    logMissingElements(layout, name, buttons, canvases, labels);
    Tolm::printLine("main menu - END");
}

RankEntry newMainMenuModul::mainPlayerRank() const {
    return rankEntryAt(ranks, GameState::instance()->mainPlayer().rankIndex());
}

void newMainMenuModul::start() {
    menuManagerModul& menus = *menuManagerModul::instance();
    GameState& game = *GameState::instance();
    deviceType = mainPlayerDeviceType();
    // Every entry starts from zero, whether or not the intro plays. introFlag is left alone here,
    // as it alone tells update() and render() which of the two paths to take.
    introValue = linesValue = panelsValue = blackTopValue = 0.0f;
    panelVisibility = statsPanelValue = statsPanelTarget = 0.0f;
    restartFlag = 1;

    const RankEntry rank = mainPlayerRank();
    // Holds only until the first render: drawProfileShortStats() sets this label again on each
    // draw, without the rank's title.
    Elements::setText(layout, u"LABEL_ProfileShortStats",
                 text(rank.order) + u" " + text(rank.title) + u" " + game.mainPlayer().profile.name, 1, 1, true);
    layout.resetAll();
    for (size_t i = 0; i < std::size(kMainButtons); ++i) Elements::setCaption(layout, kMainButtons[i], text(kMainCaptions[i]), 1, 1);
    for (const Row& row : kRows) Elements::setText(layout, row.title, text(row.key), 1, 1, true);
    refreshHints();
    fillStatistics();

    // The first entry records where the layout places the ten frame canvases, before the intro
    // gives them offsets. Later entries find the canvases where another screen left them and pass
    // the recorded rectangles as targets, so the frame travels back. firstStart is cleared in
    // frameUpdate() and not here.
    if (firstStart != 0) {
        for (int i = 0; i < kFrameRects; ++i)
            if (guiCanvas* canvas = Elements::canvas(layout, menuManagerModul::kFrameCanvasNames[i]))
                frameRects[static_cast<size_t>(i)] = canvas->rect();
    } else {
        menus.setFrameTargets(frameRects);
    }
    layout.showAll(0);

    std::vector<StaggerAnimator> stagger;
    for (size_t i = 0; i < std::size(kMainButtons); ++i) {
        guiButton* button = Elements::button(layout, kMainButtons[i]);
        if (button == nullptr) continue;
        button->setAlphaAndOffset(0.0f, ElementGUI::kKeepOffset, 0.0f);
        // The index is the place in kMainButtons, not in the vector, so a button the layout lacks
        // does not shift the timing of those after it.
        stagger.push_back(StaggerAnimator{0, 0.0f, button, static_cast<int>(i)});
    }
    menus.setStaggerAnimators(this, stagger);
    // Direction 0 keeps the buttons idle at progress 0 until updateTransition() finds the panel
    // visible enough and sets 1.
    menus.setStaggerDirection(this, 0);

    std::vector<SlideAnimator> slides;
    for (const char16_t* buttonName : kProfileButtons) {
        guiButton* button = Elements::button(layout, buttonName);
        if (button == nullptr) continue;
        button->setAlphaAndOffset(0.0f, ElementGUI::kKeepOffset, 0.0f);
        slides.push_back(SlideAnimator{0, 0.0f, button, true});
    }
    menus.setSlideAnimators(this, slides);
    menus.setSlideDirection(this, 0);

    std::vector<FadeAnimator> fades;
    if (guiCanvas* background = Elements::canvas(layout, u"CANVAS_BG")) fades.emplace_back(background);
    menus.setFadeAnimators(this, fades);
    menus.setFadeDirection(this, -1, -1);

    // Links each button to the last one found, so a missing button is bridged and the chain stays
    // whole. The first gets a null upper neighbour.
    guiButton* previous = nullptr;
    for (const char16_t* buttonName : kMainButtons) {
        guiButton* button = Elements::button(layout, buttonName);
        if (button == nullptr) continue;
        button->setFocusUp(previous);
        if (previous != nullptr) previous->setFocusDown(button);
        previous = button;
    }
    if (guiButton* play = Elements::button(layout, u"BTN_PLAY")) play->setFocused(true);
}

void newMainMenuModul::frameUpdate() {
    if (restartFlag != 0) {
        restartFlag = 0;
        firstStart = 0;
    }
    const PlayerControls& controls = *PlayerControls::instance();
    // Both the current and the previous state must be up. A button still held from the screen
    // before, or from the last toggle, therefore cannot flip the statistics panel until it has
    // been let go.
    if (mainPlayerBound() && !controls.isDown(kGuiMainPlayer, kButtonToggle) &&
        !controls.wasDown(kGuiMainPlayer, kButtonToggle))
        padToggleArmed = 1;
}

void newMainMenuModul::update() {
    menuManagerModul& menus = *menuManagerModul::instance();
    GameState& game = *GameState::instance();
    game.mainPlayerChanged = 0;
    // The hints are refreshed when the main player's device type changes, for instance after
    // another player signed in, and the new type is then kept for the next comparison.
    if (mainPlayerDeviceType() != deviceType) {
        refreshHints();
        deviceType = mainPlayerDeviceType();
    }
    // Runs before the answer is handled below, so on the tick of a choice the -1 directions set
    // there replace the 1 that this call may set.
    updateTransition();
    updateProfileButtons();

    if (introFlag != 0) {
        // The steps overlap: the intro value needs about 140 ticks, the panels 120. The logo
        // starts past 0.7, near tick 99, and is full some 60 ticks later, while the black top
        // starts past 0.8.
        introValue += 1.0f / 140.0f;
        panelsValue += 1.0f / 120.0f;
        if (introValue > 0.8f) blackTopValue += 1.0f / 70.0f;
        // Tested before the clamp below. Once introValue rests at 1, each tick lifts it to 1 +
        // 1/140 for a moment, which passes this test. Clamping first would leave linesValue at 0
        // for good.
        if (introValue > 1.0f) linesValue += 1.0f / 130.0f;
        if (introValue > 0.7f) panelVisibility += 1.0f / 60.0f;
        for (float* value : {&introValue, &panelsValue, &blackTopValue, &linesValue, &panelVisibility})
            *value = std::min(*value, 1.0f);
    } else {
        const MenuPanels& panels = menuPanels();
        // The logo waits until the hall of fame and the mission list have mostly gone, then needs
        // 65 ticks. Until it is full no click is accepted.
        if (panelValue(panels.hallOfFameVisibility) <= 0.3f && panelValue(panels.missionsListVisibility) <= 0.2f)
            panelVisibility = std::min(panelVisibility + 1.0f / 65.0f, 1.0f);
        // Skipped during the intro, where placeIntroFrame() sets the canvases' offsets itself.
        menus.updateFrame();
    }

    Tolm::WString answer;
    // Clicks count only when the buttons have arrived and the logo is full. They are read before
    // this tick's element updates further down.
    if (menus.staggerAnimationDone(this) && panelVisibility >= 1.0f) {
        game.updatePlayers(this);
        if (Elements::clicked(layout, u"BTN_PLAY")) answer = kResultPlay;
        if (Elements::clicked(layout, u"BTN_HALL")) answer = kResultHall;
        // These three wait until the shared frame has come to rest, while play and the hall of
        // fame are accepted during its motion. If several buttons report a click in one tick, the
        // last one tested wins.
        if (frameMoving == 0) {
            if (Elements::clicked(layout, u"BTN_RANKS")) answer = kResultRanks;
            if (Elements::clicked(layout, u"BTN_ARMORY")) answer = kResultArmory;
            if (Elements::clicked(layout, u"BTN_OPTIONS")) answer = kResultOptions;
        }
        // Sets no answer, so declining the popup leaves the menu running and the rest of this tick
        // goes on.
        if (Elements::clicked(layout, u"BTN_EXIT")) confirmExit();
    }

    if (!answer.empty()) {
        // Turns all animators outward before finishing. The return skips this tick's element
        // updates, so no button is updated again after the choice.
        menus.setStaggerDirection(this, -1);
        menus.setSlideDirection(this, -1);
        menus.setFadeDirection(this, -1, -1);
        statsPanelTarget = 0.0f;
        finish(answer);
        return;
    }
    statsPanelValue = stepToward(statsPanelValue, statsPanelTarget, kStatisticsStep);
    layout.updateAll();
    // The animators come after layout.updateAll() because they keep their elements at alpha 0 in
    // the layout and raise them to 1 only around their own update.
    menus.updateStaggerAnimators();
    menus.updateSlideAnimators(this);
    menus.updateFadeAnimators();
}

void newMainMenuModul::confirmExit() {
    const MenuScreens& screens = menuScreens();
    // The popup getter may be unset or return null; the exit button then does nothing. The popup
    // is loaded on first use.
    PopupModul* popup = screens.popup ? screens.popup(false) : nullptr;
    if (popup == nullptr) return;
    if (!popup->loaded) popup->load();
    const Tolm::WString answer = popup->showTwoButtons(text(u"Quit?"), text(u"Yes"), text(u"No"), this,
                                                       PopupModul::kFocusRight, true, false, false, true);
    // Every save is written when it happens, so nothing is lost by ending here.
    if (answer == kAnswerLeft) Tolm::exitAtOnce(0);
}

void newMainMenuModul::updateProfileButtons() {
    if (guiFocusMode(-1) == kGuiPointerMode) {
        // Flips the target and not the value, so a second click halfway reverses the slide from
        // where it stands instead of jumping.
        if (Elements::clicked(layout, u"BTN_PROFILESTATS")) statsPanelTarget = statsPanelTarget > 0.0f ? 0.0f : 1.0f;
    } else if (mainPlayerBound() && mainPlayerPressed(kButtonToggle) && padToggleArmed != 0) {
        statsPanelTarget = statsPanelTarget > 0.0f ? 0.0f : 1.0f;
        // Disarmed after each use; frameUpdate() arms it again once the button is seen released,
        // so one press toggles once.
        padToggleArmed = 0;
    }
    if (Elements::clicked(layout, u"BTN_CHANGEPROFILE")) {
        GameState& game = *GameState::instance();
        // Copied before the removal, so both calls get the same index even if removing the player
        // changes mainPlayerIndex.
        const int player = game.mainPlayerIndex;
        game.removePlayer(player);
        game.signInPlayer(this, player);
    }
}

void newMainMenuModul::updateTransition() {
    menuManagerModul& menus = *menuManagerModul::instance();
    const MenuPanels& panels = menuPanels();
    // Fades out whichever screen was left, without knowing which one it was. Each value is lowered
    // on every tick.
    lowerPanel(panels.upgradeTreePanel, kNeighbourStep);
    lowerPanel(panels.upgradeTreeSecondPanel, kNeighbourStep);
    lowerPanel(panels.hallOfFameVisibility, kNeighbourStep);
    lowerPanel(panels.ranksVisibility, kNeighbourStep);
    lowerPanel(panels.optionsPanelPosition, 1.0f / 60.0f);
    lowerPanel(panels.optionsPageVisibility, kNeighbourStep);
    // The mission list goes in two stages: its statistics first, and the list itself only once
    // they read below 0.5.
    if (lowerPanel(panels.missionsListStatistics, 0.0125f) < 0.5f) lowerPanel(panels.missionsListVisibility, kNeighbourStep);
    lowerPanel(panels.briefingVisibility, kNeighbourStep);

    // The intro waits for the full logo. Later entries start the buttons at 0.9, about 59 ticks
    // into the 65-tick rise, so the two motions overlap.
    if ((introFlag != 0 && panelVisibility >= 1.0f) || (introFlag == 0 && panelVisibility >= 0.9f)) {
        menus.setStaggerDirection(this, 1);
        menus.setSlideDirection(this, 1);
    }
    // On later entries introValue stays at the 0 that start() gave it, and panelVisibility alone
    // brings the background in.
    if (introValue >= 0.1f || panelVisibility >= 0.1f) menus.setFadeDirection(this, 1, -1);
}

void newMainMenuModul::refreshHints() {
    for (size_t i = 0; i < std::size(kProfileButtons); ++i)
        Elements::setCaption(layout, kProfileButtons[i], text(kProfileHints[i]), 0, 1);
}

void newMainMenuModul::fillStatistics() {
    const PlayerInfo& player = GameState::instance()->mainPlayer();
    // In the order of kRows.
    const Tolm::WString values[] = {
        text(mainPlayerRank().rankName),
        Tolm::toWString(player.totalScore()),
        Tolm::toWString(player.achievementPercent()) + u" %",
        Tolm::formatDuration(player.totalTime()),
        Tolm::toWString(player.totalKills()),
        Tolm::toWString(player.totalHeadshots()),
        Tolm::toWString(player.accuracyPercent()) + u" %",
        Tolm::toWString(player.totalRounds()),
        Tolm::toWString(player.totalObjectsDestroyed()),
    };
    for (size_t i = 0; i < std::size(kRows); ++i) Elements::setText(layout, kRows[i].value, values[i], -1, 1, true);
    Elements::setText(layout, u"LABEL_ProfileName", player.profile.name, 1, 1, true);
}

void newMainMenuModul::render() {
    menuManagerModul& menus = *menuManagerModul::instance();
    // Refilled on every draw, so a profile change shows without start() running again.
    fillStatistics();
    // Drawn first to lie behind everything else. The animator then puts the canvas back to alpha
    // 0, so the layout's own draw does not paint it a second time.
    menus.drawFadeAnimators();
    if (introFlag != 0)
        placeIntroFrame();
    else
        menus.drawFrame(true, 1.0f);
    if (guiCanvas* stripe = Elements::canvas(layout, u"CANVAS_BlackStripe")) {
        // Slides in along a straight line: 6 layout units away at introValue 0, 3 at 0.5 and in
        // place at 1.
        const float dx = introFlag != 0 ? (1.0f - introValue) * 6.0f : 0.0f;
        stripe->setOffset(dx, 0.0f);
    }
    drawLogoPanel();
    // The other screens' panels go over this layout but under the buttons, and the cursor is drawn
    // last so that nothing covers it.
    drawNeighbourPanels();
    menus.drawStaggerAnimators();
    menus.drawSlideAnimators();
    drawProfileShortStats(1.0f);
    menus.drawBlackBars();
    GameState::instance()->drawOverlay();
    drawPlayerCursor(cursorImage, GameState::instance()->mainPlayerIndex);
}

void newMainMenuModul::placeIntroFrame() {
    // A negative alpha means keep the canvas's own, which kKeepAlpha names. A canvas the layout
    // lacks is skipped.
    const auto place = [this](const char16_t* canvasName, float alpha, float dx, float dy) {
        guiCanvas* canvas = Elements::canvas(layout, canvasName);
        if (canvas == nullptr) return;
        canvas->setAlphaAndOffset(alpha < 0.0f ? canvas->alphaMultiplier : alpha, dx, dy);
    };
    constexpr float kKeepAlpha = -1.0f;
    // Full at half of the intro, after about 70 ticks, so the panels are opaque well before they
    // stop.
    const float panelsAlpha = std::min(2.0f * introValue, 1.0f);
    const float topPanel = introOffset(4.0f, panelsValue, 4.0f);
    const float frameTable = introOffset(2.0f, introValue, 4.0f);
    place(u"CANVAS_TopPanel", panelsAlpha, topPanel, 0.0f);
    // The same offset mirrored: the top panel comes from -4 and the bottom panel from +4, and they
    // reach 0 together.
    place(u"CANVAS_BottomPanel", panelsAlpha, -topPanel, 0.0f);
    place(u"CANVAS_InMotion", kKeepAlpha, introOffset(2.2f, introValue, 5.0f), 0.0f);
    place(u"CANVAS_InMotion1", kKeepAlpha, introOffset(4.0f, introValue, 5.0f), 0.0f);
    place(u"CANVAS_InMotion2", kKeepAlpha, introOffset(2.0f, introValue, 5.0f), 0.0f);
    place(u"CANVAS_InMotion3", kKeepAlpha, introOffset(2.0f, introValue, 5.0f), 0.0f);
    place(u"CANVAS_BlackTop", kKeepAlpha, 0.0f, introOffset(0.3f, blackTopValue, 5.0f));
    place(u"CANVAS_TopBottomBlackFrame", introValue, ElementGUI::kKeepOffset, 0.0f);
    // linesValue starts only when introValue has reached 1 and frameTable is therefore 0, so the
    // lines fade in at their final place and their travel is not seen.
    place(u"CANVAS_Lines", linesValue, -frameTable, 0.0f);
    place(u"CANVAS_FrameTable", kKeepAlpha, frameTable, 0.0f);
}

void newMainMenuModul::drawLogoPanel() {
    Elements::setAlpha(layout, u"CANVAS_GameLogo", panelVisibility);
    // Hidden for layout.drawAll() below, since drawProfileShortStats() draws this background
    // itself, later and above the panels.
    Elements::setAlpha(layout, u"CANVAS_ProfileShortStatsBG", 0.0f);
    // Closed, at value 0, the ease gives 1 and the panel sits 2.1 units to the right; at 0.5 it is
    // 1.05 away and at 1 in place. The canvas, every row label and the profile name take the same
    // offset, so they move as one. It must be set before drawAll().
    const float dx = easeInOut(1.0f - statsPanelValue, kSlidePower) * kStatisticsSlide;
    if (guiCanvas* stats = Elements::canvas(layout, u"CANVAS_Stats")) stats->setOffset(dx, 0.0f);
    for (const Row& row : kRows)
        for (const char16_t* labelName : {row.title, row.value})
            if (guiLabel* label = Elements::label(layout, labelName)) label->setOffset(dx, 0.0f);
    if (guiLabel* profileName = Elements::label(layout, u"LABEL_ProfileName")) profileName->setOffset(dx, 0.0f);
    layout.drawAll();
}

void newMainMenuModul::drawBlackStripe(float alpha) {
    if (guiCanvas* stripe = Elements::canvas(layout, u"CANVAS_BlackStripe")) {
        // Clears the offset that render() gives the stripe during the intro, so it is drawn at its
        // resting place.
        stripe->setAlphaAndOffset(alpha, 0.0f, 0.0f);
        stripe->draw();
    }
}

void newMainMenuModul::drawProfileShortStats(float alpha) {
    const PlayerInfo& player = GameState::instance()->mainPlayer();
    if (guiCanvas* background = Elements::canvas(layout, u"CANVAS_ProfileShortStatsBG")) {
        background->setAlphaAndOffset(alpha, ElementGUI::kKeepOffset, 0.0f);
        background->draw();
    }
    if (guiLabel* stats = Elements::label(layout, u"LABEL_ProfileShortStats")) {
        // Set on every draw, so a new profile, rank or score appears at once.
        stats->setText(text(mainPlayerRank().order) + u" " + player.profile.name, 1, 1, true);
        stats->setAlphaAndOffset(alpha, ElementGUI::kKeepOffset, 0.0f);
        stats->draw();
    }
    if (guiLabel* score = Elements::label(layout, u"LABEL_ProfileShortScore")) {
        score->setText(Tolm::toWString(player.totalScore()) + u" " + text(u"ShortStats Points"), -1, 1, true);
        score->setAlphaAndOffset(alpha, ElementGUI::kKeepOffset, 0.0f);
        score->draw();
    }
}

void newMainMenuModul::drawNeighbourPanels() {
    const MenuPanels& panels = menuPanels();
    // Two values share one drawer here, as with the missions and the options below. Either being
    // above 0 is enough, and the panel is still drawn only once.
    if (panelValue(panels.upgradeTreePanel) > 0.0f || panelValue(panels.upgradeTreeSecondPanel) > 0.0f)
        drawPanel(panels.drawUpgradePanel);
    if (panelValue(panels.ranksVisibility) > 0.0f) drawPanel(panels.drawRankTable);
    if (panelValue(panels.hallOfFameVisibility) > 0.0f) drawPanel(panels.drawHallOfFameTable);
    if (panelValue(panels.briefingVisibility) > 0.0f) drawPanel(panels.drawDescriptionPanel);
    if (panelValue(panels.missionsListStatistics) > 0.0f || panelValue(panels.missionsListVisibility) > 0.0f)
        drawPanel(panels.drawMissionTable);
    if (panelValue(panels.optionsPanelPosition) > 0.0f || panelValue(panels.optionsPageVisibility) > 0.0f)
        drawPanel(panels.drawOptionsPage);
}
