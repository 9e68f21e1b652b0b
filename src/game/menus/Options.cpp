// The options screen as a whole: life cycle, the tab row, the commands, the panel slide and
// the drawing order. The pages are in OptionsPages.cpp, the pad navigation in
// OptionsNavigation.cpp.
#include "game/menus/Options.h"

#include <algorithm>

#include "app/Program.h"
#include "audio/manager/SoundCategory.h"
#include "audio/manager/SoundManager.h"
#include "audio/manager/SoundRequest.h"
#include "engine/strings/WideNarrow.h"
#include "game/gui/guiButton.h"
#include "game/gui/guiCanvas.h"
#include "game/gui/guiLabel.h"
#include "game/menus/MenuAnimators.h"
#include "game/menus/MenuManager.h"
#include "game/menus/MenuPanels.h"
#include "game/menus/MenuScreens.h"
#include "game/menus/PopupModul.h"
#include "game/shell/GuiState.h"
#include "game/shell/Localisation.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/ScreenResults.h"
#include "game/shell/ShellClock.h"
#include "game/state/GameState.h"

int16_t optionsFocusedRow = 0;
int optionsSelectCooldownMs = 0;

namespace {

constexpr int kFadeMs = 350;
// The panel crosses from 0 to 1 in about 60 updates.
constexpr float kPanelStep = 1.0f / 60.0f;
// The page needs about 40 updates to become fully visible.
constexpr float kVisibilityStep = 0.025f;
constexpr float kLeaveStep = 0.04f;

// A tab's index is also its page number: clicks pass it straight to setPageTarget() and start()
// compares it with kPageControlsHelp, so the order here decides which page a tab opens.
const char16_t* const kTabs[4] = {u"BTN_DISPLAY", u"BTN_AUDIO", u"BTN_CONTROLS", u"BTN_CONTROLSHELP"};
// The command and hint buttons in their slide order.
const char16_t* const kSlideButtons[6] = {u"BTN_OK",    u"BTN_CANCEL", u"BTN_SETDEFAULT",
                                          u"BTN_HINT1", u"BTN_HINT2",  u"BTN_BackToMenu"};

// Gives 21 names, two for each number and the background. start() leaves them out when showing the
// layout, and refreshHints() hides the canvases among them.
std::vector<Tolm::WString> hiddenDepthElements() {
    std::vector<Tolm::WString> names;
    for (int i = 1; i <= 10; ++i) {
        names.push_back(u"CANVAS_3D" + Tolm::widen(std::to_string(i)));
        names.push_back(u"CANVAS_3D" + Tolm::widen(std::to_string(i)) + u"InActiv");
    }
    names.push_back(u"CANVAS_3DBgd");
    return names;
}

// Decides which input the screen obeys: in focus mode the tab row and most commands follow the
// logical buttons, otherwise clicks.
bool focusMode() { return guiFocusMode(-1) == kGuiFocusMode; }

}  // namespace

// The values are matched by position, so they have to follow the order of the block's fields.
ControlBlock ControlBlock::from(const PlayerOptions& options) {
    return {options.mouseSensitivity, options.moveCrosshair,  options.spareFlag, options.lightGunCrosshair,
            options.padSensitivity,   options.vibration,      options.invertAxis};
}

// Copies the same seven control fields and leaves the rest of the options, such as the mute flags,
// as they were. accept() relies on this to put one player's controls into a record without
// touching the other settings.
void ControlBlock::writeTo(PlayerOptions& options) const {
    options.mouseSensitivity = mouseSensitivity;
    options.moveCrosshair = moveCrosshair;
    options.spareFlag = spareFlag;
    options.lightGunCrosshair = lightGunCrosshair;
    options.padSensitivity = padSensitivity;
    options.vibration = vibration;
    options.invertAxis = invertAxis;
}

Tolm::WString onOffText(bool on) { return Tolm::localisation.text(on ? u"On" : u"Off"); }

newOptions::newOptions() { name = "newOptions"; }

newOptions::~newOptions() = default;

// Null when the layout has no such element or it is of another type; callers test for it, so a
// layout lacking an element just loses that part of the screen.
guiButton* newOptions::button(const char16_t* elementName) const {
    return dynamic_cast<guiButton*>(layout.element(elementName));
}
guiCanvas* newOptions::canvas(const char16_t* elementName) const {
    return dynamic_cast<guiCanvas*>(layout.element(elementName));
}
guiLabel* newOptions::label(const char16_t* elementName) const {
    return dynamic_cast<guiLabel*>(layout.element(elementName));
}
// A missing button counts as not clicked.
bool newOptions::clicked(const char16_t* elementName) const {
    const guiButton* b = button(elementName);
    return b != nullptr && b->wasClicked();
}

bool newOptions::freshPress(int logicalButton) {
    return PlayerControls::instance()->pressedNow(kGuiMainPlayer, logicalButton);
}

Tolm::WString newOptions::show(Modul* parentScreen, bool withParentDrawn, bool withParentUpdated, bool inLevel) {
    // The game loads the screen at start-up; a screen nobody loaded would be waited for forever.
    if (!loaded) load();
    presentUntilLoaded();
    // Has to be known before run(): the menu button, the leaving fade and the meaning of the pause
    // button all depend on it.
    inGame = inLevel ? 1 : 0;
    return run(parentScreen, withParentDrawn, withParentUpdated);
}

void newOptions::loadResources() {
    layout.load("data/menu/new/options/");
    SoundManager* sound = SoundManager::instance();
    effectsTestSound = sound->getSound({"_fxTest.wav", kSoundGui, 0, false});
    voiceTestSound = sound->getSound({"_voicTest.wav", kSoundGui, 0, false});
    cursorImage = loadImage("data/menu/cursor.png", false);
    layout.loadAll(this);
}

// Takes working copies of everything the pages edit: the main player's options in working and each
// player's control fields in a block. accept() writes them to the profiles and cancel() applies
// the profiles again. The animators are set up but held still until updateTransition() releases
// them.
void newOptions::start() {
    const PlayerControls& controls = *PlayerControls::instance();
    GameState& state = *GameState::instance();
    effectsTestHandle = voiceTestHandle = 0;
    // The types update() compares against to notice a controller that was changed.
    for (int p = 0; p < 4; ++p) deviceTypes[static_cast<size_t>(p)] = controls.deviceType(p);
    controlBlockDirty = 0;
    navigationReady = 1;
    tabMoved = decreaseLatch = increaseLatch = 0;
    focusedTab = kPageControlsHelp;
    holdTimeMs = 0;
    rememberedSetRow = 0;
    std::fill(std::begin(insidePage), std::end(insidePage), uint8_t{0});
    editedPlayer = 0;
    pendingResult.clear();
    pageVisibility = 0.0f;

    menuManagerModul& manager = *menuManagerModul::instance();
    manager.beginFrameTransition(layout, {});
    panelPosition = 0.0f;
    panelTarget = 1.0f;

    // Without a main player this is the default record, which is read and never written.
    working = state.mainPlayer().profile.options;
    for (int p = 0; p < 4; ++p) {
        controlBlocks[static_cast<size_t>(p)] = ControlBlock::from(state.players[p].profile.options);
        // Remembered so that update() can tell a player who joins later from one present at the
        // start.
        activePlayers[static_cast<size_t>(p)] = state.players[p].active;
    }
    rememberedPadSensitivity.fill(0);

    layout.resetAll();
    refreshHints();
    // The list has to be filled before the help type is taken from its first entry; with no
    // controllers the mouse help is shown.
    refreshControllerList();
    shownHelpType = controllerList.empty() ? kControllerMouse : controllerList.front().type;
    page = targetPage = kPageControlsHelp;

    setTexts();
    if (guiButton* b = button(u"BTN_PCSENSIVITY")) b->disable();
    for (int i = 0; i < 4; ++i) {
        if (guiButton* tab = button(kTabs[i])) {
            tab->setToggle(true);
            tab->setChecked(i == kPageControlsHelp);
        }
    }
    // Comes before the code that hides single elements, such as BTN_BackToMenu below, which would
    // otherwise be shown again.
    layout.showAllExcept(0, hiddenDepthElements());

    std::vector<StaggerAnimator> staggers;
    for (int i = 0; i < 4; ++i) {
        guiButton* tab = button(kTabs[i]);
        if (tab == nullptr) continue;
        tab->setAlphaAndOffset(0.0f, ElementGUI::kKeepOffset, 0.0f);
        StaggerAnimator record;
        record.button = tab;
        // The index is the tab's place in the row, so a missing tab leaves a gap instead of moving
        // the later ones forward.
        record.index = i;
        staggers.push_back(record);
    }
    manager.setStaggerAnimators(this, staggers);
    // Direction 0 here, and for the slides below, until updateTransition() sets 1 when the page
    // has faded in.
    manager.setStaggerDirection(this, 0);

    std::vector<FadeAnimator> fades;
    if (guiCanvas* background = canvas(u"CANVAS_BG")) {
        background->show(0);
        fades.emplace_back(background);
    }
    manager.setFadeAnimators(this, fades);
    manager.setFadeDirection(this, -1, -1);

    std::vector<SlideAnimator> slides;
    for (const char16_t* slideName : kSlideButtons) {
        guiButton* b = button(slideName);
        if (b == nullptr) continue;
        b->setAlphaAndOffset(0.0f, ElementGUI::kKeepOffset, 0.0f);
        b->enable();
        SlideAnimator record;
        record.button = b;
        slides.push_back(record);
    }
    // Leaving for the main menu makes sense just for a screen opened from a level, so the button
    // is hidden otherwise.
    if (guiButton* back = button(u"BTN_BackToMenu")) {
        if (inGame != 0)
            back->show(0);
        else
            back->hide(0);
    }
    manager.setSlideAnimators(this, slides);
    manager.setSlideDirection(this, 0);

    for (const char16_t* rowName : {u"BTN_MASTER", u"BTN_MUSIC", u"BTN_VOICE"})
        if (guiButton* b = button(rowName)) b->disable();
    const std::pair<const char16_t*, uint8_t> mutes[3] = {
        {u"BTN_MUTEMASTER", working.masterMuted},
        {u"BTN_MUTEVOICE", working.voiceMuted},
        {u"BTN_MUTEMUSIC", working.musicMuted}};
    // Shows the copied mute flags on the toggles, so the screen opens with the state the profile
    // holds.
    for (const auto& [muteName, muted] : mutes) {
        if (guiButton* b = button(muteName)) {
            b->setToggle(true);
            b->setChecked(muted != 0);
        }
    }
}

// Runs again whenever the main player's controller changes or comes back: the control blocks,
// taken from the profiles at the start, keep what the players set meanwhile.
void newOptions::refreshHints() {
    const std::pair<const char16_t*, const char16_t*> captions[6] = {
        {u"BTN_OK", u"PC_Accept"},           {u"BTN_CANCEL", u"PC_Cancel"}, {u"BTN_HINT1", u"hint1"},
        {u"BTN_HINT2", u"hint2"},            {u"BTN_SETDEFAULT", u"PC_SetDefault"},
        {u"BTN_BackToMenu", u"PC_BackToMenu"}};
    for (const auto& [buttonName, key] : captions) {
        if (guiButton* b = button(buttonName)) {
            b->disable();
            b->setCaption(Tolm::localisation.text(key), 0, 1);
        }
    }
    // All six were disabled above. These four become usable again, while the two hints stay as
    // plain captions.
    for (const char16_t* buttonName : {u"BTN_OK", u"BTN_CANCEL", u"BTN_SETDEFAULT", u"BTN_BackToMenu"})
        if (guiButton* b = button(buttonName)) b->enable();
    for (const char16_t* buttonName : {u"BTN_3D", u"BTN_LANGUAGE"}) {
        if (guiButton* b = button(buttonName)) {
            b->setAlphaAndOffset(0.0f, ElementGUI::kKeepOffset, 0.0f);
            b->disable();
            b->hide(0);
        }
    }
    for (const Tolm::WString& canvasName : hiddenDepthElements())
        if (auto* c = dynamic_cast<guiCanvas*>(layout.element(canvasName))) c->hide(0);
    if (guiLabel* language = label(u"LABEL_LanguageText")) {
        language->setAlphaAndOffset(0.0f, ElementGUI::kKeepOffset, 0.0f);
        language->hide(0);
    }
    if (guiLabel* info = label(u"LABEL_MultiControllerInfo")) info->setText(Tolm::WString(), 0, 1, true);
}

// Does not change the page itself. It sends the panel out, and slidePanel() swaps the page once
// the panel is gone and brings it back.
void newOptions::setPageTarget(int target) {
    targetPage = target;
    panelTarget = 0.0f;
    if (target == kPageAudio) effectsTestHandle = voiceTestHandle = 0;
}

// One tick: controller and player changes come first, so input acts on current players and blocks.
// Then the visibility and the focus navigation, the page input, the way out if a result is
// pending, and last the panel and the animators, which pick up the directions set earlier in the
// same tick.
void newOptions::update() {
    Tolm::pumpMessages();
    const PlayerControls& controls = *PlayerControls::instance();
    GameState& state = *GameState::instance();
    menuManagerModul& manager = *menuManagerModul::instance();

    if (guiButton* setDefault = button(u"BTN_SETDEFAULT")) {
        // These two pages have nothing to reset; handleCommands() makes the same exception for the
        // button press.
        if (page == kPageControllerSets || page == kPageControlsHelp) {
            setDefault->disable();
            setDefault->hide(kFadeMs);
        } else {
            setDefault->enable();
            setDefault->show(kFadeMs);
        }
    }

    // A device page shown or still sliding in belongs to the edited player's controller.
    const auto onDevicePage = [](int pageIndex) { return pageIndex >= kPagePad && pageIndex <= kPageMotion; };
    for (int p = 0; p < 4; ++p) {
        const int type = controls.deviceType(p);
        const bool changed = type != deviceTypes[static_cast<size_t>(p)];
        if (changed && p == state.mainPlayerIndex) refreshHints();
        // The shown settings no longer fit the edited player's new controller, so the panel goes
        // out and returns with the controller sets.
        if (changed && p == editedPlayer && (onDevicePage(page) || onDevicePage(targetPage))) {
            targetPage = kPageControllerSets;
            panelTarget = 0.0f;
        }
        deviceTypes[static_cast<size_t>(p)] = type;
    }

    // On the device pages working carries the edited player's control fields. Once the target lies
    // outside the range from kPagePad to kPageLightGun, they are stored in that player's block,
    // and clearing the flag keeps this to one copy per edit.
    if (controlBlockDirty != 0 && (targetPage < kPagePad || targetPage > kPageLightGun)) {
        controlBlockDirty = 0;
        controlBlocks[static_cast<size_t>(editedPlayer)] = ControlBlock::from(working);
    }

    state.updatePlayers(this);
    // A player signed in meanwhile (a pad plugged in): the block taken at the start was of a
    // blank record, and OK would write it over the options of the profile just chosen.
    for (int p = 0; p < 4; ++p) {
        const uint8_t active = state.players[p].active;
        if (active != 0 && activePlayers[static_cast<size_t>(p)] == 0)
            controlBlocks[static_cast<size_t>(p)] = ControlBlock::from(state.players[p].profile.options);
        activePlayers[static_cast<size_t>(p)] = active;
    }
    manager.updateFrame();

    // The clamp makes the value exactly 1, which the equality tests below depend on.
    pageVisibility = std::min(1.0f, pageVisibility + kVisibilityStep);
    updateTransition();
    if (pageVisibility == 1.0f) updateFocusNavigation();

    refreshControllerList();
    // Keeps the chosen help page while its controller is still listed; with an empty list the old
    // type stays.
    const bool helpTypeListed = std::any_of(controllerList.begin(), controllerList.end(),
                                            [this](const ControllerEntry& e) { return e.type == shownHelpType; });
    if (!helpTypeListed && !controllerList.empty()) shownHelpType = controllerList.front().type;

    // Page input waits until the tabs have arrived and the page is opaque. Leaving a level lowers
    // the visibility below 1, so this block also stops running then and no second command can
    // replace the result.
    if (manager.staggerAnimationDone(this) && pageVisibility == 1.0f) {
        updateTabRow();
        handleDisplayAndAudioInput();
        handleDeviceInput();
        handleBarPresses();
        handleCommands();
    }

    // A pending result turns every animator round. From the main menu the screen finishes in this
    // same tick; in a level it first fades out.
    if (!pendingResult.empty()) {
        manager.setStaggerDirection(this, -1);
        manager.setSlideDirection(this, -1);
        manager.setFadeDirection(this, -1, -1);
        panelTarget = 0.0f;
        if (inGame == 0) {
            finish(pendingResult);
            return;
        }
        // The step at the top of update() has already added 0.025, so the net loss is 0.015 a
        // tick: 1 falls to 0.96, then 0.945, and the fade takes about 65 ticks.
        pageVisibility -= kLeaveStep;
        if (pageVisibility < 0.0f) {
            pageVisibility = 0.0f;
            finish(pendingResult);
            return;
        }
    } else {
        layout.updateAll();
    }

    slidePanel();

    manager.updateStaggerAnimators();
    manager.updateSlideAnimators(this);
    manager.updateFadeAnimators();
}

// Moves towards the target without passing it, so the position reaches exactly 0 and the page swap
// is not missed. A swap takes about 60 ticks out and 60 back. While a result is pending, update()
// sets the target to 0 before each call, so the panel stays out.
void newOptions::slidePanel() {
    if (panelPosition < panelTarget)
        panelPosition = std::min(panelTarget, panelPosition + kPanelStep);
    else if (panelPosition > panelTarget)
        panelPosition = std::max(panelTarget, panelPosition - kPanelStep);
    if (panelPosition == 0.0f) {
        panelTarget = 1.0f;
        page = targetPage;
    }
}

void newOptions::updateTabRow() {
    if (!focusMode()) {
        for (int i = 0; i < 4; ++i) {
            if (!clicked(kTabs[i])) continue;
            // Toggles do not exclude one another, so the other tabs are unchecked by hand.
            for (int j = 0; j < 4; ++j)
                if (guiButton* tab = button(kTabs[j])) tab->setChecked(j == i);
            setPageTarget(i);
        }
        return;
    }
    // In focus mode the checked tab is the choice. The flag limits this to one page change per
    // move; without it the target would be set again every tick and the panel would be sent out
    // over and over.
    if (tabMoved == 0) return;
    for (int i = 0; i < 4; ++i) {
        const guiButton* tab = button(kTabs[i]);
        if (tab != nullptr && tab->isChecked()) setPageTarget(i);
    }
    tabMoved = 0;
}

// Lowers the main menu's statistics first, and its visibility once the value returned for them is
// below 1.
void newOptions::updateTransition() {
    const MenuPanels& panels = menuPanels();
    if (lowerPanel(panels.mainMenuStatistics, kPanelStep) < 1.0f) lowerPanel(panels.mainMenuVisibility, 0.02f);
    // The test for a pending result keeps this from undoing the directions that update() reverses
    // on the way out.
    if (pageVisibility >= 0.99f && pendingResult.empty()) {
        menuManagerModul& manager = *menuManagerModul::instance();
        manager.setStaggerDirection(this, 1);
        manager.setSlideDirection(this, 1);
        manager.setFadeDirection(this, 1, -1);
    }
}

// Turns clicks and buttons into commands. The OK and cancel buttons and their pad counterparts
// wait for the shared frame to stand still, whereas pause in a level works at any time.
void newOptions::handleCommands() {
    const bool focus = focusMode();
    const bool frameStill = frameMoving == 0;
    // A pad's quit button reads as the menu button too: it asks to quit, and accepts nothing.
    const bool quitAsked =
        inGame != 0 && focus && PlayerControls::instance()->isDown(kGuiMainPlayer, kButtonBackToMenu);
    if ((frameStill && !focus && clicked(u"BTN_OK")) || (focus && freshPress(kButtonAccept) && frameStill) ||
        (inGame != 0 && focus && freshPress(kButtonPause) && !quitAsked))
        accept();
    // Pause in a level accepts in focus mode but cancels here, with the mouse. A change of main
    // player also cancels, since the edited copies were taken for the previous one.
    if ((frameStill && (GameState::instance()->mainPlayerChanged != 0 || (!focus && clicked(u"BTN_CANCEL")))) ||
        (focus && freshPress(kButtonBack) && frameStill) || (inGame != 0 && !focus && freshPress(kButtonPause)))
        cancel();
    if (page != kPageControllerSets && page != kPageControlsHelp &&
        ((!focus && clicked(u"BTN_SETDEFAULT")) || (focus && freshPress(kButtonToggle))))
        setDefaults();
    // Only a new press asks: quit held on from an answered prompt, or from the pause that opened
    // this screen, asks nothing until it is let go.
    if (clicked(u"BTN_BackToMenu") || (quitAsked && freshPress(kButtonBackToMenu))) askBackToMenu();
}

// Writes the copies back in a fixed order: pending control edits into their block, the main
// options, every active player's block, and then saving and applying. Saving earlier would miss
// the blocks.
void newOptions::accept() {
    GameState& state = *GameState::instance();
    pendingResult = kResultMainMenu;
    panelTarget = 0.0f;
    if (controlBlockDirty != 0) controlBlocks[static_cast<size_t>(editedPlayer)] = ControlBlock::from(working);
    const int main = state.mainPlayerIndex;
    // Guards the array index below, which is -1 without a main player.
    if (main < 0 || main >= 4) {
        // Nobody's options to keep: the volumes heard are the only thing OK can give.
        state.applyOptions(working);
        return;
    }
    PlayerOptions& mainOptions = state.players[main].profile.options;
    // The control fields in working may belong to another player. If player 1's sensitivity was
    // edited while player 0 is main, copying working whole would give it to player 0, so the main
    // player's own fields are put back and the loop then writes each active player's block.
    const ControlBlock mainBlock = ControlBlock::from(mainOptions);
    mainOptions = working;
    mainBlock.writeTo(mainOptions);
    for (int p = 0; p < 4; ++p) {
        PlayerInfo& player = state.players[p];
        if (player.active != 0) controlBlocks[static_cast<size_t>(p)].writeTo(player.profile.options);
    }
    state.applyOptions(mainOptions);
    PlayerControls& controls = *PlayerControls::instance();
    // A second loop, so that applying and saving see the finished records.
    for (int p = 0; p < 4; ++p) {
        PlayerInfo& player = state.players[p];
        if (player.active == 0) continue;
        player.profile.save();
        controls.setVibration(p, player.profile.options.vibration != 0);
        state.applyControlOptions(p);
    }
}

// Drops the edited copies by applying what the profiles hold, the controls of each active player
// included.
void newOptions::cancel() {
    GameState& state = *GameState::instance();
    pendingResult = kResultMainMenu;
    panelTarget = 0.0f;
    state.applyOptions(state.mainPlayer().profile.options);
    for (int p = 0; p < 4; ++p)
        if (state.players[p].active != 0) state.applyControlOptions(p);
}

// Changes the working copy; the profile follows when accept() writes it. The mute toggles keep
// their own checked state, so they are cleared separately.
void newOptions::setDefaults() {
    working.setDefaults();
    for (const char16_t* muteName : {u"BTN_MUTEMASTER", u"BTN_MUTEVOICE", u"BTN_MUTEMUSIC"})
        if (guiButton* b = button(muteName)) b->setChecked(false);
    rememberedPadSensitivity.fill(0);
}

void newOptions::askBackToMenu() {
    PopupModul* popup = menuScreens().popup(false);
    // The level viewer's start loads no popup: one shown unloaded has no buttons to answer.
    if (!popup->loaded) popup->load();
    // Waits for the answer with this screen as the popup's parent. Any answer but the left button,
    // "Yes", returns with nothing changed.
    const Tolm::WString answer = popup->showTwoButtons(
        Tolm::localisation.text(u"Quit?"), Tolm::localisation.text(u"Yes"), Tolm::localisation.text(u"No"), this,
        PopupModul::kFocusLeft, true, false, false, false);
    if (answer != kAnswerLeft) return;
    pendingResult = kResultEnd;
    SoundManager::instance()->stopCategories(kSoundAllCategories);
    panelTarget = 0.0f;
}

// Draws from back to front: background, frame, page, then the tabs and command buttons, the bars,
// the overlay and last the cursor, which has to lie on top of everything.
void newOptions::render() {
    menuManagerModul& manager = *menuManagerModul::instance();
    const MenuPanels& panels = menuPanels();
    const bool mainMenuShowing =
        panelValue(panels.mainMenuStatistics) > 0.0f || panelValue(panels.mainMenuVisibility) > 0.0f;
    manager.drawFadeAnimators();
    // In a level the frame fades with the page; in the menu it stays opaque, being shared between
    // screens.
    const float frameAlpha = inGame != 0 ? pageVisibility : 1.0f;
    manager.drawFrame(inGame == 0 && mainMenuShowing, frameAlpha);
    drawPanel(panels.drawBlackStripe, frameAlpha);
    drawPanel(panels.drawProfileShortStats, frameAlpha);
    drawPage();
    if (mainMenuShowing) drawPanel(panels.drawLogoPanel);
    manager.drawStaggerAnimators();
    manager.drawSlideAnimators();
    manager.drawBlackBars();
    GameState& state = *GameState::instance();
    state.drawOverlay();
    drawPlayerCursor(cursorImage, state.mainPlayerIndex);
}

void newOptions::drawPage() {
    // The distance from the resting place goes in: 0 with the panel fully in, 1 with it fully out.
    // The eased value is scaled by 2.4 and shifts the panel and every page alike.
    const float dx = easeInOut(1.0f - panelPosition, 3.0f) * 2.4f;
    if (guiCanvas* panel = canvas(u"CANVAS_Stats")) panel->setOffset(dx, 0.0f);
    // Every page is drawn each time, but just the current one gets the visibility; the others get
    // 0 and so vanish.
    const auto alphaOf = [this](int pageIndex) { return page == pageIndex ? pageVisibility : 0.0f; };
    if (guiLabel* header = label(u"LABEL_Header")) header->setAlphaAndOffset(pageVisibility, ElementGUI::kKeepOffset, 0.0f);
    drawDisplayPage(alphaOf(kPageDisplay), dx);
    drawAudioPage(alphaOf(kPageAudio), dx);
    drawControllerSetPage(alphaOf(kPageControllerSets), dx);
    drawControlsHelpPage(alphaOf(kPageControlsHelp), dx);
    drawDevicePages(alphaOf(kPagePad), alphaOf(kPageMouse), alphaOf(kPageMotion), alphaOf(kPageLightGun), dx);
    // Has to come last: the calls above set the alpha and offset of the elements that this draws.
    layout.drawAll();
}
