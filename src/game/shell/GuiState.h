#pragma once
// What every GUI element shares, one of each for the whole program: the navigation mode, the
// player whose buttons drive the GUI, the click sound, the auto-repeat of focus moves, the
// press of select that a button has taken, and the achievements-button flag.
//
// Main thread only.
namespace Tolm {
class Sound_Buffer;
}

// The navigation modes.
constexpr int kGuiPointerMode = 0;
constexpr int kGuiFocusMode = 1;
// GUI players besides 0 to 3.
constexpr int kGuiNobody = -1;
constexpr int kGuiMainPlayer = -2;

// -1 reads the mode; any other value sets it and is returned.
int guiFocusMode(int mode);
// -1 nobody, -2 the game state's main player, 0 to 3 that player.
void setGuiPlayer(int player);
int guiPlayer();
// Played on every click; null plays nothing.
void setGuiClickSound(Tolm::Sound_Buffer* sound);
Tolm::Sound_Buffer* guiClickSound();
// The aspect of layout canvases (16:9).
float uiScale();

// The auto-repeat of focus moves, shared by every button: the delay grows to 300 ms, then the
// count runs up past 100 ms for each further move.
struct GuiDirectionRepeat {
    int delay = -1;
    int count = 0;
};
GuiDirectionRepeat& guiDirectionRepeat();
// A button took the current press of select, or it was held as the running screen started;
// cleared when select is released.
bool& guiSelectTaken();
// Marks the GUI player's select, when it is down, as taken by something other than a button
// (the screen before, or a screen's own read of the press): held on, it clicks no button until
// it is let go.
void takeHeldSelect();
// Set when the button captioned with the localised "PC_Achievements" is clicked (never when
// the texts lack that key); the achievements screen reads and clears it.
bool& guiAchievementsClicked();

// Back to the start-up values (the click sound included).
void resetGuiState();
