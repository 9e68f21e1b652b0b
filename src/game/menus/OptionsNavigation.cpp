// The options screen worked with a pad: a vertical tab row, right into a page, up and down
// over its rows, left back out; the slider steps on the two step buttons, the mutes on select.
#include <algorithm>

#include "audio/manager/SoundCategory.h"
#include "audio/manager/SoundManager.h"
#include "game/gui/guiButton.h"
#include "game/menus/MenuManager.h"
#include "game/menus/MoveCalibration.h"
#include "game/menus/Options.h"
#include "game/shell/GuiState.h"
#include "game/shell/PlayerControls.h"

namespace {

// Turns the held buttons of the GUI's main player into tab, row and value changes, one tick at a
// time. updateFocusNavigation clears the checks and focus of the last tick, moves either
// focusedTab or the shared optionsFocusedRow, and passes on to the navigate method of the focused
// tab, which sets the focus anew. insidePage holds, per tab, whether up and down move over rows or
// over tabs. Changed values go into working, and volumes and sensitivities also to SoundManager or
// PlayerControls. Time is counted in calls of 10 ms, so the method must run once per tick.
constexpr int kTickMs = 10;
constexpr int kRepeatDelayMs = 300;
constexpr int kRepeatPeriodMs = 100;
constexpr int kSelectCooldownMs = 100;

// The buttons of a page's rows, by target page; empty where rows take no button.
const std::vector<const char16_t*>& rowButtons(int targetPage) {
    // Static, because the function returns a reference that has to outlive the call.
    static const std::vector<const char16_t*> none;
    // Indexed by the kPage constants, so entry 6 has to stay as a placeholder for 7 and 8 to find
    // their buttons. The order within a page is the order of the row numbers: on the audio page 0
    // is master, 1 voice and 2 music, which navigateAudio and stepAudioRow rely on too.
    static const std::vector<const char16_t*> rows[9] = {
        {u"BTN_AVATAR", u"BTN_SUBTITLES"},
        {u"BTN_MASTER", u"BTN_VOICE", u"BTN_MUSIC"},
        {u"BTN_CTRLSET1", u"BTN_CTRLSET2", u"BTN_CTRLSET3", u"BTN_CTRLSET4"},
        {u"BTN_ControlsHelp"},
        {u"BTN_INVERTAXIS", u"BTN_VIBRATION", u"BTN_SENSIVITY"},
        {u"BTN_PCSENSIVITY"},
        {},
        {u"BTN_MOVEVIBRATION", u"BTN_MOVECROSSHAIR", u"BTN_MOVECALIBRATE"},
        {u"BTN_LIGHTGUNCROSSHAIR", u"BTN_LIGHTGUNCALIBRATE"},
    };
    return targetPage >= 0 && targetPage < 9 ? rows[targetPage] : none;
}

// The highest row of a target page; -1 where rows do not move.
int rowLimit(int targetPage) {
    // Where a page moves over rows, its limit is the last index in rowButtons: the four controller
    // sets give 3, the two display rows give 1. A button added there needs its limit raised here,
    // or the focus never reaches it.
    switch (targetPage) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 3;
    case 4: return 2;
    case 6: return 2;
    case 7: return 2;
    case 8: return 1;
    default: return -1;
    }
}

// Reads the held state, so a button kept down counts again on each tick; callers add their own
// repeat timing or latch.
bool down(int logicalButton) { return PlayerControls::instance()->isDown(kGuiMainPlayer, logicalButton); }

bool freshSelect() {
    return PlayerControls::instance()->pressedNow(kGuiMainPlayer, kButtonSelect);
}

// One press of a step button gives one step: the latch holds until the button is released.
int latchedStep(uint8_t& decreaseLatch, uint8_t& increaseLatch) {
    // Held for twenty ticks, the step up button gives 1 on the first and 0 on the other nineteen.
    // Both buttons pressed on the same tick cancel out to 0. The audio, pad and mouse pages share
    // the one pair of latches.
    int step = 0;
    if (down(kButtonStepDown)) {
        if (decreaseLatch == 0) step -= 1;
        decreaseLatch = 1;
    } else {
        decreaseLatch = 0;
    }
    if (down(kButtonStepUp)) {
        if (increaseLatch == 0) step += 1;
        increaseLatch = 1;
    } else {
        increaseLatch = 0;
    }
    return step;
}

// Levels stay within 0 to 10, the range of the ten bar segments: a step up from 10 leaves 10, a
// step down from 0 leaves 0.
void stepWithin(int32_t& value, int step) { value = std::clamp(value + step, 0, 10); }

}  // namespace

void newOptions::updateFocusNavigation() {
    // After a select the gate stays shut until the cooldown has run down: 100 ms at 10 ms a call
    // opens it on the tenth call. This stands ahead of the focus mode test, so the time also runs
    // while the mouse is in use.
    if (selectGate == 0) {
        optionsSelectCooldownMs -= kTickMs;
        if (optionsSelectCooldownMs <= 0) {
            optionsSelectCooldownMs = 0;
            selectGate = 1;
        }
    }

    menuManagerModul& manager = *menuManagerModul::instance();
    std::vector<SlideAnimator>& slides = manager.slideAnimators[this];
    // Switches the hint button and its slide record together, so that the two do not disagree
    // about whether the hint is enabled.
    const auto setHint = [this, &slides](const char16_t* hintName, bool on) {
        guiButton* hint = button(hintName);
        if (hint == nullptr) return;
        if (on)
            hint->enable();
        else
            hint->disable();
        for (SlideAnimator& record : slides)
            if (record.button == hint) record.setEnabled(on);
    };
    // Both hints start each tick disabled; outside focus mode the return below leaves them that
    // way.
    setHint(u"BTN_HINT1", false);
    setHint(u"BTN_HINT2", false);

    // The calibration buttons are answered before the focus mode test, so a click with the mouse
    // opens the calibration as well.
    if (clicked(u"BTN_MOVECALIBRATE"))
        moveCalibrationModul::instance()->show(editedPlayer, this, false, false, moveCalibrationModul::kModeMotion);
    if (clicked(u"BTN_LIGHTGUNCALIBRATE"))
        moveCalibrationModul::instance()->show(editedPlayer, this, false, false, moveCalibrationModul::kModeLightGun);

    if (guiFocusMode(-1) != kGuiFocusMode) return;
    // This reads the focus left from before this call. It has to come ahead of the loop that
    // clears the rows, after which none of these sliders would count as focused.
    for (const char16_t* sliderName :
         {u"BTN_PCSENSIVITY", u"BTN_SENSIVITY", u"BTN_MASTER", u"BTN_MUSIC", u"BTN_VOICE"}) {
        const guiButton* slider = button(sliderName);
        if (slider != nullptr && slider->focused) setHint(u"BTN_HINT1", true);
    }
    setHint(u"BTN_HINT2", true);

    for (const char16_t* tabName : {u"BTN_DISPLAY", u"BTN_AUDIO", u"BTN_CONTROLS", u"BTN_CONTROLSHELP"})
        if (guiButton* tab = button(tabName)) tab->setChecked(false);
    for (const char16_t* rowName : {u"BTN_AVATAR", u"BTN_SUBTITLES", u"BTN_LANGUAGE"}) {
        if (guiButton* row = button(rowName)) {
            row->setChecked(false);
            row->setFocused(false);
        }
    }
    for (const char16_t* rowName :
         {u"BTN_MASTER", u"BTN_VOICE", u"BTN_MUSIC", u"BTN_CTRLSET1", u"BTN_CTRLSET2", u"BTN_CTRLSET3", u"BTN_CTRLSET4",
          u"BTN_INVERTAXIS", u"BTN_VIBRATION", u"BTN_SENSIVITY", u"BTN_MOVECROSSHAIR", u"BTN_MOVECALIBRATE",
          u"BTN_MOVEVIBRATION", u"BTN_PCSENSIVITY", u"BTN_LIGHTGUNCROSSHAIR", u"BTN_LIGHTGUNCALIBRATE",
          u"BTN_ControlsHelp"})
        if (guiButton* row = button(rowName)) row->setFocused(false);

    const bool left = down(kButtonLeft), right = down(kButtonRight);
    const bool anyDirection = left || right || down(kButtonUp) || down(kButtonDown);
    if (anyDirection) {
        // A first press moves at once, as navigationReady is set again whenever all directions are
        // up. Held on, it moves again at 300 ms, then at 400, 500 and so on, because only those
        // times leave no remainder.
        holdTimeMs += kTickMs;
        if (holdTimeMs >= kRepeatDelayMs && (holdTimeMs - kRepeatDelayMs) % kRepeatPeriodMs == 0) navigationReady = 1;
    }
    // Taken before the navigate methods run, so on the tick that enters or leaves a page, up and
    // down still follow the old state.
    const bool inside = insidePage[focusedTab] != 0;
    const int limit = rowLimit(targetPage);
    // Down is tested first and uses up navigationReady, so with both held, up does nothing on that
    // tick.
    if (navigationReady != 0 && down(kButtonDown)) {
        navigationReady = 0;
        if (inside) {
            if (limit >= 0) optionsFocusedRow = static_cast<int16_t>(std::min<int>(optionsFocusedRow + 1, limit));
        } else if (focusedTab < 3) {
            ++focusedTab;
            tabMoved = 1;
        }
    }
    if (navigationReady != 0 && down(kButtonUp)) {
        navigationReady = 0;
        if (inside) {
            if (limit >= 0) optionsFocusedRow = static_cast<int16_t>(std::max(optionsFocusedRow - 1, 0));
        } else if (focusedTab > 0) {
            --focusedTab;
            tabMoved = 1;
        }
    }
    if (!anyDirection) {
        navigationReady = 1;
        holdTimeMs = 0;
    }
    const char16_t* const tabs[4] = {u"BTN_DISPLAY", u"BTN_AUDIO", u"BTN_CONTROLS", u"BTN_CONTROLSHELP"};
    if (guiButton* tab = button(tabs[focusedTab])) tab->setChecked(true);

    switch (focusedTab) {
    case 0: navigateDisplay(left, right); break;
    case 1: navigateAudio(left, right); break;
    case 2: navigateControls(left, right); break;
    default: navigateControlsHelp(left, right); break;
    }
}

namespace {

// The button of the focused row of the page takes the focus; none for a row past the page.
guiButton* focusRow(const LayoutGUI& layout, int targetPage) {
    const std::vector<const char16_t*>& rows = rowButtons(targetPage);
    // The row number is shared by all pages and may lie past the end of this one's list; then
    // nothing is focused and the caller gets null.
    if (optionsFocusedRow < 0 || optionsFocusedRow >= static_cast<int>(rows.size())) return nullptr;
    auto* row = dynamic_cast<guiButton*>(layout.element(rows[static_cast<size_t>(optionsFocusedRow)]));
    if (row != nullptr) row->setFocused(true);
    return row;
}

}  // namespace

void newOptions::navigateDisplay(bool left, bool right) {
    uint8_t& inside = insidePage[0];
    // The tab can be focused before its page is the target, so right only enters once targetPage
    // has followed. Entering starts at row 0, since the shared row may still hold another page's
    // number.
    if (inside == 0 && targetPage == kPageDisplay && right) {
        optionsFocusedRow = 0;
        inside = 1;
    } else if (left) {
        inside = 0;
    }
    if (inside != 0) focusRow(layout, kPageDisplay);
}

void newOptions::navigateAudio(bool left, bool right) {
    uint8_t& inside = insidePage[1];
    if (inside == 0 && targetPage == kPageAudio && right) {
        optionsFocusedRow = 0;
        inside = 1;
    } else if (left) {
        inside = 0;
    }
    if (inside == 0) return;
    focusRow(layout, kPageAudio);
    // Select only turns the check of the mute button belonging to the row. applyMuteAndVolume
    // reads that check in the input step and from it sets the muted flag and the category volume.
    if (freshSelect() && selectGate != 0) {
        const std::pair<const char16_t*, uint8_t> mutes[3] = {{u"BTN_MUTEMASTER", working.masterMuted},
                                                              {u"BTN_MUTEVOICE", working.voiceMuted},
                                                              {u"BTN_MUTEMUSIC", working.musicMuted}};
        if (optionsFocusedRow >= 0 && optionsFocusedRow < 3) {
            const auto& [muteName, muted] = mutes[optionsFocusedRow];
            if (guiButton* mute = button(muteName)) mute->setChecked(muted == 0);
        }
        selectGate = 0;
        optionsSelectCooldownMs = kSelectCooldownMs;
    }
    const int step = latchedStep(decreaseLatch, increaseLatch);
    if (step != 0) stepAudioRow(step);
}

void newOptions::stepAudioRow(int delta) {
    SoundManager& manager = *SoundManager::instance();
    switch (optionsFocusedRow) {
    case 0:
        if (working.masterMuted == 0) stepWithin(working.masterVolume, delta);
        manager.setCategoryVolume(static_cast<float>(working.masterVolume) / 10.0f, kSoundEffect);
        playTestSound(effectsTestSound, kSoundGui, effectsTestHandle);
        break;
    case 1:
        if (working.voiceMuted == 0) stepWithin(working.voiceVolume, delta);
        manager.setCategoryVolume(static_cast<float>(working.voiceVolume) / 10.0f, kSoundVoice);
        playTestSound(voiceTestSound, 0, voiceTestHandle);
        break;
    case 2:
        // Music plays no test sound and only changes working; applyMuteAndVolume passes the new
        // level to the mixer.
        if (working.musicMuted == 0) stepWithin(working.musicVolume, delta);
        break;
    default: break;
    }
}

void newOptions::navigateControls(bool left, bool right) {
    uint8_t& inside = insidePage[2];
    if (inside == 0 && targetPage == kPageControllerSets && right) {
        optionsFocusedRow = 0;
        inside = 1;
    } else if (left) {
        if (page == kPageControllerSets) {
            inside = 0;
        } else if (page >= kPagePad) {
            // Left on a device page goes back one level instead of out to the tabs: the panel
            // slides out, the sets page becomes the target and the row returns to the set that was
            // focused there. inside stays 1.
            panelTarget = 0.0f;
            optionsFocusedRow = rememberedSetRow;
            targetPage = kPageControllerSets;
        }
    }
    if (inside == 0) return;
    PlayerControls& controls = *PlayerControls::instance();
    switch (page) {
    case kPageControllerSets:
        focusRow(layout, kPageControllerSets);
        rememberedSetRow = optionsFocusedRow;
        break;
    case kPagePad: {
        const guiButton* row = focusRow(layout, kPagePad);
        // Only the sensitivity row takes steps. The new value goes to working for the drawing and
        // to the controls of the edited player, who feels it at once.
        if (row != nullptr && row == button(u"BTN_SENSIVITY")) {
            const int step = latchedStep(decreaseLatch, increaseLatch);
            if (step != 0) {
                stepWithin(working.padSensitivity, step);
                controls.setPadSensitivity(editedPlayer, working.padSensitivity);
            }
        }
        break;
    }
    case kPageLightGun: focusRow(layout, kPageLightGun); break;
    case kPageMotion: focusRow(layout, kPageMotion); break;
    case kPageMouse: {
        // This page has one row and rowLimit gives -1 for it, so the button is focused directly,
        // whatever number optionsFocusedRow still holds.
        if (guiButton* row = button(u"BTN_PCSENSIVITY")) row->setFocused(true);
        const int step = latchedStep(decreaseLatch, increaseLatch);
        if (step != 0) {
            stepWithin(working.mouseSensitivity, step);
            controls.setMouseSensitivity(editedPlayer, working.mouseSensitivity);
        }
        break;
    }
    default: break;
    }
}

void newOptions::navigateControlsHelp(bool left, bool right) {
    uint8_t& inside = insidePage[3];
    guiButton* help = button(u"BTN_ControlsHelp");
    // refreshControllerList disables this button while there is only one controller to show, so
    // canFocus is asked before entering. Without the button the page cannot be entered at all.
    if (inside == 0 && page == kPageControlsHelp && right && help != nullptr && help->canFocus()) {
        inside = 1;
    } else if (left) {
        inside = 0;
    }
    if (inside != 0 && help != nullptr) help->setFocused(true);
}
