#pragma once
// The options screen on the sample layout inside the real run loop on the fake clock. A test
// script runs on every pass and is told how many passes ago the screen became ready for
// input (its tabs arrived, its page fully shown, the shared frame at rest); -1 before that.
// Input goes in as the game gets it: mouse moves and clicks of player 0, and virtual pads in
// input slots 0 to 2 (players 1 to 3).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "MenusFixture.h"
#include "engine/files/TempFolder.h"
#include "engine/strings/WideNarrow.h"
#include "game/gui/guiButton.h"
#include "game/gui/guiCanvas.h"
#include "game/gui/guiLabel.h"
#include "game/menus/LevelFades.h"
#include "game/menus/MenuPanels.h"
#include "game/menus/MenuScreens.h"
#include "game/menus/MoveCalibration.h"
#include "game/menus/Options.h"
#include "game/profiles/ProfileList.h"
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

class OptionsFixture : public MenusTest::MenusFixture {
protected:
    void SetUp() override {
        const char* home = std::getenv("XDG_DATA_HOME");
        if (home != nullptr) oldHome_ = home;
        hadHome_ = home != nullptr;
        setenv("XDG_DATA_HOME", home_.path().c_str(), 1);
        MenusFixture::SetUp();
        Tolm::loadTweaks();  // the sensitivities' scales
        saved_ = menuScreens();
        savedPanels_ = menuPanels();
        options = newOptions::instance();
        options->load();
        Tolm::backgroundLoader().setPaused(false);
        ASSERT_TRUE(Tolm::Test::eventually([&] { return options->isLoaded(); }));
        optionsFocusedRow = 0;
        optionsSelectCooldownMs = 0;
        pressDebounceMs = 350;
    }
    void TearDown() override {
        menuScreens() = saved_;
        menuPanels() = savedPanels_;
        for (Modul* screen : std::initializer_list<Modul*>{newOptions::instance(), moveCalibrationModul::instance()})
            if (screen->loaded) screen->unload();
        newOptions::instance(true);
        moveCalibrationModul::instance(true);
        MenusFixture::TearDown();
        resetProfileList();
        if (hadHome_)
            setenv("XDG_DATA_HOME", oldHome_.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }

    // Runs the screen with the script until it finishes (or 3000 passes, answered "TIMEOUT").
    Tolm::WString run(const std::function<void(int sinceReady)>& script, bool inGame = false) {
        install(script);
        MenusTest::Counting parent;
        return options->show(&parent, true, false, inGame);
    }
    // The same as the level's pause menu, through what the game flow gives every level.
    Tolm::WString viaLevel(Modul* level) {
        install(readyScript_);
        return levelFades().showOptions(level);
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
    void pointAtButton(const char16_t* name) const {
        const guiButton* b = button(name);
        ASSERT_NE(b, nullptr) << Tolm::narrow(name);
        Tolm::Rect r = b->originalStateImage(guiButton::kNormal).rect;
        r.x += b->offsetX();
        r.y += b->offsetY();
        pointAt(r);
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

    newOptions* options = nullptr;
    std::function<void(int)> readyScript_;

    // The script runs on every pass of the screen's own loop.
    void install(const std::function<void(int)>& script) {
        readyAt_ = -1;
        start_ = MenusTest::passes;
        MenusTest::onPass = [this, script](int pass) {
            if (readyAt_ < 0 && ready()) readyAt_ = pass;
            if (pass - start_ > 3000) {
                options->finish(u"TIMEOUT");
                return;
            }
            if (Modul::current() == options) script(readyAt_ < 0 ? -1 : pass - readyAt_);
        };
    }

private:

    TempFolder home_;
    std::string oldHome_;
    bool hadHome_ = false;
    MenuScreens saved_;
    MenuPanels savedPanels_;
    int readyAt_ = -1;
    int start_ = 0;
};

}  // namespace OptionsTest
