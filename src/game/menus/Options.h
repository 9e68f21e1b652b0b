#pragma once
// The options screen, run from the main menu and, as the pause menu, above a running level.
// Four tabs (Display, Audio, Controls, Controls Help) with one page each, plus a device page
// per kind of controller reached from the Controls tab. The screen edits a private copy of the
// main player's options and one control block per player, previews volumes and sensitivities
// at once, and on OK writes them into the profiles of the active players; Cancel puts back
// what the profiles hold. A pad player works it through the focus navigation.
//
// Main thread only.
#include <array>
#include <cstdint>
#include <vector>

#include "audio/mixer/SoundHandle.h"
#include "engine/core/WideString.h"
#include "game/gui/LayoutGUI.h"
#include "game/profiles/PlayerOptions.h"
#include "game/shell/Modul.h"
#include "game/shell/Singleton.h"

class guiButton;
class guiCanvas;
class guiLabel;
namespace Tolm {
class Image;
class Sound_Buffer;
}  // namespace Tolm

// One controller kind as the options screen names it.
struct ControllerEntry {
    int type = 0;
    Tolm::WString name;
};

// Controller kinds of the controller sets (not the device types of the controls).
constexpr int kControllerNone = 0;
constexpr int kControllerPad = 3;
constexpr int kControllerMouse = 4;
constexpr int kControllerMotion = 5;
constexpr int kControllerMotion2 = 6;
constexpr int kControllerLightGun = 7;

// The per-player control fields of a profile's options.
struct ControlBlock {
    int32_t mouseSensitivity = 5;
    uint8_t moveCrosshair = 1;
    uint8_t spareFlag = 1;
    uint8_t lightGunCrosshair = 1;
    int32_t padSensitivity = 5;
    uint8_t vibration = 1;
    uint8_t invertAxis = 0;

    static ControlBlock from(const PlayerOptions& options);
    void writeTo(PlayerOptions& options) const;
};

class newOptions : public Modul, public Singleton<newOptions> {
public:
    // Pages; 6 has no content.
    static constexpr int kPageDisplay = 0;
    static constexpr int kPageAudio = 1;
    static constexpr int kPageControllerSets = 2;
    static constexpr int kPageControlsHelp = 3;
    static constexpr int kPagePad = 4;
    static constexpr int kPageMouse = 5;
    static constexpr int kPageMotion = 7;
    static constexpr int kPageLightGun = 8;

    newOptions();
    ~newOptions() override;
    using Singleton<newOptions>::instance;

    // Waits with empty frames until loaded, then runs; "MAINMENU" after OK or Cancel, "END"
    // after a confirmed quit inside a level.
    Tolm::WString show(Modul* parent, bool drawParent, bool updateParent, bool inGame);

    void update() override;
    void render() override;
    void start() override;
    void loadResources() override;
    void refreshHints() override;

    // The current page with the panel's slide; the main menu draws it while it fades it out.
    void drawPage();

    // Rebuilds the controller slots of the players whose device type changed, and the list.
    void refreshControllerList();
    // The pad player's navigation; runs once the page is fully visible.
    void updateFocusNavigation();

    // --- State.
    uint8_t inGame = 0;
    uint8_t navigationReady = 1;
    uint8_t tabMoved = 0;
    uint8_t decreaseLatch = 0;
    uint8_t increaseLatch = 0;
    int16_t focusedTab = 3;
    uint8_t insidePage[4] = {};
    uint8_t selectGate = 0;
    int16_t rememberedSetRow = 0;
    Tolm::Image* cursorImage = nullptr;
    LayoutGUI layout;
    Tolm::WString pendingResult;
    std::vector<Tolm::WString> languageNames;
    Tolm::Sound_Buffer* effectsTestSound = nullptr;
    Tolm::Sound_Buffer* voiceTestSound = nullptr;
    SoundHandle voiceTestHandle = 0;
    SoundHandle effectsTestHandle = 0;
    // What the sensitivity button switches each player's pad sensitivity back on to; 0 while
    // it is not switched off.
    std::array<int, 4> rememberedPadSensitivity{};
    int holdTimeMs = 0;
    std::array<int, 4> deviceTypes{};
    int shownHelpType = kControllerMouse;
    std::array<ControllerEntry, 4> controllerSlots{};
    std::vector<ControllerEntry> controllerList;
    int page = kPageControlsHelp;
    int targetPage = kPageControlsHelp;
    int editedPlayer = 0;
    // The page panel's slide: 0 out to the right, 1 in place.
    float panelPosition = 0.0f;
    float panelTarget = 0.0f;
    PlayerOptions working;
    std::array<ControlBlock, 4> controlBlocks{};
    std::array<int, 4> listDeviceTypes{-1, -1, -1, -1};
    // The players' active flags at the previous tick: one who signs in while the screen runs
    // brings the control block of the profile chosen.
    std::array<uint8_t, 4> activePlayers{};
    uint8_t controlBlockDirty = 0;
    float pageVisibility = 0.0f;

private:
    guiButton* button(const char16_t* name) const;
    guiCanvas* canvas(const char16_t* name) const;
    guiLabel* label(const char16_t* name) const;
    bool clicked(const char16_t* name) const;
    // Select (or another logical button) of the GUI player: down now, up at the previous poll.
    static bool freshPress(int logicalButton);

    void setTexts();
    void setPageTarget(int target);
    void updateTabRow();
    void updateTransition();
    void handleCommands();
    void accept();
    void cancel();
    void setDefaults();
    void askBackToMenu();
    void slidePanel();

    // Page input, in the screen's input step.
    void handleDisplayAndAudioInput();
    void handleDeviceInput();
    void handleControlsHelpInput();
    void handleBarPresses();
    void applyMuteAndVolume(const char16_t* muteButton, int category, int32_t volume, uint8_t& muted,
                            bool playsTest);
    // Plays a test sound unless the last one still plays; the handle is kept.
    void playTestSound(Tolm::Sound_Buffer* sound, int category, SoundHandle& handle);

    // Page drawing at the page's alpha and the panel's offset.
    void drawDisplayPage(float alpha, float dx);
    void drawAudioPage(float alpha, float dx);
    void drawControllerSetPage(float alpha, float dx);
    void drawControlsHelpPage(float alpha, float dx);
    void drawDevicePages(float padAlpha, float mouseAlpha, float motionAlpha, float lightGunAlpha, float dx);

    // Pad navigation, one tab's page each.
    void navigateDisplay(bool left, bool right);
    void navigateAudio(bool left, bool right);
    void navigateControls(bool left, bool right);
    void navigateControlsHelp(bool left, bool right);
    void stepAudioRow(int delta);
};

// The focus navigation's row and select cooldown, one of each for the program.
extern int16_t optionsFocusedRow;
extern int optionsSelectCooldownMs;

// The localised "On" or "Off".
Tolm::WString onOffText(bool on);
