#pragma once
// The screen on which one player picks the profile to play with: the guest, a saved profile
// no other signed-in player holds, or a new profile whose name is typed (keyboard) or spelled
// on the letter wheel (pads and aimed controllers). A profile can be deleted after a question.
// The screen lives for the whole run and remembers the slots signed-in players hold; while it
// exists it is the game state's sign-in (PlayerSignIn).
//
// Main thread only.
#include <string>
#include <utility>
#include <vector>

#include "engine/core/WideString.h"
#include "game/gui/LayoutGUI.h"
#include "game/shell/Modul.h"
#include "game/shell/Singleton.h"
#include "game/state/PlayerSignIn.h"

namespace Tolm {
class Image;
}
class guiButton;

class SignInModul : public Modul, public Singleton<SignInModul>, public PlayerSignIn {
public:
    using Singleton<SignInModul>::instance;
    static constexpr int kRows = 10;
    static constexpr int kMaxNameLength = 10;

    SignInModul();
    ~SignInModul() override;

    // Makes the player the main player while the screen runs over the parent and answers
    // "DONE" (slot chosen, -1 for the guest; the profile is bound and loaded) or "CANCEL"
    // (the player's controller went away). A chosen profile whose files cannot be read is
    // played as a guest: "DONE" with -1, and the slot stays free for others.
    Tolm::WString show(Tolm::WString& result, int player, int& slot, bool manage, Modul* parent, bool drawParent,
                       int updateParent);
    // The player that held the slot has left: another player may take it.
    void releaseProfileSlot(int slot) override;
    // The game state's sign-in: show, managing profiles, over the parent drawn and not updated.
    Tolm::WString signIn(int player, int& slot, Modul* parent) override;

    void update() override;
    void render() override;
    void start() override;
    void loadResources() override;
    void refreshHints() override;

    // For programs that play scripts without a person at the keys: every later show answers
    // at once with the result and slot, without running the screen.
    void answerWith(const Tolm::WString& answer, int slot);
    void stopAnswering() { answering_ = false; }

    // Fills the rows from the used profiles no signed-in player holds (the guest first) and
    // answers how many rows are filled.
    int fillRows();

    LayoutGUI layout;
    Tolm::Image* cursor = nullptr;
    int player = 0;
    int previousMainPlayer = -1;
    bool padDevice = false;
    int lastDeviceType = 0;
    bool management = true;
    bool cancelled = false;
    int selectionMade = -1;
    int highlightedRow = -1;
    int scrollOffset = 0;
    // -1 outside name entry; during it the rows that were shown when it began.
    int entryRows = -1;
    Tolm::WString typedName;
    int blinkTimer = 0;
    bool wheelArmed = false;
    std::vector<std::pair<int, Tolm::WString>> rows;
    std::vector<int> takenSlots;
    int chosenSlot = -1;
    // The letter wheel: one letter index per name position, and the position being spelled.
    std::vector<int> wheelLetters;
    int wheelPosition = 0;
    // The pad's new and delete buttons seen down and not yet let go since: a press asks once.
    bool padNewHeld = false;
    bool padDeleteHeld = false;

private:
    guiButton* button(const Tolm::WString& name) const;
    bool clicked(const Tolm::WString& name) const;
    bool focusMode() const;
    // A pad code of the player's input slot held down.
    bool padDown(int code) const;
    // A pad code gone down since it was last seen up; `held` keeps what was seen.
    bool padPressedAnew(int code, bool& held) const;
    bool infoFullyShown() const;
    void setLoadingText();
    void chooseRow(int slot);
    void select();
    void scrollUp();
    void scrollDown(int entries);
    void manageStep();
    void startNameEntry(int filled, int used);
    // The slot of a row that can be deleted: a profile row (not the guest) that is filled,
    // used and held by no signed-in player; -1 for any other.
    int deletableSlot(int row) const;
    void askDelete(int filled);
    void highlightRows();
    void confirmName(int usedBefore);
    void leaveNameEntry(int used);
    void typeOnKeyboard();
    void turnWheel();
    void showNameWithCursor(int position);

    bool answering_ = false;
    Tolm::WString answer_;
    int answerSlot_ = -1;
};
