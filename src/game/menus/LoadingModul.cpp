/*
 * Shows logos, hints and control help while a list of screens loads, then ends with a result for
 * the caller. show() stores the mode and the list, readies fonts and the screen's own needs, asks
 * the listed screens to load and enters run(). start() resets the state left by an earlier run,
 * and each update is one tick of work(): phase 0 plays the logos, phase 1 polls the load and
 * decides how to end. Logo, page and blink timers count ticks, while the hint cycle and the
 * waiting report follow the clock.
 */
#include "game/menus/LoadingModul.h"

#include <cmath>
#include <cstdio>

#include "app/Program.h"
#include "audio/manager/SoundCategory.h"
#include "audio/manager/SoundManager.h"
#include "audio/manager/SoundRequest.h"
#include "bgloading/ZQ_BGLoader_tolm.h"
#include "draw2d/Image.h"
#include "engine/core/Log.h"
#include "engine/math/Random.h"
#include "engine/strings/WideNarrow.h"
#include "game/gui/ElementGUI.h"
#include "game/gui/guiLabel.h"
#include "game/level/Level.h"
#include "game/menus/Fade.h"
#include "game/menus/profile/SignInModul.h"
#include "game/shell/Campaigns.h"
#include "game/shell/Fonts.h"
#include "game/shell/GuiState.h"
#include "game/shell/Localisation.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/ScreenResults.h"
#include "game/shell/ShellClock.h"
#include "game/state/GameState.h"
#include "game/state/NoWiiMoteModul.h"
#include "startup/EngineStatics.h"

// Set once the hint for the current cycle is chosen, cleared while it stands at full alpha.
// Starting set keeps the random first hint from being skipped at once.
uint8_t hintShown = 1;

namespace {

// What one tick adds to or takes from the timers, whatever time really passed.
constexpr int kTickMs = 10;
constexpr int kFadeMs = 350;
constexpr int kScreenFadeMs = 500;
constexpr int kLogoHoldMs = 2000;
constexpr int kPageMs = 5000;
constexpr int kBlinkMs = 750;
constexpr int kHintPeriodMs = 5000;
constexpr int kFrameSleepMs = 45;
constexpr int64_t kReportMs = 5000;

int64_t clockMs() { return Tolm::shellClock() / 1000; }

// Only the control labels may have a null key, which gives an empty text; the HUD loop passes its
// keys on unchecked.
struct LabelText {
    const char16_t* label;
    const char16_t* key;
    int hAlign;
};

// setUpInGame() walks this table twice, for the texts and for showList, so a new row is both
// filled and shown.
const LabelText kHudLabels[] = {
    {u"LABEL_AlternativeFireAmmo", u"Help Alternative Fire Ammo", -1},
    {u"LABEL_HudHelp", u"Help HUD Help", 1},
    {u"LABEL_AmmoInTotal", u"Help Ammo In Total", 1},
    {u"LABEL_AmmoInClip", u"Help Ammo In Clip", 1},
    {u"LABEL_CollectedBonuses", u"Help Collected Bonuses", 0},
    {u"LABEL_EnergyBar", u"Help Energy Bar", 1},
    {u"LABEL_Score", u"Help Score", 0},
    {u"LABEL_CurrentWeapon", u"Help Current Weapon", 0},
    {u"LABEL_CoverInfo", u"Help Cover Info", -1},
    {u"LABEL_HeatBar", u"Help HeatBar Info", 0},
    {u"LABEL_MultiInfo", u"Help Multistage", -1},
};

// These rows only give the texts. showPage() works from the page lists below, so a label has to be
// named there too to come up with its page.
const LabelText kControlLabels[] = {
    {u"LABEL_PadxAiming", u"CtrlAim", -1},
    {u"LABEL_PadxCoverL", u"CtrlCoverL", 1},
    {u"LABEL_PadxCoverC", u"CtrlCoverC", 1},
    {u"LABEL_PadxCoverR", u"CtrlCoverR", 1},
    {u"LABEL_PadxFire", u"CtrlFire", 1},
    {u"LABEL_PadxReload", u"CtrlReload", 1},
    {u"LABEL_PadxAltFire", u"CtrlAltFire", 1},
    {u"LABEL_PadxAltReload", u"CtrlAltReload", 1},
    {u"LABEL_PadxGrenade", u"CtrlGrenade", -1},
    {u"LABEL_PadxMenu", u"CtrlMenu", -1},
    {u"LABEL_LightgunMenu", u"CtrlMenu", 1},
    {u"LABEL_LightgunCover", u"CtrlCover", 1},
    {u"LABEL_LightgunReload", u"CtrlReload", 1},
    {u"LABEL_LightgunAltReload", u"CtrlAltReload", 1},
    {u"LABEL_LightgunCalibrate", u"CtrlCalibrate", 1},
    {u"LABEL_LightgunGranade", u"CtrlGrenade", 1},
    {u"LABEL_LightgunFire", u"CtrlFire", 1},
    // The mouse legend's labels all stand right of their row's key or button, left-aligned
    // alike, one row to each: the grenade's G and its wheel button have a row each.
    {u"LABEL_MyszkaCoverL", u"CtrlCoverL", 1},
    {u"LABEL_MyszkaCoverC", u"CtrlCoverC", 1},
    {u"LABEL_MyszkaCoverR", u"CtrlCoverR", 1},
    {u"LABEL_MyszkaMenu", u"CtrlMenu", 1},
    {u"LABEL_MyszkaGrenade", u"CtrlGrenade", 1},
    {u"LABEL_MyszkaReload", u"CtrlReload", 1},
    {u"LABEL_MyszkaFire", u"CtrlFire", 1},
    {u"LABEL_MyszkaAiming", u"CtrlAim", 1},
    {u"LABEL_MyszkaAlternativeFire", u"CtrlAltGrenade", 1},
};

const std::vector<Tolm::WString> kMousePage = {
    u"CANVAS_Myszka",       u"LABEL_MyszkaCoverL", u"LABEL_MyszkaCoverC", u"LABEL_MyszkaCoverR",
    u"LABEL_MyszkaMenu",    u"LABEL_MyszkaGrenade", u"LABEL_MyszkaReload", u"LABEL_MyszkaFire",
    u"LABEL_MyszkaAiming",  u"LABEL_MyszkaAlternativeFire"};
const std::vector<Tolm::WString> kPadPage = {
    u"CANVAS_Padx",        u"LABEL_PadxCoverL", u"LABEL_PadxCoverC",    u"LABEL_PadxCoverR",
    u"LABEL_PadxMenu",     u"LABEL_PadxGrenade", u"LABEL_PadxReload",   u"LABEL_PadxFire",
    u"LABEL_PadxAltReload", u"LABEL_PadxAltFire", u"LABEL_PadxAiming"};

const Tolm::WString& text(Tolm::WStringView key) { return Tolm::localisation.text(key); }

// Lets the worker take what is queued, then pauses it again as the game keeps it.
void wakeLoader() {
    ZQ_BGLoader_tolm& loader = Tolm::backgroundLoader();
    loader.setPaused(false);
    loader.setPaused(true);
}

// The keys "<prefix>1", "<prefix>2", ... while they have texts (a text reading "NULL" ends the
// list as a missing one does).
void addHints(std::vector<Tolm::WString>& hints, const Tolm::WString& prefix) {
    // The first gap ends the list: with keys 1, 2 and 4 only the first two hints are taken.
    for (int i = 1;; ++i) {
        const Tolm::WString* found =
            Tolm::localisation.find(prefix + Tolm::widen(std::to_string(i)), Tolm::Probe::HintList);
        if (found == nullptr || *found == u"NULL") return;
        hints.push_back(*found);
    }
}

}  // namespace

LoadingModul::TimeFinisher::TimeFinisher() : createdMs(clockMs()) {}
bool LoadingModul::TimeFinisher::finished() { return clockMs() - createdMs > 2000; }

LoadingModul::LoadingModul() { name = "LoadingModul"; }

Tolm::WString LoadingModul::show(const std::string& loadMode, const std::vector<Modul*>& screens) {
    mode = loadMode;
    screensToLoad = screens;
    // Set before loadFonts(), on for STARTING and AFTERGAME and off for any other mode.
    Tolm::menuFonts = mode == kLoadModeStarting || mode == kLoadModeAfterGame;
    Tolm::loadFonts(uiScale());
    // This screen has to be loaded before it can draw the wait for the others, so its own group is
    // waited for here, while the listed screens are only asked to load and are polled by
    // allLoaded() during run().
    loadOwnScreens();
    for (Modul* screen : screensToLoad) screen->load();
    return run(nullptr, false, false);
}

void LoadingModul::loadOwnScreens() {
    Modul* const own[] = {Fade::instance(), SignInModul::instance(), NoWiiMoteModul::instance(), this};
    for (Modul* screen : own) loadAndWait(*screen);
}

// Does nothing for a loaded screen, so repeated calls are cheap. The wake comes after load(), when
// the screen's requests are there for the worker to take.
void LoadingModul::loadAndWait(Modul& screen) {
    if (screen.isLoaded()) return;
    screen.load();
    wakeLoader();
    screen.presentUntilLoaded();
}

void LoadingModul::loadResources() {
    SoundRequest request;
    request.name = "ost/menu.ogg";
    request.category = kSoundMusic;
    request.loadFlags = SoundRequest::kStreamed;
    menuMusic = SoundManager::instance()->getSound(request);
    layout.load("data/menu/loadingScreen/");
    // Cleared first, so a layout without the marker leaves null, which render() checks, and not
    // the pointer of an earlier load. The path comes from the layout, which must be loaded by
    // then.
    markerImage = nullptr;
    const std::string markerPath = layout.layerImagePath(u"HELPER_marker");
    if (!markerPath.empty()) markerImage = loadImage(markerPath, false);
    layout.loadAll(this);
}

void LoadingModul::start() {
    wakeLoader();
    controlPageIndex = 0;
    controlPageTimerMs = 0;
    blinkCounter = 0;
    logoPending = 1;
    logoIndex = 0;
    firstFrame = 1;
    startMusic = 1;
    controlPages.clear();
    showList.clear();
    hints.clear();
    hintIndex = 0;
    if (mode == kLoadModeStarting) {
        phase = 0;
        logoHoldMs = kLogoHoldMs;
    } else {
        // Only listed here; workLoading() shows the whole list once the background comes up.
        if (mode == kLoadModeInGame) showList.push_back(u"LABEL_hint");
        phase = 1;
        logoHoldMs = 0;
    }
    markerPulse = 0.0f;
    markerShown = 0;
    layout.resetAll();
    setLabel(u"LABEL_Wait", text(u"Loading! Please Wait"), -1, 1);
    // Filled in every mode, since workLoading() reads logos.back() even when no logo was played.
    logos = {u"CANVAS_Logo1", u"CANVAS_Logo2"};
    nextReportMs = clockMs() + kReportMs;
    // Must follow the clearing of the lists and the layout's reset, as it fills both again.
    if (mode == kLoadModeInGame) setUpInGame();
}

// Gathers the general hints and those of the current level (index 0 reads "HINT MISSION_1_1"
// onwards), fills the labels and lists one control page per active player with a mouse or pad.
void LoadingModul::setUpInGame() {
    addHints(hints, u"HINT ");
    addHints(hints, u"HINT MISSION_" + Tolm::widen(std::to_string(Tolm::currentLevelIndex + 1)) + u"_");
    // The cast to unsigned keeps the remainder in range for a negative number too, and the empty
    // check avoids a division by zero. With 12 hints, a draw of 30 starts at hint 6.
    hintIndex = hints.empty() ? 0u : static_cast<unsigned>(Tolm::randomInt()) % static_cast<unsigned>(hints.size());
    hintAlpha = 0.0f;
    for (const LabelText& entry : kHudLabels) setLabel(entry.label, text(entry.key), entry.hAlign, 1);
    showList.push_back(u"CANVAS_HudHelp");
    for (const LabelText& entry : kHudLabels) showList.push_back(entry.label);
    if (auto* hint = dynamic_cast<guiLabel*>(element(u"LABEL_hint"))) {
        hint->setText(hints.empty() ? Tolm::WString() : hints[hintIndex], 1, 0, true);
        hint->setAlphaAndOffset(0.0f, ElementGUI::kKeepOffset, 0.0f);
    }
    for (const LabelText& entry : kControlLabels)
        setLabel(entry.label, entry.key != nullptr ? text(entry.key) : Tolm::WString(), entry.hAlign, 1);
    const GameState& game = *GameState::instance();
    const PlayerControls& controls = *PlayerControls::instance();
    for (int p = 0; p < GameState::kPlayers; ++p) {
        if (game.players[p].active == 0) continue;
        const int device = controls.deviceType(p);
        if (device == kControlsMouse) controlPages.push_back(kMousePage);
        if (device == kControlsPad) controlPages.push_back(kPadPage);
    }
}

void LoadingModul::frameUpdate() {
    if (firstFrame != 0) {
        // Cleared before the fade, so a frame of this screen run during it cannot start a second
        // one.
        firstFrame = 0;
        Fade::instance()->fadeIn(this, false, kScreenFadeMs);
    }
    Tolm::shellSleep(kFrameSleepMs);
}

void LoadingModul::work() {
    if (phase == 0) workLogos();
    else if (phase == 1) workLoading();
}

// Each logo goes through show, hold and hide. logoPending set means it is still to be shown; a
// hidden logo with the flag clear is done and gives way to the next. The hold is 2000 / 10 = 200
// ticks. A missing logo counts as shown and hidden at once, so it uses up its hold and then passes
// instead of stopping the screen.
void LoadingModul::workLogos() {
    if (startMusic != 0) {
        startMusic = 0;
        SoundManager::instance()->fadeToTrack(menuMusic, 1000, 1.0f, true, 0);
    }
    const Tolm::WString& logo = logos[static_cast<size_t>(logoIndex)];
    if (shown(logo)) {
        logoHoldMs -= kTickMs;
        if (logoHoldMs <= 0) {
            logoPending = 0;
            if (ElementGUI* e = element(logo)) e->hide(kFadeMs);
        }
    }
    if (hidden(logo)) {
        if (logoPending != 0) {
            if (ElementGUI* e = element(logo)) e->show(kFadeMs);
        } else {
            ++logoIndex;
            logoHoldMs = kLogoHoldMs;
            logoPending = 1;
            // From here logoIndex is past the end, and work() no longer calls this method to read
            // it.
            if (logoIndex >= static_cast<int>(logos.size())) phase = 1;
        }
    }
    layout.updateAll();
}

bool LoadingModul::levelFailed() const {
    for (Modul* screen : screensToLoad)
        if (const auto* level = dynamic_cast<const Level::Level*>(screen); level != nullptr && level->loadError())
            return true;
    return false;
}

// With no screens listed, only the loader's queue is waited for.
bool LoadingModul::allLoaded() {
    bool loaded = true;
    for (Modul* screen : screensToLoad)
        if (!screen->isLoaded()) loaded = false;
    return loaded && Tolm::backgroundLoader().isIdle();
}

void LoadingModul::reportWaiting() {
    const int64_t now = clockMs();
    if (now < nextReportMs) return;
    nextReportMs = now + kReportMs;
    std::string waiting;
    // The list stays empty when each screen is loaded but the loader is still busy; the log then
    // says "(no screen)".
    for (Modul* screen : screensToLoad)
        if (!screen->isLoaded()) waiting += (waiting.empty() ? "" : ", ") + screen->name;
    Tolm::logWarning(Tolm::engineLog, "loading screen still waiting for: %s; loader queue %zu\n",
                     waiting.empty() ? "(no screen)" : waiting.c_str(), Tolm::backgroundLoader().queueLength());
}

// The first tick with the last logo and the background both hidden brings the screen up. Later
// ticks turn the control pages and, once all is loaded, test the endings in order: failed level,
// changed main player, then the normal end, which in a level waits for select.
void LoadingModul::workLoading() {
    GameState& game = *GameState::instance();
    PlayerControls& controls = *PlayerControls::instance();
    buttonHeld = 0;
    for (int button : {kButtonFire, kButtonAltFire, kButtonThrow, kButtonSelect})
        if (controls.isDown(kGuiMainPlayer, button)) buttonHeld = 1;
    const Tolm::WString background =
        mode == kLoadModeInGame ? u"CANVAS_BackgroundINGAME" : u"CANVAS_BackgroundSTARTING";
    const bool loaded = allLoaded();
    if (!loaded) reportWaiting();

    if (hidden(logos.back()) && hidden(background)) {
        // Already loaded before anything was shown: the menu modes end without bringing the
        // background up. A level goes on, as its player still has to press select.
        if (loaded && mode != kLoadModeInGame) {
            finish(kResultLoadSuccessful);
            return;
        }
        markerShown = 1;
        for (const Tolm::WString& shownNow : {background, Tolm::WString(u"LABEL_Wait")})
            if (ElementGUI* e = element(shownNow)) e->show(0);
        for (const Tolm::WString& listed : showList)
            if (ElementGUI* e = element(listed)) e->show(0);
        if (!controlPages.empty()) showPage(0, 0);
        std::printf("controlsinfo.size() = %d\n", static_cast<int>(controlPages.size()));
        Fade::instance()->fadeIn(this, false, kScreenFadeMs);
    }

    if (shown(background)) {
        game.updatePlayers(this);
        // A full pulse takes 2π / 0.025, about 251 ticks or 2.5 s of tick time.
        markerPulse += 0.025f;
        if (controlPages.size() >= 2) {
            controlPageTimerMs += kTickMs;
            if (controlPageTimerMs >= kPageMs) {
                // The old page is hidden before the new one is shown: two pad players have the
                // same page twice, and its elements must get the show call last.
                hidePage(controlPageIndex, kFadeMs);
                controlPageTimerMs = 0;
                controlPageIndex = (controlPageIndex + 1) % static_cast<unsigned>(controlPages.size());
                showPage(controlPageIndex, kFadeMs);
            }
        }
        if (loaded) {
            if (mode == kLoadModeInGame && levelFailed()) {
                // The mission cannot be played: the player is told over this screen, which then
                // ends without offering to go on. A box not loaded could not be answered.
                PopupModul& box = *PopupModulInstance::instance();
                loadAndWait(box);
                box.showOneButton(text(u"LEVEL_LOAD_FAILED"), text(u"Ok"), this, true, false, false, true);
                Fade::instance()->fadeOut(this, false, kScreenFadeMs);
                // The answer is the same as after a good load, so the result alone does not tell
                // the caller that the level failed.
                finish(kResultLoadSuccessful);
                return;
            }
            if (mode == kLoadModeInGame && game.mainPlayerChanged != 0) {
                std::printf("Main player changed\n");
                // Made just before the box, because its 2000 ms run from construction.
                TimeFinisher finisher;
                // Lowered only while the box is up and raised again after it, so code that reads
                // the flag once this screen has ended still finds the change.
                game.mainPlayerChanged = 0;
                PopupModulInstance::instance()->showUntil(text(u"X360_MainPlayerChanged"), &finisher, this, false,
                                                          false, false, false);
                game.mainPlayerChanged = 1;
                Fade::instance()->fadeOut(this, false, kScreenFadeMs);
                finish(kResultMainPlayerChanged);
                return;
            }
            if (mode == kLoadModeAfterGame || mode == kLoadModeStarting) {
                Fade::instance()->fadeOut(this, false, kScreenFadeMs);
                finish(kResultLoadSuccessful);
                return;
            }
            if (mode == kLoadModeInGame) {
                // Only the phase counts: kept within one period, the count never passes the int range.
                blinkCounter = blinkCounter % (2 * kBlinkMs) + kTickMs;
                // Counts 10 to 740 show the prompt, 750 to 1490 blank it, and 1500 shows it again
                // before the count wraps to 10.
                const bool off = (blinkCounter / kBlinkMs) % 2 == 1;
                setLabel(u"LABEL_Wait", off ? Tolm::WString() : text(u"PC_PressContinue"), -1, 1);
                // Asks whether the button is down, not newly pressed, so one already held when the
                // load completes goes on at once.
                if (controls.isDown(kGuiMainPlayer, kButtonSelect)) {
                    Fade::instance()->fadeOut(this, false, kScreenFadeMs);
                    finish(kResultLoadSuccessful);
                    return;
                }
            }
        }
    }
    if (mode == kLoadModeInGame) runHintCycle();
    layout.updateAll();
}

// Places the hint by the clock within a 5000 ms cycle: fading in below 500, full up to 4500, then
// fading out. Steps of 0.02 need 50 ticks, the 500 ms of each fade. As the clock is shared, a
// screen can start in mid-cycle.
void LoadingModul::runHintCycle() {
    const int64_t t = clockMs() % kHintPeriodMs;
    auto* hint = dynamic_cast<guiLabel*>(element(u"LABEL_hint"));
    if (t < 500) {
        // Lets the hint advance on the first tick of the fade-in only; the full stretch clears the
        // flag for the next cycle.
        if (hintShown == 0) {
            if (!hints.empty()) {
                hintIndex = (hintIndex + 1) % static_cast<unsigned>(hints.size());
                if (hint != nullptr) hint->setText(hints[hintIndex], 1, 0, true);
            }
            hintShown = 1;
        }
        hintAlpha = std::fmin(hintAlpha + 0.02f, 1.0f);
    } else if (t < 4500) {
        hintShown = 0;
        hintAlpha = 1.0f;
    } else {
        hintAlpha = std::fmax(hintAlpha - 0.02f, 0.0f);
    }
    if (hint != nullptr) hint->setAlphaAndOffset(hintAlpha, ElementGUI::kKeepOffset, 0.0f);
}

void LoadingModul::render() {
    layout.drawAll();
    if (markerShown != 0 && markerImage != nullptr && layout.hasHelper(u"HELPER_marker")) {
        const Tolm::Rect r = layout.helperRect(u"HELPER_marker");
        // The scale swings between 0.7 and 0.9, and the drawing offset keeps the marker centred:
        // at 0.8 a width of 100 is drawn 80 wide, 10 in from the left.
        const float s = std::sin(markerPulse) * 0.1f + 0.8f;
        const float green = 1.0f;
        // A held button takes out red and blue, which tints the marker green.
        const float other = buttonHeld != 0 ? 0.0f : 1.0f;
        markerImage->drawRect(r.x + r.width * (1.0f - s) / 2.0f, r.y + r.height * (1.0f - s) / 2.0f, r.width * s,
                              r.height * s, other, green, other, 1.0f, 0.0f, nullptr, 1);
    }
    GameState::instance()->pressStartBubble.draw();
}

// A missing element answers true here and in hidden(), so no phase waits for something the layout
// lacks.
bool LoadingModul::shown(const Tolm::WString& elementName) const {
    ElementGUI* e = element(elementName);
    return e == nullptr || e->isShown();
}

bool LoadingModul::hidden(const Tolm::WString& elementName) const {
    ElementGUI* e = element(elementName);
    return e == nullptr || e->isHidden();
}

// Skips a name that is missing or belongs to an element of another type.
void LoadingModul::setLabel(const Tolm::WString& labelName, const Tolm::WString& value, int hAlign, int vAlign) {
    if (auto* label = dynamic_cast<guiLabel*>(element(labelName))) label->setText(value, hAlign, vAlign, true);
}

// The page must be below controlPages.size(); the callers check that the list has pages first.
void LoadingModul::showPage(unsigned page, int ms) {
    for (const Tolm::WString& listed : controlPages[page])
        if (ElementGUI* e = element(listed)) e->show(ms);
}

void LoadingModul::hidePage(unsigned page, int ms) {
    for (const Tolm::WString& listed : controlPages[page])
        if (ElementGUI* e = element(listed)) e->hide(ms);
}
