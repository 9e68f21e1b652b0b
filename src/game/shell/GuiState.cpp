/*
 * Holds the GUI's shared values in one file-local struct; the repeat and the two flags are handed
 * out by reference, so callers change them in place.
 */
#include "game/shell/GuiState.h"

#include "game/shell/Fonts.h"
#include "game/shell/PlayerControls.h"

namespace {

struct GuiState {
    int mode = kGuiPointerMode;
    int player = 0;
    Tolm::Sound_Buffer* clickSound = nullptr;
    GuiDirectionRepeat repeat;
    bool selectTaken = false;
    bool achievementsClicked = false;
};

GuiState state;

}  // namespace

int guiFocusMode(int mode) {
    if (mode != -1) state.mode = mode;
    return state.mode;
}

void setGuiPlayer(int player) { state.player = player; }
int guiPlayer() { return state.player; }
void setGuiClickSound(Tolm::Sound_Buffer* sound) { state.clickSound = sound; }
Tolm::Sound_Buffer* guiClickSound() { return state.clickSound; }
float uiScale() { return Tolm::kUiScale; }
GuiDirectionRepeat& guiDirectionRepeat() { return state.repeat; }
bool& guiSelectTaken() { return state.selectTaken; }
// Only sets the flag: with select up, or nobody driving the GUI, an earlier taken press stays
// taken.
void takeHeldSelect() {
    if (state.player != kGuiNobody && PlayerControls::instance()->isDown(state.player, kButtonSelect))
        state.selectTaken = true;
}
bool& guiAchievementsClicked() { return state.achievementsClicked; }
// Assigns into the same object, so references handed out earlier stay valid.
void resetGuiState() { state = GuiState{}; }
