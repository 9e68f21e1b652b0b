// The options screen's pages: display, audio, controller sets, the device pages and the
// controls help; their texts, their input in the screen's input step and their drawing.
#include <algorithm>
#include <string>

#include "audio/manager/SoundCategory.h"
#include "audio/manager/SoundManager.h"
#include "engine/strings/WideNarrow.h"
#include "game/gui/guiButton.h"
#include "game/gui/guiCanvas.h"
#include "game/gui/guiLabel.h"
#include "game/menus/Options.h"
#include "game/shell/GuiState.h"
#include "game/shell/Localisation.h"
#include "game/shell/PlayerControls.h"

namespace {

// Fills, reads and draws the pages of the options screen, finding the elements by their names in
// the layout. setTexts and refreshControllerList supply the captions, the language names and the
// list of controllers. The input methods turn clicks and bar presses into changes of working, and
// send volumes and bar-set sensitivities on to SoundManager and PlayerControls. The draw methods
// read working afresh on each call and give the elements their alpha and offset, so a change shows
// at the next drawing without further notice. setTexts must have run before the display page can
// name a language.
constexpr int kLanguages = 5;
// The position in this list is the number held in working.language, as setTexts copies the names
// in this order. Moving an entry would make a stored number show another language.
const char16_t* const kLanguageKeys[kLanguages] = {u"English", u"German", u"French", u"Italian", u"Spanish"};

// One text on a help picture. The two alignments are handed to setText as they are, and a null key
// gives an empty text.
struct HelpLabel {
    const char16_t* name;
    const char16_t* key;
    int hAlign;
    int vAlign;
};

// The help picture of one controller kind with its texts. type is compared with shownHelpType, and
// the canvas and labels of a group appear and vanish together.
struct HelpGroup {
    int type;
    const char16_t* canvas;
    std::vector<HelpLabel> labels;
};

// In drawing order.
const std::vector<HelpGroup>& helpGroups() {
    // Built on the first call and kept, so setTexts and each drawing walk the same table without
    // building it again.
    static const std::vector<HelpGroup> groups = {
        {kControllerMouse,
         u"CANVAS_Myszka",
         // The loading screen's legend: one row to each key or button, every name right of it;
         // the grenade's G and its wheel button have a row each.
         {{u"LABEL_MyszkaCoverL", u"CtrlCoverL", 1, 1},
          {u"LABEL_MyszkaCoverC", u"CtrlCoverC", 1, 1},
          {u"LABEL_MyszkaCoverR", u"CtrlCoverR", 1, 1},
          {u"LABEL_MyszkaMenu", u"CtrlMenu", 1, 1},
          {u"LABEL_MyszkaGrenade", u"CtrlGrenade", 1, 1},
          {u"LABEL_MyszkaReload", u"CtrlReload", 1, 1},
          {u"LABEL_MyszkaFire", u"CtrlFire", 1, 1},
          {u"LABEL_MyszkaAiming", u"CtrlAim", 1, 1},
          {u"LABEL_MyszkaAlternativeFire", u"CtrlAltGrenade", 1, 1}}},
        {kControllerPad,
         u"CANVAS_Padx",
         {{u"LABEL_PadxCoverL", u"CtrlCoverL", 1, 1},
          {u"LABEL_PadxCoverC", u"CtrlCoverC", 1, 1},
          {u"LABEL_PadxCoverR", u"CtrlCoverR", 1, 1},
          {u"LABEL_PadxAiming", u"CtrlAim", -1, 1},
          {u"LABEL_PadxReload", u"CtrlReload", 1, 1},
          {u"LABEL_PadxFire", u"CtrlFire", 1, 1},
          {u"LABEL_PadxAltReload", u"CtrlAltReload", 1, 1},
          {u"LABEL_PadxAltFire", u"CtrlAltFire", 1, 1},
          {u"LABEL_PadxGrenade", u"CtrlGrenade", -1, 1},
          {u"LABEL_PadxMenu", u"CtrlMenu", -1, 1}}},
        {kControllerMotion,
         u"CANVAS_Move",
         {{u"LABEL_MoveGranade", u"CtrlGrenade", 1, 1},
          {u"LABEL_MoveMenu", u"CtrlMenu", 1, 1},
          {u"LABEL_MoveFire", u"CtrlFire", 1, 1},
          {u"LABEL_MoveCover", u"CtrlCover", 1, 1},
          {u"LABEL_MoveAltReload", u"CtrlMoveReload", 0, 1},
          {u"LABEL_MoveReload", u"CtrlReload", 1, 1},
          {u"LABEL_MoveCalibrate", u"CtrlCalibrate", 1, 1},
          {u"LABEL_MoveCoverInfo", u"CtrlMoveCover", 1, 0}}},
        {1,
         u"CANVAS_PS3Pad",
         {{u"LABEL_PS3PadMenu", u"CtrlMenu", 1, 1},
          {u"LABEL_PS3PadReload", u"CtrlReload", 1, 1},
          {u"LABEL_PS3PadGrenade", u"CtrlGrenade", 1, 1},
          {u"LABEL_PS3PadFire", u"CtrlFire", 1, 1},
          {u"LABEL_PS3PadCover", u"CtrlCover", 1, 1},
          {u"LABEL_PS3PadAiming", u"CtrlAim", 1, 1}}},
        {kControllerMotion2,
         u"CANVAS_Move2",
         {{u"LABEL_Move2Menu", u"CtrlMenu", 1, 1},
          {u"LABEL_Move2Granade", u"CtrlGrenade", 1, 1},
          {u"LABEL_Move2Reload", u"CtrlReload", 1, 1},
          {u"LABEL_Move2AltReload", u"CtrlMoveReload", 0, 1},
          {u"LABEL_Move2Cover", u"CtrlCover", 1, 1},
          {u"LABEL_Move2Fire", u"CtrlFire", 1, 1},
          {u"LABEL_Move2Calibrate", u"CtrlCalibrate", 1, 1}}},
        {kControllerLightGun,
         u"CANVAS_Lightgun",
         {{u"LABEL_LightgunMenu", u"CtrlMenu", 1, 1},
          {u"LABEL_LightgunGranade", u"CtrlGrenade", 1, 1},
          {u"LABEL_LightgunReload", u"CtrlReload", 1, 1},
          {u"LABEL_LightgunAltReload", u"CtrlMoveReload", 0, 1},
          {u"LABEL_LightgunCover", u"CtrlCover", 1, 1},
          {u"LABEL_LightgunFire", u"CtrlFire", 1, 1},
          {u"LABEL_LightgunCalibrate", u"CtrlCalibrate", 1, 1}}},
    };
    return groups;
}

Tolm::WString text(const char16_t* key) { return Tolm::localisation.text(key); }

// Builds element names and percentages: "BTN_CTRLSET%d" with 3 gives BTN_CTRLSET3, "%d%%" with 70
// gives 70%. The format must take exactly one int, and a result beyond 63 characters is cut off.
// Callers that pass c_str() on use it within the same expression, while the returned string still
// lives.
Tolm::WString numbered(const char* format, int n) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, n);
    return Tolm::widen(buffer);
}

// The device page a controller kind opens; -1 for none.
int devicePageOf(int controllerType) {
    // Kinds 1 and 2 share the pad page, and both motion kinds share the motion page. No controller
    // and unknown kinds give -1, which handleDeviceInput takes as nothing to open.
    switch (controllerType) {
    case 1:
    case 2:
    case kControllerPad: return newOptions::kPagePad;
    case kControllerMouse: return newOptions::kPageMouse;
    case kControllerMotion:
    case kControllerMotion2: return newOptions::kPageMotion;
    case kControllerLightGun: return newOptions::kPageLightGun;
    default: return -1;
    }
}

bool freshSelect() {
    return PlayerControls::instance()->pressedNow(kGuiMainPlayer, kButtonSelect);
}

// One audio bar for the drawing: prefix plus a number from 1 to 10 names a lit segment, and the
// same name with InActiv names its muted twin.
struct Bar {
    const char16_t* prefix;
    int32_t volume;
    bool muted;
};

}  // namespace

// Fetches the fixed texts in the current language and sets them on the elements. An element that
// the layout lacks is passed over, so a layout may leave some out.
void newOptions::setTexts() {
    // Cleared first, or a second call would append the five names again behind the old ones.
    languageNames.clear();
    for (const char16_t* key : kLanguageKeys) languageNames.push_back(text(key));
    const char16_t* const tabs[4] = {u"BTN_DISPLAY", u"BTN_AUDIO", u"BTN_CONTROLS", u"BTN_CONTROLSHELP"};
    const char16_t* const tabKeys[4] = {u"Display", u"Audio", u"Controls", u"Controls Help"};
    for (int i = 0; i < 4; ++i)
        if (guiButton* b = button(tabs[i])) b->setCaption(text(tabKeys[i]), 1, 1);
    if (guiLabel* header = label(u"LABEL_Header")) header->setText(text(u"Options"), 1, 1, true);

    // Several buttons share one key, such as the two sensitivity rows or the two calibrate rows,
    // so one translation serves the pages of different devices.
    const std::pair<const char16_t*, const char16_t*> rowCaptions[] = {
        {u"BTN_SUBTITLES", u"Subtitles"},     {u"BTN_AVATAR", u"Avatar"},
        {u"BTN_LANGUAGE", u"Language"},       {u"BTN_MASTER", u"Master"},
        {u"BTN_VOICE", u"Voice"},             {u"BTN_MUSIC", u"Music"},
        {u"BTN_INVERTAXIS", u"InvertAxis"},   {u"BTN_VIBRATION", u"Vibrations"},
        {u"BTN_SENSIVITY", u"Sensivity"},     {u"BTN_PCSENSIVITY", u"Sensivity"},
        {u"BTN_MOVECROSSHAIR", u"Crosshair"}, {u"BTN_MOVECALIBRATE", u"Calibrate"},
        {u"BTN_MOVEVIBRATION", u"Vibrations"}, {u"BTN_LIGHTGUNCROSSHAIR", u"Crosshair"},
        {u"BTN_LIGHTGUNCALIBRATE", u"Calibrate"}, {u"BTN_ControlsHelp", u"ControlsHelp"}};
    for (const auto& [buttonName, key] : rowCaptions)
        if (guiButton* b = button(buttonName)) b->setCaption(text(key), 1, 1);
    for (int n = 1; n <= 4; ++n)
        if (guiButton* b = button(numbered("BTN_CTRLSET%d", n).c_str()))
            b->setCaption(text(numbered("CTRLSET%d", n).c_str()), 0, 1);

    // These labels do not share one horizontal alignment, so it is carried along as the third
    // value.
    const std::tuple<const char16_t*, const char16_t*, int> labels[] = {
        {u"LABEL_BrightnessText", u"BrightnessText", 0}, {u"LABEL_SetPAD", u"SetPad", 0},
        {u"LABEL_SetPCinput", u"MYSZ_I_KLAWIATURA", 1}, {u"LABEL_SetMOVE", u"SetMOVE", 1},
        {u"LABEL_SetLightgun", u"SetLightgun", 1}};
    for (const auto& [labelName, key, hAlign] : labels)
        if (guiLabel* l = label(labelName)) l->setText(text(key), hAlign, 1, true);

    for (const HelpGroup& group : helpGroups())
        for (const HelpLabel& help : group.labels)
            if (guiLabel* l = label(help.name))
                l->setText(help.key != nullptr ? text(help.key) : Tolm::WString(), help.hAlign, help.vAlign, true);
}

// --- Controller list.

void newOptions::refreshControllerList() {
    // Compares each player's device with the one seen at the last call. listDeviceTypes starts at
    // -1, so on the first call real device types count as changed and the slots and the list get
    // filled.
    const PlayerControls& controls = *PlayerControls::instance();
    bool changed = false;
    for (int p = 0; p < 4; ++p) {
        const int type = controls.deviceType(p);
        if (type == listDeviceTypes[static_cast<size_t>(p)]) continue;
        listDeviceTypes[static_cast<size_t>(p)] = type;
        changed = true;
        ControllerEntry& slot = controllerSlots[static_cast<size_t>(p)];
        // A device type other than these three leaves the slot with its earlier kind and name.
        if (type == kControlsMouse)
            slot = {kControllerMouse, text(u"PC_Mouse")};
        else if (type == kControlsPad)
            slot = {kControllerPad, text(u"XBox_Pad")};
        else if (type == kControlsNone)
            slot = {kControllerNone, text(u"NoControler")};
    }
    // The list follows every change, so that a pad that left takes its help with it: the
    // mouse and keyboard first, then one pad entry while any player holds a pad.
    if (changed) {
        controllerList = {{kControllerMouse, text(u"PC_Mouse")}};
        // Stops at the first pad found: with pads on players 2 and 3 the list is still just mouse
        // and pad, so it never holds more than two entries.
        for (int p = 0; p < 4; ++p) {
            if (listDeviceTypes[static_cast<size_t>(p)] != kControlsPad) continue;
            controllerList.push_back({kControllerPad, text(u"XBox_Pad")});
            break;
        }
    }
    // The slot labels are set on each call, also when no device has changed.
    for (int n = 1; n <= 4; ++n)
        if (guiLabel* l = label(numbered("LABEL_Ctrlset%dText", n).c_str()))
            l->setText(controllerSlots[static_cast<size_t>(n - 1)].name, 0, 1, true);
    guiButton* help = button(u"BTN_ControlsHelp");
    if (help == nullptr) return;
    // The button steps through the list, which takes at least two entries; with the mouse alone it
    // is hidden and disabled.
    if (controllerList.size() > 1) {
        help->show(0);
        help->enable();
        return;
    }
    help->hide(0);
    help->disable();
    // A hidden button must not keep the focus, so it is handed to the tab that leads to this page.
    if (help->isFocused()) {
        help->setFocused(false);
        if (guiButton* tab = button(u"BTN_CONTROLSHELP")) tab->setFocused(true);
    }
}

// --- Input.

void newOptions::playTestSound(Tolm::Sound_Buffer* sound, int category, SoundHandle& handle) {
    SoundManager& manager = *SoundManager::instance();
    // While the last test sound still plays a new request is dropped, so quick steps on a slider
    // do not pile up sounds. Effects and voice keep separate handles and do not hold each other
    // back.
    if (manager.playingInstance(handle)) return;
    handle = manager.play(sound, category, 1.0f, false, 1.0f);
}

void newOptions::applyMuteAndVolume(const char16_t* muteButton, int category, int32_t volume, uint8_t& muted,
                                    bool playsTest) {
    // The check of the mute button decides, and muted merely follows it; a missing button counts
    // as not muted. volume is left alone while muted, so that unmuting brings the old level back:
    // 7 is sent to the mixer as 0.7.
    const guiButton* mute = button(muteButton);
    SoundManager& manager = *SoundManager::instance();
    if (mute != nullptr && mute->isChecked()) {
        manager.setCategoryVolume(0.0f, category);
        muted = 1;
    } else {
        manager.setCategoryVolume(static_cast<float>(volume) / 10.0f, category);
        muted = 0;
    }
    // Comes after the volume has been set, so the sound answering the click meets the new state of
    // the mute.
    if (playsTest && mute != nullptr && mute->wasClicked())
        manager.play(effectsTestSound, kSoundEffect, 1.0f, false, 1.0f);
}

void newOptions::handleDisplayAndAudioInput() {
    // The flags are bytes taken from the profile's options; any value other than 0 counts as on
    // and flips to 0.
    if (clicked(u"BTN_SUBTITLES")) working.subtitles = working.subtitles != 0 ? 0 : 1;
    if (clicked(u"BTN_AVATAR")) working.showAvatar = working.showAvatar != 0 ? 0 : 1;
    // These run in each input step, not only after a click, and so also carry over checks and
    // levels that the pad navigation has changed.
    applyMuteAndVolume(u"BTN_MUTEMASTER", kSoundEffect, working.masterVolume, working.masterMuted, true);
    applyMuteAndVolume(u"BTN_MUTEVOICE", kSoundVoice, working.voiceVolume, working.voiceMuted, false);
    applyMuteAndVolume(u"BTN_MUTEMUSIC", kSoundMusic, working.musicVolume, working.musicMuted, false);
}

void newOptions::handleDeviceInput() {
    const auto flip = [](uint8_t& flag) { flag = flag != 0 ? 0 : 1; };
    if (clicked(u"BTN_MOVECROSSHAIR")) flip(working.moveCrosshair);
    if (clicked(u"BTN_LIGHTGUNCROSSHAIR")) flip(working.lightGunCrosshair);
    if (clicked(u"BTN_VIBRATION")) flip(working.vibration);
    if (clicked(u"BTN_INVERTAXIS")) flip(working.invertAxis);
    // The pad page and the motion page each have a vibration button, but both flip the same flag.
    if (clicked(u"BTN_MOVEVIBRATION")) flip(working.vibration);
    if (clicked(u"BTN_SENSIVITY")) {
        // The button switches the sensitivity off and back on: with 7 set, the first click
        // remembers 7 and sets 0, the next one restores 7 and clears the memory. A remembered 0
        // means not switched off, and each player has an own entry.
        int& remembered = rememberedPadSensitivity[static_cast<size_t>(editedPlayer)];
        if (remembered != 0) {
            working.padSensitivity = remembered;
            remembered = 0;
        } else {
            remembered = working.padSensitivity;
            working.padSensitivity = 0;
        }
    }
    handleControlsHelpInput();
    for (int n = 1; n <= 4; ++n) {
        const ControllerEntry& slot = controllerSlots[static_cast<size_t>(n - 1)];
        // A click on a set without a controller is ignored, as there is no device page for it.
        if (slot.type == kControllerNone || !clicked(numbered("BTN_CTRLSET%d", n).c_str())) continue;
        const int devicePage = devicePageOf(slot.type);
        if (devicePage < 0) continue;
        // Opens the device page of this player: the panel slides out and the page becomes the
        // target. The player's control block is copied into working, because the device pages show
        // and change only working and would otherwise still hold the values of whoever was edited
        // before.
        editedPlayer = n - 1;
        panelTarget = 0.0f;
        targetPage = devicePage;
        controlBlocks[static_cast<size_t>(editedPlayer)].writeTo(working);
        controlBlockDirty = 1;
    }
}

void newOptions::handleControlsHelpInput() {
    // The empty list has to be caught here, as front() below needs at least one entry.
    if (!clicked(u"BTN_ControlsHelp") || controllerList.empty()) return;
    size_t i = 0;
    while (i < controllerList.size() && controllerList[i].type != shownHelpType) ++i;
    // Steps to the next kind and wraps round: with mouse and pad listed, mouse leads to pad and
    // pad back to mouse. A shown kind that is no longer listed leaves i at the list's size and so
    // falls back to the first entry.
    shownHelpType = i + 1 < controllerList.size() ? controllerList[i + 1].type : controllerList.front().type;
}

void newOptions::handleBarPresses() {
    // The bars answer the mouse's pointer; a pad player steps them instead, and their select
    // must not set a level under a mouse pointer left resting on a bar.
    if (guiFocusMode(-1) == kGuiFocusMode || !freshSelect()) return;
    // True only where the layout has a canvas of this name and the pointer is on it, so a missing
    // segment simply takes no press.
    const auto over = [this](const Tolm::WString& canvasName) {
        const auto* c = dynamic_cast<const guiCanvas*>(layout.element(canvasName));
        return c != nullptr && c->isPointerOver();
    };
    SoundManager& manager = *SoundManager::instance();
    PlayerControls& controls = *PlayerControls::instance();
    // Segment j stands for level j, so a press on the seventh segment sets 7, or 0.7 for the
    // mixer. The lowest level a press can set is 1; 0 is reached with the step buttons, or for the
    // pad with the sensitivity button.
    for (int j = 1; j <= 10; ++j) {
        // Asks for the page shown, because the bars of the other pages stay in the layout with
        // alpha 0 and could lie under the same pointer.
        if (page == kPageAudio) {
            if (over(numbered("CANVAS_Master%d", j)) && working.masterMuted == 0) {
                manager.setCategoryVolume(static_cast<float>(j) / 10.0f, kSoundEffect);
                playTestSound(effectsTestSound, kSoundGui, effectsTestHandle);
                working.masterVolume = j;
            }
            if (over(numbered("CANVAS_Voice%d", j)) && working.voiceMuted == 0) {
                manager.setCategoryVolume(static_cast<float>(j) / 10.0f, kSoundVoice);
                playTestSound(voiceTestSound, 0, voiceTestHandle);
                working.voiceVolume = j;
            }
            // Only working changes here; applyMuteAndVolume sends the music level to the mixer.
            if (over(numbered("CANVAS_Music%d", j)) && working.musicMuted == 0) working.musicVolume = j;
        }
        if (page == kPageMouse && over(numbered("CANVAS_PCSensivity%d", j))) {
            working.mouseSensitivity = j;
            // Sent to the controls straight away, so the player can try the new sensitivity before
            // leaving the screen.
            controls.setMouseSensitivity(editedPlayer, j);
        }
        if (page == kPagePad && over(numbered("CANVAS_Sensivity%d", j))) {
            working.padSensitivity = j;
            controls.setPadSensitivity(editedPlayer, j);
        }
    }
}

// --- Drawing.

void newOptions::drawDisplayPage(float alpha, float dx) {
    for (const char16_t* buttonName : {u"BTN_SUBTITLES", u"BTN_AVATAR"})
        if (guiButton* b = button(buttonName)) b->setAlphaAndOffset(alpha, dx, 0.0f);
    for (const char16_t* labelName : {u"LABEL_SubtitlesText", u"LABEL_AvatarText", u"LABEL_BrightnessText"})
        if (guiLabel* l = label(labelName)) l->setAlphaAndOffset(alpha, dx, 0.0f);
    if (guiCanvas* c = canvas(u"CANVAS_Brightness")) c->setAlphaAndOffset(alpha, dx, 0.0f);
    if (guiLabel* language = label(u"LABEL_LanguageText")) {
        // The index comes from the profile file: an index without a name shows nothing.
        const int index = working.language;
        const bool named = index >= 0 && index < static_cast<int>(languageNames.size());
        language->setText(named ? languageNames[static_cast<size_t>(index)] : Tolm::WString(), 1, 1, true);
    }
    // Set on each drawing from the flags, so a click shows without the input code touching the
    // label.
    if (guiLabel* l = label(u"LABEL_SubtitlesText")) l->setText(onOffText(working.subtitles != 0), 1, 1, true);
    if (guiLabel* l = label(u"LABEL_AvatarText")) l->setText(onOffText(working.showAvatar != 0), 1, 1, true);
}

void newOptions::drawAudioPage(float alpha, float dx) {
    const std::pair<const char16_t*, int32_t> volumes[3] = {{u"LABEL_MusicVolume", working.musicVolume},
                                                            {u"LABEL_MasterVolume", working.masterVolume},
                                                            {u"LABEL_VoiceVolume", working.voiceVolume}};
    for (const auto& [labelName, volume] : volumes) {
        if (guiLabel* l = label(labelName)) {
            l->setAlphaAndOffset(alpha, dx, 0.0f);
            // Levels run from 0 to 10 and are shown as percent, so 7 reads 70%. The figure stays
            // the same while the category is muted.
            l->setText(numbered("%d%%", volume * 10), -1, 1, true);
        }
    }
    for (const char16_t* buttonName :
         {u"BTN_MASTER", u"BTN_MUSIC", u"BTN_VOICE", u"BTN_MUTEMASTER", u"BTN_MUTEVOICE", u"BTN_MUTEMUSIC"})
        if (guiButton* b = button(buttonName)) b->setAlphaAndOffset(alpha, dx, 0.0f);
    const Bar bars[3] = {{u"CANVAS_Master", working.masterVolume, working.masterMuted != 0},
                         {u"CANVAS_Music", working.musicVolume, working.musicMuted != 0},
                         {u"CANVAS_Voice", working.voiceVolume, working.voiceMuted != 0}};
    for (int i = 1; i <= 10; ++i) {
        for (const Bar& bar : bars) {
            // Each segment has a lit canvas and a muted twin, of which at most one is visible. At
            // level 7, segments 1 to 7 show lit, or as their InActiv twins while muted, and 8 to
            // 10 show neither. Hidden ones are given alpha 0 on purpose, since they may have been
            // visible at the last drawing.
            const Tolm::WString lit = bar.prefix + numbered("%d", i);
            const bool reached = bar.volume >= i;
            if (auto* c = dynamic_cast<guiCanvas*>(layout.element(lit)))
                c->setAlphaAndOffset(reached && !bar.muted ? alpha : 0.0f, dx, 0.0f);
            if (auto* c = dynamic_cast<guiCanvas*>(layout.element(lit + u"InActiv")))
                c->setAlphaAndOffset(reached && bar.muted ? alpha : 0.0f, dx, 0.0f);
        }
    }
    for (const char16_t* canvasName : {u"CANVAS_MasterBgd", u"CANVAS_VoiceBgd", u"CANVAS_MusicBgd"})
        if (guiCanvas* c = canvas(canvasName)) c->setAlphaAndOffset(alpha, dx, 0.0f);
}

void newOptions::drawControllerSetPage(float alpha, float dx) {
    // Only alpha and offset are set here; the names of the controllers on the labels come from
    // refreshControllerList.
    for (int n = 1; n <= 4; ++n)
        if (guiButton* b = button(numbered("BTN_CTRLSET%d", n).c_str())) b->setAlphaAndOffset(alpha, dx, 0.0f);
    for (int n = 4; n >= 1; --n)
        if (guiLabel* l = label(numbered("LABEL_Ctrlset%dText", n).c_str())) l->setAlphaAndOffset(alpha, dx, 0.0f);
    if (guiLabel* l = label(u"LABEL_MultiControllerInfo")) l->setAlphaAndOffset(alpha, dx, 0.0f);
}

void newOptions::drawControlsHelpPage(float alpha, float dx) {
    if (guiButton* b = button(u"BTN_ControlsHelp")) b->setAlphaAndOffset(alpha, dx, 0.0f);
    if (guiLabel* name = label(u"LABEL_CtrlHelpText")) {
        name->setAlphaAndOffset(alpha, dx, 0.0f);
        // The name is looked up by kind in the current list. If the kind is not listed, the label
        // keeps the text it had.
        for (const ControllerEntry& entry : controllerList) {
            if (entry.type != shownHelpType) continue;
            name->setText(entry.name, 0, 1, true);
            break;
        }
    }
    for (const HelpGroup& group : helpGroups()) {
        // All groups are placed on each drawing, those of the other kinds with alpha 0, so that
        // the picture shown before disappears when shownHelpType changes.
        const float groupAlpha = group.type == shownHelpType ? alpha : 0.0f;
        if (guiCanvas* c = canvas(group.canvas)) c->setAlphaAndOffset(groupAlpha, dx, 0.0f);
        for (const HelpLabel& help : group.labels)
            if (guiLabel* l = label(help.name)) l->setAlphaAndOffset(groupAlpha, dx, 0.0f);
    }
}

// Places the elements of all four device pages in one call, each page with its own alpha, so that
// a page that is not shown has to be passed 0 to stay hidden. The texts and bars come from
// working, that is, from the player being edited.
void newOptions::drawDevicePages(float padAlpha, float mouseAlpha, float motionAlpha, float lightGunAlpha, float dx) {
    // Takes a button, canvas or label by name and lets the casts find out which it is. A missing
    // element is null, fails all three casts and is passed over.
    const auto place = [this, dx](const char16_t* elementName, float alpha) {
        ElementGUI* element = layout.element(elementName);
        if (auto* b = dynamic_cast<guiButton*>(element)) b->setAlphaAndOffset(alpha, dx, 0.0f);
        if (auto* c = dynamic_cast<guiCanvas*>(element)) c->setAlphaAndOffset(alpha, dx, 0.0f);
        if (auto* l = dynamic_cast<guiLabel*>(element)) l->setAlphaAndOffset(alpha, dx, 0.0f);
    };
    const auto setOnOff = [this](const char16_t* labelName, uint8_t flag) {
        if (guiLabel* l = label(labelName)) l->setText(onOffText(flag != 0), 1, 1, true);
    };
    // Shows the segments up to the level: level 3 gives segments 1 to 3 the page's alpha and hides
    // 4 to 10, and level 0 hides all ten. Unlike the audio bars, these have no muted twins.
    const auto drawBar = [this, dx](const char* format, int32_t level, float alpha) {
        for (int i = 1; i <= 10; ++i)
            if (auto* c = dynamic_cast<guiCanvas*>(layout.element(numbered(format, i))))
                c->setAlphaAndOffset(level >= i ? alpha : 0.0f, dx, 0.0f);
    };

    for (const char16_t* elementName : {u"BTN_INVERTAXIS", u"BTN_SENSIVITY", u"BTN_VIBRATION", u"LABEL_SetPAD",
                                        u"LABEL_VibrationText", u"LABEL_SetPADInvert", u"CANVAS_SensivityBgd"})
        place(elementName, padAlpha);
    setOnOff(u"LABEL_VibrationText", working.vibration);
    setOnOff(u"LABEL_SetPADInvert", working.invertAxis);
    drawBar("CANVAS_Sensivity%d", working.padSensitivity, padAlpha);

    for (const char16_t* elementName : {u"LABEL_SetMOVE", u"LABEL_MOVECrosshairText", u"BTN_MOVECROSSHAIR",
                                        u"BTN_MOVECALIBRATE", u"BTN_MOVEVIBRATION", u"LABEL_MOVEVibrationText"})
        place(elementName, motionAlpha);
    setOnOff(u"LABEL_MOVECrosshairText", working.moveCrosshair);
    // Shows the same vibration flag as the pad page, while the crosshair flags of motion
    // controller and light gun are separate.
    setOnOff(u"LABEL_MOVEVibrationText", working.vibration);

    place(u"CANVAS_PCSensivityBdg", mouseAlpha);
    drawBar("CANVAS_PCSensivity%d", working.mouseSensitivity, mouseAlpha);
    place(u"LABEL_SetPCinput", mouseAlpha);
    place(u"BTN_PCSENSIVITY", mouseAlpha);

    for (const char16_t* elementName :
         {u"LABEL_SetLightgun", u"LABEL_LightgunCrosshairText", u"BTN_LIGHTGUNCROSSHAIR", u"BTN_LIGHTGUNCALIBRATE"})
        place(elementName, lightGunAlpha);
    setOnOff(u"LABEL_LightgunCrosshairText", working.lightGunCrosshair);
}
