/*
 * Runs the login dialog as a state machine that update advances by one step per tick: idle,
 * editing the nick, editing the password, waiting for the services, closing. Button clicks and
 * keys choose the next state, and typed characters go into the field that the state names. The
 * nick and password stay in the dialog while a request runs, so a failed login returns to idle
 * with both kept for another try. A success or a cancel goes through close, which wipes the
 * password at once and holds the answer back until the layout has faded out.
 */
#include "game/menus/profile/GameSpyLogInModul.h"

#include <algorithm>
#include <cstring>

#include "engine/strings/WideNarrow.h"
#include "game/gui/guiButton.h"
#include "game/gui/guiLabel.h"
#include "game/profiles/OnlineServices.h"
#include "game/shell/Localisation.h"
#include "game/shell/ScreenResults.h"
#include "game/state/GameState.h"
#include "input/Input.h"

namespace {

constexpr int kFadeMs = 350;
constexpr unsigned kEnterKey = 13;
constexpr unsigned kTabKey = 9;
constexpr int kBackspace = 8;
// At one count per tick of waiting, the dots after the progress text change every 50 ticks and run
// 0, 1, 2, 3, then 0 again.
constexpr int kDotTicks = 50;

Tolm::WString text(const char16_t* key) { return Tolm::localisation.text(key); }

// The characters a field takes from the keyboard.
bool typeableInField(int character) { return character >= 32 && character <= 127; }

}  // namespace

GameSpyLogInModul::GameSpyLogInModul() { name = "GameSpyLogInModul"; }

GameSpyLogInModul::~GameSpyLogInModul() { wipePassword(); }

void GameSpyLogInModul::loadResources() {
    cursor = loadImage("data/menu/cursor.png", false);
    layout.load("data/menu/new/gameSpyLogIn/");
    layout.loadAll(this);
}

// An element that is absent from the layout, or is no button, reads as not clicked, so the state
// machine needs no null checks of its own.
bool GameSpyLogInModul::clicked(const char16_t* buttonName) const {
    const auto* button = dynamic_cast<const guiButton*>(layout.element(buttonName));
    return button != nullptr && button->wasClicked();
}

void GameSpyLogInModul::setInfo(const char16_t* key, const Tolm::WString& suffix) {
    if (auto* label = dynamic_cast<guiLabel*>(layout.element(u"LABEL_Info"))) label->setText(text(key) + suffix, 0, 1, true);
}

// Clearing the string changes its size but need not erase its bytes, so they are overwritten
// first, while the size still tells how many there are. This runs on start, on close and on
// destruction.
void GameSpyLogInModul::wipePassword() {
    // The typed password must not linger in memory once the dialog is done with it.
    if (!password.empty()) explicit_bzero(password.data(), password.size());
    password.clear();
    // Room for the longest password, so that typing never leaves a copy in a freed buffer.
    password.reserve(kFieldLength + 1);
}

// The members outlive a showing of the dialog, so each start resets state, fields and counters.
// The captions are emptied and then filled before the layout is shown.
void GameSpyLogInModul::start() {
    state = kIdle;
    layout.resetAll();
    nick.clear();
    wipePassword();
    timer = 0;
    dots = 0;
    auto label = [this](const char16_t* element, const char16_t* key) {
        if (auto* found = dynamic_cast<guiLabel*>(layout.element(element))) found->setText(text(key), 0, 1, true);
    };
    auto caption = [this](const char16_t* element, const Tolm::WString& value) {
        if (auto* found = dynamic_cast<guiButton*>(layout.element(element))) found->setCaption(value, 0, 1);
    };
    label(u"LABEL_Header", u"GSTitle");
    caption(u"BTN_OK", text(u"GSOK"));
    caption(u"BTN_CANCEL", text(u"GSCancel"));
    caption(u"BTN_LogIn", {});
    caption(u"BTN_Pass", {});
    label(u"LABEL_LogInInfo", u"GSLoginInfo");
    label(u"LABEL_LogInPassInfo", u"GSPassInfo");
    label(u"LABEL_Info", u"GSInfo");
    // The field holds only what can be typed into it; a stored nick with anything else would be
    // cut to other characters here, and a login would save it so. The field starts empty then.
    const Tolm::WString& stored = GameState::instance()->mainPlayer().profile.onlineName;
    // An empty stored nick passes this test as well and gives an empty field.
    const bool typeable = std::all_of(stored.begin(), stored.end(), [](char16_t c) { return typeableInField(c); });
    nick = typeable ? Tolm::narrow(stored) : std::string();
    caption(u"BTN_LogIn", Tolm::widen(nick));
    layout.showAll(kFadeMs);
}

// The masked flag also picks the button: true writes stars to the password button, false writes
// plain text to the nick button. A four-character password with the cursor on shows as "****_".
void GameSpyLogInModul::showField(const std::string& field, bool masked, bool withCursor) {
    Tolm::WString shown = masked ? Tolm::WString(field.size(), u'*') : Tolm::widen(field);
    // edit adds 10 per tick, so a timer from 500 to 990 shows the underscore and the rest of the
    // period hides it: 50 ticks each way.
    if (withCursor && (timer / 500) % 2 == 1) shown += u"_";
    if (auto* button = dynamic_cast<guiButton*>(layout.element(masked ? u"BTN_Pass" : u"BTN_LogIn")))
        button->setCaption(shown, 0, 1);
}

// Takes at most one waiting character per tick. A field of 20 characters or more accepts nothing
// but backspace; a longer nick from the profile is kept whole until it is shortened.
void GameSpyLogInModul::edit(std::string& field, bool masked) {
    // Only the blink's phase counts: kept within one period, the count never passes the int range.
    timer = timer % 1000 + 10;
    const int typed = Tolm::nextTypedChar();
    if (typed >= 1 && typed <= 127) {
        if (typed == kBackspace) {
            if (!field.empty()) {
                field.back() = '\0';
                field.pop_back();
            }
        } else if (typeableInField(typed) && field.size() < kFieldLength) {
            field += static_cast<char>(typed);
        }
    }
    showField(field, masked, true);
}

// Characters typed while no field was being edited are still queued. Without this drain they would
// land in the field that is opened next.
void GameSpyLogInModul::switchField() {
    while (Tolm::nextTypedChar() != 0) {
    }
    timer = 0;
}

// The field being edited is repainted without its cursor, because edit no longer runs while
// waiting and an underscore shown at that moment would stay.
void GameSpyLogInModul::sendLogin(const std::string& shown, bool masked) {
    requestOnlineLogin(nick, password);
    timer = 0;
    dots = 0;
    setInfo(u"GSInProgress");
    showField(shown, masked, false);
    state = kWaiting;
}

// The password can go before the fade ends: a login has already been requested with it, and a
// cancel has no use for it.
void GameSpyLogInModul::close(const Tolm::WString& answer) {
    layout.hideAll(kFadeMs);
    closingResult = answer;
    state = kClosing;
    wipePassword();
}

void GameSpyLogInModul::waitForLogin() {
    if (clicked(u"BTN_CANCEL")) {
        // The request stays with the services; its answer shows on the next wait.
        setInfo(u"GSInfo");
        state = kIdle;
        return;
    }
    // 1 stores and saves the nick, then closes; -1 to -4 show their message and return to idle
    // without wiping anything. Any other value keeps waiting with the text unchanged.
    switch (pollOnlineLogin()) {
    case 0:
        // A whole number of dot steps: the count stays small and the dots keep their pace.
        timer = timer % (20 * kDotTicks) + 1;
        if (timer % kDotTicks == 0) dots = (dots + 1) % 4;
        setInfo(u"GSInProgress", Tolm::WString(static_cast<size_t>(dots), u'.'));
        break;
    case 1: {
        PlayerProfile& profile = GameState::instance()->mainPlayer().profile;
        profile.onlineName = Tolm::widen(nick);
        profile.save();
        setInfo(u"GSSuccess");
        close(kResultDone);
        break;
    }
    case -1: setInfo(u"GSNetworkError"); state = kIdle; break;
    case -2: setInfo(u"GSInvalid"); state = kIdle; break;
    case -3: setInfo(u"GSTempUnavailable"); state = kIdle; break;
    case -4: setInfo(u"GSUnavailable"); state = kIdle; break;
    default: break;
    }
}

void GameSpyLogInModul::update() {
    layout.updateAll();
    updateState();
    // Recorded after the state step, so that updateState compares against the previous tick. Set
    // earlier, it would equal the current key state and Enter could not send the login.
    enterHeld_ = Tolm::keyDown(kEnterKey) != 0;
}

void GameSpyLogInModul::updateState() {
    switch (state) {
    case kIdle:
        if (clicked(u"BTN_LogIn")) {
            switchField();
            state = kEditingNick;
        } else if (clicked(u"BTN_Pass")) {
            switchField();
            state = kEditingPassword;
        } else if (clicked(u"BTN_OK")) {
            // No field shows a cursor in idle, so the login is sent here without the repaint that
            // sendLogin does.
            requestOnlineLogin(nick, password);
            timer = 0;
            dots = 0;
            setInfo(u"GSInProgress");
            state = kWaiting;
        } else if (clicked(u"BTN_CANCEL")) {
            close(u"CANCELED");
        }
        break;
    case kEditingNick:
        if (clicked(u"BTN_Pass") || Tolm::keyDown(kEnterKey) != 0 || Tolm::keyDown(kTabKey) != 0) {
            switchField();
            showField(nick, false, false);
            state = kEditingPassword;
        } else if (clicked(u"BTN_OK")) {
            sendLogin(nick, false);
        } else if (clicked(u"BTN_CANCEL")) {
            close(u"CANCELED");
        } else {
            edit(nick, false);
        }
        break;
    case kEditingPassword:
        if (clicked(u"BTN_LogIn")) {
            switchField();
            showField(password, true, false);
            state = kEditingNick;
        } else if (clicked(u"BTN_OK") || (Tolm::keyDown(kEnterKey) != 0 && !enterHeld_)) {
            sendLogin(password, true);
        } else if (clicked(u"BTN_CANCEL")) {
            close(u"CANCELED");
        } else {
            edit(password, true);
        }
        break;
    case kWaiting:
        waitForLogin();
        break;
    default:
        // Reached in the closing state. The caller gets its result once every element is hidden,
        // so the last message stays visible during the fade.
        if (layout.allHidden()) finish(closingResult);
        break;
    }
}

void GameSpyLogInModul::render() {
    layout.drawAll();
    drawPlayerCursor(cursor, GameState::instance()->mainPlayerIndex);
}
