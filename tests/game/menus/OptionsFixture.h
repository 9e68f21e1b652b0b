#pragma once
// The options screen on the sample layout inside the real run loop on the fake clock, opened
// as a player opens it: from the real main menu through the game flow (a mouse click on
// Options, or down to it and select on a pad), or over the sample mission played as a level
// (the pause button). A test script runs on every pass of the options screen and is told how
// many passes ago the screen became ready for input (its tabs arrived, its page fully shown,
// the shared frame at rest); -1 before that. Input goes in as the game gets it: mouse moves and
// clicks of player 0, keys, and virtual pads in input slots 0 to 2 (players 1 to 3).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "LevelFakes.h"
#include "MenuScreenFixture.h"
#include "engine/files/TempFolder.h"
#include "engine/strings/WideNarrow.h"
#include "game/gui/guiButton.h"
#include "game/gui/guiCanvas.h"
#include "game/gui/guiLabel.h"
#include "game/level/Level.h"
#include "game/level/LevelRecords.h"
#include "game/level/script/ScriptEvent.h"
#include "game/menus/LevelFades.h"
#include "game/menus/MoveCalibration.h"
#include "game/menus/Options.h"
#include "game/menus/PopupModul.h"
#include "game/profiles/ProfileList.h"
#include "game/shell/ScreenResults.h"
#include "game/shell/Tweaks.h"

namespace OptionsTest {

// Pad codes of an input slot, as the controls read them.
constexpr int kPadLeft = 2;
constexpr int kPadRight = 3;
constexpr int kPadUp = 4;
constexpr int kPadDown = 5;
constexpr int kPadAccept = 6;   // logical 8
constexpr int kPadBack = 7;     // logical 7
constexpr int kPadDefault = 8;  // logical 2
constexpr int kPadSelect = 9;   // logical 6
constexpr int kPadMenu = 15;    // logical 5
constexpr int kPadQuit = 14;    // logical 5 and 26
constexpr int kPadStepDown = 16;
constexpr int kPadStepUp = 17;
constexpr int kPadShoot = 19;  // logical 0 (and 6)

class OptionsFixture : public MenusTest::MenuScreenFixture {
protected:
    void SetUp() override {
        const char* home = std::getenv("XDG_DATA_HOME");
        if (home != nullptr) oldHome_ = home;
        hadHome_ = home != nullptr;
        setenv("XDG_DATA_HOME", home_.path().c_str(), 1);
        MenuScreenFixture::SetUp();
        Tolm::loadTweaks();  // the sensitivities' scales
        options = newOptions::instance();
        loadScreen(*options);
        loadScreen(*mainMenu);
        // Program-wide values, as a program that just started has them.
        optionsFocusedRow = 0;
        optionsSelectCooldownMs = 0;
        pressDebounceMs = 350;
        frameMoving = 0;
    }
    void TearDown() override {
        MenusTest::onPass = nullptr;
        for (int code : {kPadDown, kPadSelect, kPadMenu}) padButton(0, code, false);
        InputTest::queueKey(Tolm::VKey::kEscape, false);
        InputTest::drain();
        for (Modul* screen : std::initializer_list<Modul*>{newOptions::instance(), moveCalibrationModul::instance()})
            if (screen->loaded) screen->unload();
        newOptions::instance(true);
        moveCalibrationModul::instance(true);
        MenuScreenFixture::TearDown();
        resetProfileList();
        if (hadHome_)
            setenv("XDG_DATA_HOME", oldHome_.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }

    // The game flow from the main menu: the main menu's player opens the options, the script
    // runs on the options screen's passes, and the flow ends at the main menu it returns to
    // once backDone holds there (at once without it). Answers the options screen's result;
    // "TIMEOUT" after 4000 passes.
    Tolm::WString run(const std::function<void(int sinceReady)>& script, const std::function<bool()>& backDone = {}) {
        menuManagerModul& manager = *menuManagerModul::instance();
        options->result.clear();
        start_ = MenusTest::passes;
        bool opened = false, openingBegun = false;
        const std::function<void(int)> onOptions = wrap(script);
        MenusTest::onPass = [&, onOptions](int pass) {
            Modul* const now = Modul::current();
            if (pass - start_ > 4000) {
                ADD_FAILURE() << "still in " << (now != nullptr ? now->name : std::string("nothing")) << " after 4000 passes";
                manager.state.clear();
                if (now != nullptr) now->finish(u"TIMEOUT");
                if (now != options) options->result = u"TIMEOUT";
                return;
            }
            if (now == mainMenu.get() && !opened) {
                if (beforeOpening && !openingBegun && !beforeOpening(pass)) return;
                openingBegun = true;
                openOptions(pass);
            } else if (now == mainMenu.get()) {
                if (!backDone || backDone()) {
                    manager.state.clear();
                    mainMenu->finish(u"STOP");
                }
            } else if (now == options) {
                if (!opened) releaseOpeningInput();
                opened = true;
                onOptions(pass);
                // A test's own answer: the flow would show the screen again.
                if (options->finished && options->result != kResultMainMenu) manager.state.clear();
            } else if (onOtherScreen) {
                onOtherScreen(now, pass);
            }
        };
        // The flow starts as the game starts it: the menu manager enters the menus' screens and
        // shows the main menu.
        if (!manager.loaded) manager.load();
        manager.run(nullptr, true, false);
        MenusTest::onPass = nullptr;
        return options->result;
    }

    bool ready() const {
        return menuManagerModul::instance()->staggerAnimationDone(options) && options->pageVisibility == 1.0f &&
               frameMoving == 0;
    }

    guiButton* button(const char16_t* name) const { return dynamic_cast<guiButton*>(options->layout.element(name)); }
    guiCanvas* canvas(const Tolm::WString& name) const {
        return dynamic_cast<guiCanvas*>(options->layout.element(name));
    }
    guiLabel* label(const char16_t* name) const { return dynamic_cast<guiLabel*>(options->layout.element(name)); }

    // Player 0's pointer onto the middle of the rectangle.
    static void pointAt(const Tolm::Rect& r) {
        PlayerControls::instance()->pointers[0] = {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    }
    static void pointAtButton(const guiButton* b) {
        Tolm::Rect r = b->originalStateImage(guiButton::kNormal).rect;
        r.x += b->offsetX();
        r.y += b->offsetY();
        pointAt(r);
    }
    void pointAtButton(const char16_t* name) const {
        const guiButton* b = button(name);
        ASSERT_NE(b, nullptr) << Tolm::narrow(name);
        pointAtButton(b);
    }
    // A mouse click spread over the passes from t: press at t, release at t + 4.
    void clickButtonAt(int sinceReady, int t, const char16_t* name) const {
        if (sinceReady == t) {
            pointAtButton(name);
            MenusTest::pressSelect(true);
        }
        if (sinceReady == t + 4) MenusTest::pressSelect(false);
    }
    void clickCanvasAt(int sinceReady, int t, const Tolm::WString& name) const {
        if (sinceReady == t) {
            pointAt(canvas(name)->rect());
            MenusTest::pressSelect(true);
        }
        if (sinceReady == t + 4) MenusTest::pressSelect(false);
    }

    // A pad in the input slot (player slot + 1).
    static void plugPad(int slot) {
        InputTest::queueConnect(slot, Tolm::kDevicePad);
        InputTest::drain();
        PlayerControls::instance()->poll();
    }
    static void unplug(int slot) { InputTest::queueConnect(slot, Tolm::kDeviceNone); }
    static void padButton(int slot, int code, bool down) { InputTest::queueDevice(slot, code, {down ? 1.0f : 0.0f}); }
    // Makes the pad of slot 0 (player 1) the main player's controller: focus mode.
    static void padMainPlayer() {
        plugPad(0);
        GameState& state = *GameState::instance();
        state.players[1].active = 1;
        state.setMainPlayer(1);
    }

    // The script for the options screen's passes, told the passes since the screen was ready.
    std::function<void(int)> wrap(const std::function<void(int)>& script) {
        readyAt_ = -1;
        return [this, script](int pass) {
            if (readyAt_ < 0 && ready()) readyAt_ = pass;
            script(readyAt_ < 0 ? -1 : pass - readyAt_);
        };
    }

    newOptions* options = nullptr;
    // What the main menu's player does before opening the options, on the main menu's passes
    // until it answers true.
    std::function<bool(int pass)> beforeOpening;
    // The passes of any other screen the flow runs (one the options screen opens).
    std::function<void(Modul* now, int pass)> onOtherScreen;
    int start_ = 0;

private:
    // What the main menu's player does to open the options: the mouse clicks the button, a pad
    // moves the focus down to it and selects it.
    void openOptions(int pass) {
        guiButton* target = buttonOf(mainMenu->layout, u"BTN_OPTIONS");
        if (guiFocusMode(-1) != kGuiFocusMode) {
            MenusTest::aimAt(*target);
            MenusTest::clickEveryEightPasses(pass);
            return;
        }
        if (pass % 16 == 8) {
            padButton(0, kPadDown, false);
            padButton(0, kPadSelect, false);
        }
        if (pass % 16 == 0 && menuManagerModul::instance()->staggerAnimationDone(mainMenu.get()))
            padButton(0, target->isFocused() ? kPadSelect : kPadDown, true);
    }
    static void releaseOpeningInput() {
        MenusTest::pressSelect(false);
        padButton(0, kPadDown, false);
        padButton(0, kPadSelect, false);
        InputTest::drain();
    }

    TempFolder home_;
    std::string oldHome_;
    bool hadHome_ = false;
    int readyAt_ = -1;
};

// The sample mission loaded as a level and played, wired to the menus as the game flow wires
// every level: its pause button opens the options screen above it.
class OptionsInLevelFixture : public OptionsFixture {
protected:
    void SetUp() override {
        OptionsFixture::SetUp();
        if (HasFatalFailure()) return;
        clearLevelRecords();
        level = std::make_unique<LevelTest::TestLevel>();
        level->setCombat(std::make_unique<LevelTest::MissionCombat>());
        level->setAudio(nullptr);  // the sound manager
        level->setHud(nullptr);    // the level's own HUD
        level->setMenus(&levelFades());
        level->realTick = true;
        level->realScript = true;
        for (PlayerInfo& player : GameState::instance()->players) player.damage = player.active ? 0 : -1;
        Level::Level::preloadParticles(level.get());
        level->loadFootsteps();
        level->loadHarmSounds();
        level->setLevel("data/levels/level23/", 22);
        testing::internal::CaptureStdout();
        loadScreen(*level);
        (void)testing::internal::GetCapturedStdout();
        ASSERT_FALSE(level->loadError()) << level->loadErrorMessage();
    }
    void TearDown() override {
        MenusTest::onPass = nullptr;
        if (level && level->loaded) level->unload();
        level.reset();
        clearLevelRecords();
        OptionsFixture::TearDown();
    }

    // Plays the level. On the 100th tick of the play, and again 20 ticks after each closing of the options
    // screen until it has been shown `showings` times, the main player presses the pause button
    // (Escape in pointer mode, the pad's menu button in focus mode) for four passes. The script
    // runs on the options screen's passes (`showing` counts the showings from 1), onPopup on
    // the popup's, onOtherScreen on those of any other screen above the level. 20 ticks after
    // the last closing the test ends the level with "LEVEL GOES ON".
    // Answers the level's result; "TIMEOUT" after 6000 passes.
    Tolm::WString playAndPause(const std::function<void(int sinceReady)>& script, int showings = 1) {
        showing = 0;
        start_ = MenusTest::passes;
        bool inOptions = false;
        int pauseAt = level->ticks + 100, releaseAt = -1;
        std::function<void(int)> onOptions;
        Modul* previous = nullptr;
        MenusTest::onPass = [&](int pass) {
            Modul* const now = Modul::current();
            if (pass - start_ > 6000) {
                ADD_FAILURE() << "still in " << (now != nullptr ? now->name : std::string("nothing")) << " after 6000 passes";
                if (now != nullptr) now->finish(u"TIMEOUT");
                return;
            }
            if (pass == releaseAt) pressPause(false);
            // The popup's answer was a click: select goes up once it has closed.
            if (previous == PopupModulInstance::instance() && now != previous) MenusTest::pressSelect(false);
            previous = now;
            if (now == options) {
                if (!inOptions) {
                    inOptions = true;
                    ++showing;
                    onOptions = wrap(script);
                }
                onOptions(pass);
            } else if (now == PopupModulInstance::instance()) {
                if (onPopup) onPopup(pass);
            } else if (now != level.get()) {
                if (onOtherScreen) onOtherScreen(now, pass);
            } else {
                if (inOptions) {
                    inOptions = false;
                    pauseAt = level->ticks + 20;
                }
                if (level->ticks < pauseAt || releaseAt > pass) return;
                if (showing == showings) {
                    level->finish(u"LEVEL GOES ON");
                    return;
                }
                pressPause(true);
                releaseAt = pass + 4;
                pauseAt = 1 << 30;
            }
        };
        const Tolm::WString result = level->play(false, nullptr);
        MenusTest::onPass = nullptr;
        pressPause(false);
        InputTest::drain();
        return result;
    }

    // Clicks the popup's button once it shows.
    static void answerPopup(int pass, const char16_t* popupButton) {
        auto* answer = dynamic_cast<guiButton*>(PopupModulInstance::instance()->layout.element(popupButton));
        if (answer == nullptr || !answer->isShown()) return;
        MenusTest::aimAt(*answer);
        MenusTest::clickEveryEightPasses(pass);
    }

    std::unique_ptr<LevelTest::TestLevel> level;
    int showing = 0;
    std::function<void(int pass)> onPopup;

private:
    static void pressPause(bool down) {
        if (guiFocusMode(-1) == kGuiFocusMode)
            padButton(0, kPadMenu, down);
        else
            InputTest::queueKey(Tolm::VKey::kEscape, down);
    }
    static void clearLevelRecords() {
        Level::scriptEvents().clear();
        Level::bonusDefs().clear();
        Level::particleDurations().clear();
        Level::harmSets().clear();
        Level::footstepSets().clear();
        Level::particleDefinitions().clear();
    }
};

}  // namespace OptionsTest
