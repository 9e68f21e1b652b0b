/*
 * Runs the screen where one player picks the guest or a saved profile and, under management,
 * creates and deletes profiles. show sets the player and runs it; each update refills `rows`,
 * reads the input and records a choice in selectionMade and chosenSlot. Later updates only wait
 * for the profile to load and the layout to fade before finishing. entryRows divides the work: -1
 * while rows are browsed, otherwise the row count from when the name entry began. takenSlots keeps
 * chosen profiles out of the list until they are released.
 */
#include "game/menus/profile/SignInModul.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/strings/TextTokens.h"
#include "engine/strings/WideNarrow.h"
#include "game/gui/guiButton.h"
#include "game/gui/guiLabel.h"
#include "game/menus/PopupModul.h"
#include "game/menus/profile/NameLetters.h"
#include "game/profiles/ProfileList.h"
#include "game/shell/GuiState.h"
#include "game/shell/Localisation.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/ScreenResults.h"
#include "game/shell/ShellClock.h"
#include "game/state/GameState.h"
#include "input/Input.h"

namespace {

constexpr int kFadeMs = 350;
// The number of profile slots, 0 to 8; not to be confused with kRows, the rows shown at once.
constexpr int kSlots = 9;
// A stick must be pushed nearly all the way before the letter wheel moves.
constexpr float kEdge = 0.9f;
constexpr unsigned kEnterKey = 13;
constexpr int kBackspace = 8;

// Pad codes of the player's input slot.
constexpr int kPadLeft = 2, kPadRight = 3, kPadUp = 4, kPadDown = 5;
constexpr int kPadNew = 6, kPadDelete = 7, kPadConfirm = 9;
constexpr int kPadLeft2 = 10, kPadRight2 = 11, kPadUp2 = 12, kPadDown2 = 13;
constexpr int kStickA = 29, kStickB = 30;

Tolm::WString text(const char16_t* key) { return Tolm::localisation.text(key); }

Tolm::WString rowName(int row) { return u"BTN_P" + Tolm::widen(std::to_string(row)); }

void setLabel(const LayoutGUI& layout, const char16_t* name, const Tolm::WString& value) {
    if (auto* label = dynamic_cast<guiLabel*>(layout.element(name))) label->setText(value, 0, 1, true);
}

void showElement(const LayoutGUI& layout, const Tolm::WString& name, int ms) {
    if (ElementGUI* element = layout.element(name)) element->show(ms);
}

void hideElement(const LayoutGUI& layout, const Tolm::WString& name, int ms) {
    if (ElementGUI* element = layout.element(name)) element->hide(ms);
}

// Counts the profiles in takenSlots too, so it can be larger than the number the list offers.
int usedProfileCount() {
    std::vector<std::pair<int, Tolm::WString>> used;
    profileSlots(used);
    return static_cast<int>(used.size());
}

bool hasNonBlank(const Tolm::WString& name) { return !Tolm::removeSpaces(name).empty(); }

// The popup that asks this screen's questions: the first, unless it is already waiting below
// this screen (a question that signs players in brought the screen up), then the second. Null
// when both wait below.
PopupModul* freePopup() {
    for (PopupModul* popup : {static_cast<PopupModul*>(PopupModulInstance::instance()),
                              static_cast<PopupModul*>(PopupModulInstance2::instance())}) {
        if (popup->isRunning()) continue;
        // Asked for at start-up with the other screens; a start that skipped it gets it now.
        if (!popup->loaded) popup->load();
        return popup;
    }
    return nullptr;
}

// Passes once the player has no controller.
class ControllerGone : public PopupModul::Finisher {
public:
    explicit ControllerGone(int player) : player_(player) {}
    bool finished() override { return PlayerControls::instance()->deviceType(player_) == kControlsNone; }

private:
    int player_;
};

}  // namespace

SignInModul::SignInModul() {
    name = "SignInModul";
    setPlayerSignIn(this);
}

SignInModul::~SignInModul() {
    // Only the registered screen takes itself out, so destroying an older one does not unregister
    // its successor.
    if (playerSignIn() == this) setPlayerSignIn(nullptr);
}

Tolm::WString SignInModul::signIn(int signingPlayer, int& slot, Modul* parentScreen) {
    Tolm::WString answer;
    show(answer, signingPlayer, slot, true, parentScreen, true, 0);
    return answer;
}

void SignInModul::answerWith(const Tolm::WString& answer, int slot) {
    // From now on show returns this answer and slot at once, without running the screen or
    // changing the main player.
    answering_ = true;
    answer_ = answer;
    answerSlot_ = slot;
}

Tolm::WString SignInModul::show(Tolm::WString& answer, int signingPlayer, int& slot, bool manage, Modul* parentScreen,
                                bool withParentDrawn, int withParentUpdated) {
    if (answering_) {
        answer = answer_;
        slot = answerSlot_;
        return answer;
    }
    player = signingPlayer;
    GameState* game = GameState::instance();
    // The signing player is the main player while the screen is up; select, or the cancel in
    // update, puts the former one back.
    previousMainPlayer = game->mainPlayerIndex;
    game->setMainPlayer(player);
    const int type = PlayerControls::instance()->deviceType(player);
    padDevice = type == kControlsPad || type == kControlsOtherPad;
    management = manage;
    chosenSlot = -1;
    answer = run(parentScreen, withParentDrawn, withParentUpdated != 0);
    slot = chosenSlot;
    return answer;
}

void SignInModul::releaseProfileSlot(int slot) {
    // A slot that is not in the list, such as the guest's -1, changes nothing, so callers need not
    // check first.
    const auto found = std::find(takenSlots.begin(), takenSlots.end(), slot);
    if (found != takenSlots.end()) takenSlots.erase(found);
}

void SignInModul::loadResources() {
    Tolm::printLine("singin - START");
    layout.load("data/menu/new/signIn/");
    layout.loadAll(this);
    cursor = loadImage("data/menu/cursor.png", false);
    Tolm::printLine("singin - END");
}

guiButton* SignInModul::button(const Tolm::WString& buttonName) const {
    return dynamic_cast<guiButton*>(layout.element(buttonName));
}

bool SignInModul::clicked(const Tolm::WString& buttonName) const {
    const guiButton* found = button(buttonName);
    return found != nullptr && found->wasClicked();
}

bool SignInModul::focusMode() const { return guiFocusMode(-1) == kGuiFocusMode; }

bool SignInModul::padDown(int code) const {
    return Tolm::inputFloat(PlayerControls::instance()->deviceBinding(player).device, code) > 0.5f;
}

// `held` is the caller's memory of the last reading, one for each button. It has to be read on
// every tick: a skipped tick would miss the release and swallow the next press.
bool SignInModul::padPressedAnew(int code, bool& held) const {
    const bool down = padDown(code);
    const bool pressed = down && !held;
    held = down;
    return pressed;
}

// The label is shown by startNameEntry and hidden when the entry ends, so this also tells whether
// the name entry is up.
bool SignInModul::infoFullyShown() const {
    ElementGUI* info = layout.element(u"LABEL_Info");
    return info != nullptr && info->isShown();
}

int SignInModul::fillRows() {
    rows.clear();
    std::vector<std::pair<int, Tolm::WString>> used;
    profileSlots(used);
    // The guest comes first with slot -1, followed by the profiles nobody has taken. With slots 0,
    // 1 and 3 used and 1 taken the list is guest, 0, 3; a scrollOffset of 1 puts slot 0 into the
    // first row. `rows` holds only what is on show, so its index is the row number minus one.
    std::vector<std::pair<int, Tolm::WString>> entries{{-1, text(u"Gosc")}};
    for (const auto& profile : used)
        if (std::find(takenSlots.begin(), takenSlots.end(), profile.first) == takenSlots.end())
            entries.push_back(profile);
    for (int i = 0; i < kRows; ++i) {
        const size_t entry = static_cast<size_t>(i + scrollOffset);
        if (entry >= entries.size()) break;
        if (guiButton* row = button(rowName(i + 1))) row->setCaption(entries[entry].second, 0, 1);
        rows.push_back(entries[entry]);
    }
    return static_cast<int>(rows.size());
}

void SignInModul::setLoadingText() {
    // One more dot for each million of the clock, from none to three and round again: 6,500,000
    // gives 6 % 4, two dots.
    const int dots = static_cast<int>((Tolm::shellClock() / 1000000) % 4);
    setLabel(layout, u"LABEL_Loading", text(u"Wczytywanie_Profilu") + Tolm::WString(static_cast<size_t>(dots), u'.'));
}

void SignInModul::refreshHints() {
    Tolm::WString prefix = u"PC";
    // Set before the pad suffix is added, so this label has the PC text for pads as well until
    // startNameEntry gives it the pad's.
    setLabel(layout, u"LABEL_Info", Tolm::localisation.text(prefix + u"_Jak_Pisac"));
    if (padDevice) prefix += u"_Pad";
    if (guiButton* found = button(u"BTN_NEW")) found->setCaption(Tolm::localisation.text(prefix + u"_Stworz_Nowy"), 0, 1);
    if (guiButton* found = button(u"BTN_DELETE")) found->setCaption(Tolm::localisation.text(prefix + u"_Usun"), 0, 1);
    if (guiButton* found = button(u"BTN_SELECT")) found->setCaption(Tolm::localisation.text(prefix + u"_Wybierz"), 0, 1);
}

void SignInModul::start() {
    cancelled = false;
    // -1 stands for no choice made, no row highlighted and no name entry open.
    selectionMade = highlightedRow = entryRows = -1;
    layout.resetAll();
    lastDeviceType = PlayerControls::instance()->deviceType(player);
    // Buttons held as the screen starts were pressed for what ran before it.
    padNewHeld = padDown(kPadNew);
    padDeleteHeld = padDown(kPadDelete);
    scrollOffset = 0;
    setLabel(layout, u"LABEL_Header",
             text(u"Wybierz_Profil") + u" - " + text(u"SG_Player") + u" " + Tolm::widen(std::to_string(player + 1)));
    refreshHints();
    setLoadingText();

    const int filled = fillRows();
    for (int i = 1; i <= kRows; ++i) {
        guiButton* row = button(rowName(i));
        if (row == nullptr) continue;
        // The first row gets no neighbour above and the last none below; update looks for a move
        // up or down on those two rows to scroll the list.
        if (i > 1) row->setFocusUp(button(rowName(i - 1)));
        if (i < kRows) row->setFocusDown(button(rowName(i + 1)));
    }
    if (guiButton* first = button(u"BTN_P1")) first->setFocused(true);

    std::vector<Tolm::WString> hidden;
    // Rows without an entry stay hidden, and so does New when profiles may not be managed or all
    // nine slots are used.
    for (int i = filled + 1; i <= kRows; ++i) hidden.push_back(rowName(i));
    if (!management || usedProfileCount() >= kSlots) hidden.push_back(u"BTN_NEW");
    for (const char16_t* always : {u"LABEL_Info", u"LABEL_WiiControls", u"BTN_DELETE", u"LABEL_Loading"})
        hidden.push_back(always);
    if (!focusMode()) {
        hidden.push_back(u"BTN_SELECT");
        for (int i = 1; i <= kRows; ++i)
            if (guiButton* row = button(rowName(i))) row->setToggle(true);
    }
    layout.showAllExcept(kFadeMs, hidden);
}

void SignInModul::update() {
    GameState* game = GameState::instance();
    const int type = PlayerControls::instance()->deviceType(player);
    if (type == kControlsNone) {
        // The fade and the return of the main player happen once, although this branch is reached
        // on every tick without a controller.
        if (!cancelled) {
            cancelled = true;
            layout.hideAll(kFadeMs);
            game->setMainPlayer(previousMainPlayer);
        }
    } else if (!cancelled && type != lastDeviceType) {
        lastDeviceType = type;
        padDevice = type == kControlsPad || type == kControlsOtherPad;
        refreshHints();
    }

    layout.updateAll();

    // Once a choice or a cancel stands, no more input is read and `rows` is not refilled; the
    // screen only waits for its layout to be gone.
    if (selectionMade != -1 || cancelled) {
        if (layout.allHidden()) {
            Tolm::WString answer = kResultDone;
            if (cancelled) {
                // The highlighted row still names the slot that chooseRow took, as `rows` has not
                // changed since. Releasing it offers the profile again; if nothing had been
                // chosen, the slot is not in takenSlots and the release does nothing.
                const bool profileRow = highlightedRow > 0 && highlightedRow < static_cast<int>(rows.size());
                chosenSlot = profileRow ? rows[static_cast<size_t>(highlightedRow)].first : -1;
                releaseProfileSlot(chosenSlot);
                answer = u"CANCEL";
            } else if (chosenSlot != -1 && game->players[player].profile.slot != chosenSlot) {
                // The profile's files could not be read and the player plays as a guest: the
                // slot is nobody's, and the caller is told of the guest.
                releaseProfileSlot(chosenSlot);
                chosenSlot = -1;
            }
            PlayerControls::instance()->refreshListeners();
            // The screen pauses no sounds, so it resumes none: a resume here would give back the
            // pause of the level's pause menu (a pad plugged in while it is up) under the menu.
            finish(answer);
            return;
        }
        // select leaves the screen up when the profile is not ready. load() is asked again on each
        // tick, and the fade that lets the branch above finish starts only when it returns true.
        if (!cancelled && game->players[player].profile.load()) layout.hideAll(kFadeMs);
        return;
    }

    if (management)
        manageStep();
    else
        fillRows();

    if (focusMode()) {
        for (int i = 1; i <= kRows && i <= static_cast<int>(rows.size()); ++i) {
            if (!clicked(rowName(i))) continue;
            // Set first, because chooseRow and select both read it. Row 3 clicked with
            // scrollOffset 2 gives highlightedRow 2 and selectionMade 4, while the slot comes from
            // rows[2].
            highlightedRow = i - 1;
            chooseRow(i - 1 + scrollOffset);
            select();
            return;
        }
        guiButton* first = button(u"BTN_P1");
        guiButton* last = button(rowName(kRows));
        if (first != nullptr && first->isFocused() && first->lastMoveWasUp()) {
            std::printf("WWWWWWWWWWWWWWW \n");
            scrollUp();
        }
        if (last != nullptr && last->isFocused() && last->lastMoveWasDown()) {
            std::printf("ZZZZZZZZZZZZZZZZZZ \n");
            if (scrollOffset + kRows < usedProfileCount()) ++scrollOffset;
        }
    } else if (clicked(u"BTN_SELECT")) {
        guiButton* selectButton = button(u"BTN_SELECT");
        // The caption tells Back from a pad's letter hint within the name entry only: outside
        // it the button selects, even where a language gives it the same text as Back (two
        // missing keys both read "NULL").
        if (entryRows != -1 && selectButton->caption() == text(u"PC_Back")) {
            leaveNameEntry(usedProfileCount());
        } else if (highlightedRow >= 0 && highlightedRow < static_cast<int>(rows.size())) {
            // Any value but -1 marks the choice as made; the slot itself is taken from
            // highlightedRow.
            chooseRow(0);
            select();
            return;
        }
    }

    setLoadingText();
    if (clicked(u"BTN_UP")) {
        std::printf("WWWWWWWWWWWWWWW \n");
        scrollUp();
    }
    if (clicked(u"BTN_DOWN")) {
        std::printf("ZZZZZZZZZZZZZZZZZZ \n");
        // The length of the list as fillRows builds it: the profiles less the taken ones, plus the
        // guest. Five profiles with one taken make five entries.
        scrollDown(usedProfileCount() - static_cast<int>(takenSlots.size()) + 1);
    }
}

void SignInModul::chooseRow(int selection) {
    selectionMade = selection;
    // highlightedRow must lie inside `rows` here; both callers check that before the call.
    chosenSlot = rows[static_cast<size_t>(highlightedRow)].first;
    // The guest is not recorded as taken, so several players can be guests at once.
    if (chosenSlot != -1) takenSlots.push_back(chosenSlot);
}

void SignInModul::scrollUp() {
    if (scrollOffset > 0) --scrollOffset;
}

void SignInModul::scrollDown(int entries) {
    // The offset stops at entries - kRows, where the last row shows the last entry.
    if (scrollOffset + kRows < entries) ++scrollOffset;
}

void SignInModul::select() {
    GameState* game = GameState::instance();
    game->setMainPlayer(previousMainPlayer);
    // The first row goes straight to the fade without touching the player's profile; the other
    // rows assign their slot and load it.
    if (highlightedRow > 0) {
        PlayerProfile& profile = game->players[player].profile;
        profile.assignSlot(chosenSlot);
        // A load that is not finished hides the rows and buttons but shows the loading label,
        // which keeps allHidden false, so update goes on asking until the profile is there.
        if (!profile.load()) {
            for (int i = 1; i <= kRows; ++i) hideElement(layout, rowName(i), kFadeMs);
            for (const char16_t* element : {u"BTN_NEW", u"BTN_DELETE", u"BTN_SELECT", u"LABEL_Info"})
                hideElement(layout, element, kFadeMs);
            showElement(layout, u"LABEL_Loading", kFadeMs);
            return;
        }
    }
    layout.hideAll(kFadeMs);
}

void SignInModul::manageStep() {
    // Refilled before anything else, since the delete and highlight steps below index `rows`. It
    // also writes the first row's own caption, which the name entry must overwrite later in the
    // same step.
    const int filled = fillRows();
    const int used = usedProfileCount();
    const bool focus = focusMode();
    // Read on every step, so that a press is new only once: held on through the question it
    // asked, or through the name entry it began, it asks nothing again until it is let go.
    const bool padNew = padPressedAnew(kPadNew, padNewHeld);
    const bool padDelete = padPressedAnew(kPadDelete, padDeleteHeld);

    // With the info label up the entry is already open, so the pad's button does not begin a
    // second one over the name being spelled.
    if (used < kSlots && (clicked(u"BTN_NEW") || (focus && padNew && !infoFullyShown())))
        startNameEntry(filled, used);

    if (entryRows == -1 && highlightedRow > 0 &&
        (clicked(u"BTN_DELETE") || (focus && padDelete && !infoFullyShown())))
        askDelete(filled);

    if (entryRows == -1) {
        highlightRows();
        return;
    }

    // Only the phase counts: kept within one period, the count never passes the int range.
    blinkTimer = blinkTimer % 1000 + 10;
    const int type = PlayerControls::instance()->deviceType(player);
    const bool aimed = type == kControlsAimedA || type == kControlsAimedB;
    const bool keyboard = !focus && !aimed;
    // Letters typed in the same tick as Enter belong to the name: they are taken first.
    if (keyboard) typeOnKeyboard();

    // During the entry BTN_DELETE carries the Continue caption, so a click on it confirms. Pad and
    // Enter are read as held, not as new presses; the wait for the info label keeps a button
    // already down from confirming as soon as the entry opens.
    const bool confirmed =
        focus ? padDown(kPadConfirm) : (Tolm::keyDown(kEnterKey) != 0 || clicked(u"BTN_DELETE"));
    if (confirmed && infoFullyShown() && hasNonBlank(typedName)) {
        confirmName(used);
        return;
    }
    if (!keyboard) turnWheel();
}

void SignInModul::startNameEntry(int filled, int used) {
    (void)used;
    // The wheel keeps one index into the language's letters for each place of the name, and starts
    // with the first letter in the first place.
    wheelLetters.assign(1, 0);
    wheelPosition = 0;
    wheelArmed = true;
    // With every row filled the entry does not begin: entryRows stays -1 and the rows go on being
    // browsed.
    if (filled >= kRows) return;
    // The count grows by ten a step and the cursor shows from 500, so it first appears on the 15th
    // step.
    blinkTimer = 350;
    typedName.clear();
    // Letters typed before the entry began (on earlier screens, while the rows were browsed)
    // wait in the input's ring: they are not part of the name.
    while (Tolm::nextTypedChar() != 0) {
    }
    guiButton* selectButton = button(u"BTN_SELECT");
    guiButton* newButton = button(u"BTN_NEW");
    guiButton* deleteButton = button(u"BTN_DELETE");
    if (focusMode()) {
        if (selectButton != nullptr) selectButton->setCaption(text(u"Pad_Zmiana_Litery"), 0, 1);
        if (newButton != nullptr) newButton->setCaption(text(u"Pad_Nastepna_Litera"), 0, 1);
        if (deleteButton != nullptr) deleteButton->setCaption(text(u"Pad_Zatwierdz"), 0, 1);
        for (const char16_t* element : {u"BTN_SELECT", u"BTN_NEW", u"BTN_DELETE"}) showElement(layout, element, kFadeMs);
        setLabel(layout, u"LABEL_Info", text(u"Pad_Jak_Pisac"));
    } else {
        if (selectButton != nullptr) {
            selectButton->setCaption(text(u"PC_Back"), 0, 1);
            selectButton->show(kFadeMs);
        }
        if (deleteButton != nullptr) {
            deleteButton->setCaption(text(u"PC_Continue"), 0, 1);
            deleteButton->show(kFadeMs);
        }
        hideElement(layout, u"BTN_NEW", kFadeMs);
        setLabel(layout, u"LABEL_Info", text(u"PC_Jak_Pisac"));
    }
    // The first row becomes the text field: the typed name is written into its caption on each
    // step. Disabled, it cannot be clicked as a profile meanwhile.
    if (guiButton* first = button(u"BTN_P1")) first->disable();
    for (int i = 2; i <= filled + 1 && i <= kRows; ++i) hideElement(layout, rowName(i), kFadeMs);
    showElement(layout, u"LABEL_Info", kFadeMs);
    // Set last, as any value but -1 turns manageStep from browsing to name entry. leaveNameEntry
    // uses the number to bring back as many rows.
    entryRows = filled;
}

int SignInModul::deletableSlot(int row) const {
    // The first row is refused whatever it holds, as is a row past the list. A slot that is unused
    // or taken by a player also gives -1, so a result of 0 or more names a profile that may be
    // deleted now.
    if (row <= 0 || row >= static_cast<int>(rows.size())) return -1;
    const int slot = rows[static_cast<size_t>(row)].first;
    if (slot < 0 || slot >= kSlots || !profileSlots().slots[slot].used) return -1;
    if (std::find(takenSlots.begin(), takenSlots.end(), slot) != takenSlots.end()) return -1;
    return slot;
}

void SignInModul::askDelete(int filled) {
    const int slot = deletableSlot(highlightedRow);
    if (slot < 0) return;
    // Only this player answers the question: once the player's controller is gone nobody can,
    // and the question ends unanswered so that the screen can cancel.
    ControllerGone controllerGone(player);
    PopupModul* const question = freePopup();
    if (question == nullptr) return;
    const Tolm::WString answer = question->showTwoButtons(text(u"Delete_Profile?"), text(u"Yes"), text(u"No"), this,
                                                          PopupModul::kFocusLeft, true, false, false, false,
                                                          &controllerGone);
    // Yes is the left button, so any other outcome, including a question that ended unanswered,
    // deletes nothing.
    if (answer != kAnswerLeft) return;
    // The question ran other screens' ticks: the row must still stand for that profile.
    if (deletableSlot(highlightedRow) != slot) return;
    // A profile that could not be deleted keeps its row.
    if (!deleteProfile(slot)) return;
    if (focusMode()) {
        for (int i = 1; i <= filled; ++i)
            if (guiButton* row = button(rowName(i))) row->setFocused(false);
        if (guiButton* first = button(u"BTN_P1")) first->setFocused(true);
    }
    // `filled` was counted before the deletion: with the guest and three profiles on show it is 4,
    // and row 4 is the one left over. fillRows gives the remaining rows their new captions on the
    // next step.
    hideElement(layout, rowName(filled), 0);
    // In focus mode the focus has just moved to the first row, so the highlight goes there too;
    // with a mouse nothing is highlighted until the next click.
    highlightedRow = focusMode() ? 0 : -1;
    if (management && usedProfileCount() < kSlots) showElement(layout, u"BTN_NEW", kFadeMs);
}

void SignInModul::highlightRows() {
    const int filled = static_cast<int>(rows.size());
    if (focusMode()) {
        // In focus mode the highlight simply follows the focus and is found anew on every step.
        highlightedRow = -1;
        for (int i = 0; i < filled; ++i) {
            guiButton* row = button(rowName(i + 1));
            if (row != nullptr && row->isFocused()) highlightedRow = i;
        }
    } else {
        for (int i = 0; i < filled; ++i) {
            if (!clicked(rowName(i + 1))) continue;
            // A second click on the highlighted row clears the highlight, while a click on another
            // row moves it there.
            highlightedRow = highlightedRow == i ? -1 : i;
            break;
        }
    }
    // Every row is set, not just the clicked one: the rows are toggle buttons, and this keeps at
    // most one of them checked.
    for (int i = 0; i < kRows; ++i)
        if (guiButton* row = button(rowName(i + 1))) row->setChecked(i == highlightedRow);
    if (management) {
        // The first row cannot be deleted, so Delete shows only from the second row on.
        if (highlightedRow > 0)
            showElement(layout, u"BTN_DELETE", kFadeMs);
        else
            hideElement(layout, u"BTN_DELETE", kFadeMs);
    }
    if (!focusMode()) {
        if (highlightedRow == -1)
            hideElement(layout, u"BTN_SELECT", kFadeMs);
        else
            showElement(layout, u"BTN_SELECT", kFadeMs);
    }
}

void SignInModul::confirmName(int usedBefore) {
    (void)usedBefore;
    // A pad confirms with select: held on, it would click the row that comes back under the
    // focus once the rows have faded in.
    takeHeldSelect();
    const int slot = createProfile(typedName);
    // Puts back the captions of New, Delete and Select that the name entry had replaced.
    refreshHints();
    hideElement(layout, u"LABEL_Info", kFadeMs);
    // Counted after the creation: with the ninth profile made there is no room for another.
    if (usedProfileCount() >= kSlots)
        hideElement(layout, u"BTN_NEW", kFadeMs);
    else
        showElement(layout, u"BTN_NEW", kFadeMs);
    if (guiButton* first = button(u"BTN_P1")) first->enable();
    // The new profile takes the lowest free slot, which need not be the last row: its row is
    // the one highlighted. A creation that failed highlights nothing.
    const int filled = fillRows();
    for (int i = 2; i <= filled; ++i) showElement(layout, rowName(i), kFadeMs);
    highlightedRow = -1;
    for (int i = 1; slot >= 0 && i < filled; ++i)
        if (rows[static_cast<size_t>(i)].first == slot) highlightedRow = i;
    // In focus mode a click on a row chooses it, and highlightRows finds the highlight again from
    // the focus on the next step, so Select stays on show even without a highlighted row.
    if (highlightedRow > 0 || focusMode())
        showElement(layout, u"BTN_SELECT", kFadeMs);
    else
        hideElement(layout, u"BTN_SELECT", kFadeMs);
    if (highlightedRow > 0)
        showElement(layout, u"BTN_DELETE", kFadeMs);
    else
        hideElement(layout, u"BTN_DELETE", kFadeMs);
    // The next step browses rows again. The typed name is left as it is, since startNameEntry
    // clears it.
    entryRows = -1;
}

void SignInModul::leaveNameEntry(int used) {
    if (guiButton* found = button(u"BTN_NEW")) found->setCaption(text(u"PC_Stworz_Nowy"), 0, 1);
    if (guiButton* found = button(u"BTN_SELECT")) found->setCaption(text(u"PC_Wybierz"), 0, 1);
    if (guiButton* found = button(u"BTN_DELETE")) found->setCaption(text(u"PC_Usun"), 0, 1);
    hideElement(layout, u"LABEL_Info", kFadeMs);
    // Only for the moment: highlightRows decides on the next step, from the highlighted row,
    // whether Delete and Select remain.
    if (management) showElement(layout, u"BTN_DELETE", kFadeMs);
    if (used >= kSlots)
        hideElement(layout, u"BTN_NEW", kFadeMs);
    else
        showElement(layout, u"BTN_NEW", kFadeMs);
    showElement(layout, u"BTN_SELECT", kFadeMs);
    if (guiButton* first = button(u"BTN_P1")) {
        first->enable();
        // The first row was on show as the text field. Hidden at once, it fades in together with
        // the other rows in the loop below.
        first->hide(0);
    }
    for (int i = 1; i <= entryRows && i <= kRows; ++i) showElement(layout, rowName(i), kFadeMs);
    entryRows = -1;
}

void SignInModul::typeOnKeyboard() {
    const std::vector<Tolm::WString> letters = lettersOf(Tolm::localisation.letters(), false);
    // Both halves of a pair come in one batch of typed units.
    TypedLetters typedLetters;
    for (int typed = Tolm::nextTypedChar(); typed != 0; typed = Tolm::nextTypedChar()) {
        // The loop goes on instead of returning, so that the input's ring is emptied even when the
        // language gives no letters.
        if (letters.empty()) continue;
        if (typed == kBackspace) {
            std::vector<Tolm::WString> name = lettersOf(typedName, true);
            // Backspace takes the last letter whole: one unit, or two for a surrogate pair. Stray
            // halves count as letters here, so the size removed always matches the end of the
            // text.
            if (!name.empty()) typedName.resize(typedName.size() - name.back().size());
            continue;
        }
        // Typed characters are UTF-16 units; anything else is no character of a name.
        if (typed < 0 || typed > 0xFFFF) continue;
        const Tolm::WString character = typedLetters.take(static_cast<char16_t>(typed));
        if (character.empty()) continue;
        // The limit counts letters, not units, so a pair uses one place. It is tested after take,
        // so a pair beyond the limit is dropped as a whole.
        if (lettersOf(typedName, true).size() >= static_cast<size_t>(kMaxNameLength)) continue;
        if (std::find(letters.begin(), letters.end(), character) == letters.end()) continue;
        // A name cannot begin with a space, though later spaces are kept if the language's letters
        // include one.
        if (character == u" " && typedName.empty()) continue;
        typedName += character;
    }
    // The count runs in tens, so the underscore shows from 500 to 990 and is away for the other
    // half of the period.
    const bool cursorOn = (blinkTimer / 500) % 2 == 1;
    if (guiButton* first = button(u"BTN_P1")) first->setCaption(cursorOn ? typedName + u"_" : typedName, 0, 1);
    // BTN_DELETE is the Continue button here and shows only when there is a name to confirm.
    if (hasNonBlank(typedName))
        showElement(layout, u"BTN_DELETE", kFadeMs);
    else
        hideElement(layout, u"BTN_DELETE", kFadeMs);
}

// Spells the name with a stick or the pad's buttons: up and down turn the letter at wheelPosition,
// left and right move between places. wheelArmed allows one move for each push. typedName is
// rebuilt from the indices on every step, so wheelLetters is what counts and a change made to
// typedName alone would be lost.
void SignInModul::turnWheel() {
    const std::vector<Tolm::WString> letters = lettersOf(Tolm::localisation.letters(), false);
    if (letters.empty() || wheelLetters.empty()) return;
    const int slot = PlayerControls::instance()->deviceBinding(player).device;
    const Tolm::Vec2 a = Tolm::inputVec2(slot, kStickA);
    const Tolm::Vec2 b = Tolm::inputVec2(slot, kStickB);
    auto pad = [slot](int code) { return Tolm::inputFloat(slot, code); };
    float horizontal = std::fabs(a.x) > std::fabs(b.x) ? a.x : b.x;
    // The stick pushed further decides; short of the edge the buttons replace it. Their sum gives
    // right as positive, and left and right held together cancel to 0.
    if (std::fabs(horizontal) < kEdge) horizontal = pad(kPadRight) - pad(kPadLeft) - pad(kPadLeft2) + pad(kPadRight2);
    float vertical = std::fabs(a.y) > std::fabs(b.y) ? a.y : b.y;
    if (std::fabs(vertical) < kEdge) vertical = pad(kPadDown) - pad(kPadUp) - pad(kPadUp2) + pad(kPadDown2);

    const int count = static_cast<int>(letters.size());
    wheelPosition = std::clamp(wheelPosition, 0, static_cast<int>(wheelLetters.size()) - 1);
    int& letter = wheelLetters[static_cast<size_t>(wheelPosition)];
    if (wheelArmed && (vertical > kEdge || vertical < -kEdge)) {
        // Adding count - 1 steps back without going negative: with 26 letters, index 0 turns to
        // 25, and forward from 25 it returns to 0.
        letter = vertical > kEdge ? (letter + 1) % count : (letter + count - 1) % count;
        wheelArmed = false;
        // Restarts the blink in its off half, so the letter just turned to is seen before the
        // underscore covers it.
        blinkTimer = 0;
    }
    typedName.clear();
    // The clamp keeps an index inside the alphabet even if the language's letters have become
    // fewer since it was set.
    for (int index : wheelLetters) typedName += letters[static_cast<size_t>(std::clamp(index, 0, count - 1))];

    if (wheelArmed && horizontal > kEdge) {
        wheelPosition = (wheelPosition + 1) % kMaxNameLength;
        // typedName was built before this move, so the new letter is added by hand for this step.
        // From indices [3] at place 0 the wheel goes to place 1 and becomes [3, 0].
        if (wheelPosition == static_cast<int>(wheelLetters.size())) typedName += letters[0];
        if (wheelLetters.size() < static_cast<size_t>(kMaxNameLength)) wheelLetters.push_back(0);
        wheelArmed = false;
    } else if (wheelArmed && horizontal < -kEdge) {
        // Moving left from an unturned last letter takes it back: [3, 0] at place 1 becomes [3] at
        // place 0. From the first place the cursor goes round to the last.
        if (wheelPosition > 0 && wheelLetters[static_cast<size_t>(wheelPosition)] == 0) wheelLetters.pop_back();
        wheelPosition = wheelPosition == 0 ? static_cast<int>(wheelLetters.size()) - 1 : wheelPosition - 1;
        wheelArmed = false;
    }
    wheelPosition = std::clamp(wheelPosition, 0, static_cast<int>(wheelLetters.size()) - 1);

    showNameWithCursor(wheelPosition);
    // The buttons are tested one by one as well, since opposite ones held together add up to 0 and
    // would otherwise look released.
    const bool released = pad(kPadLeft) <= 0.5f && pad(kPadRight) <= 0.5f && pad(kPadUp) <= 0.5f && pad(kPadDown) <= 0.5f;
    if (std::fabs(horizontal) <= kEdge && std::fabs(vertical) <= kEdge && released) wheelArmed = true;
    if (hasNonBlank(typedName))
        showElement(layout, u"BTN_DELETE", kFadeMs);
    else
        hideElement(layout, u"BTN_DELETE", kFadeMs);
}

void SignInModul::showNameWithCursor(int position) {
    std::vector<Tolm::WString> letters = lettersOf(typedName, true);
    // The underscore replaces the letter under the cursor instead of following the name, so the
    // shown length stays the same while it blinks. A position outside the name shows no cursor.
    if ((blinkTimer / 500) % 2 == 1 && position >= 0 && position < static_cast<int>(letters.size()))
        letters[static_cast<size_t>(position)] = u"_";
    Tolm::WString shown;
    for (const Tolm::WString& letter : letters) shown += letter;
    if (guiButton* first = button(u"BTN_P1")) first->setCaption(shown, 0, 1);
}

void SignInModul::render() {
    layout.drawAll();
    // Drawn after the layout, so that the signing player's cursor lies over the rows and buttons.
    drawPlayerCursor(cursor, player);
    GameState::instance()->drawBubble();
}
