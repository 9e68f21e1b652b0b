#pragma once
// The online login dialog: a nick and a password typed into two fields, sent to the online
// services; a login that works stores the nick in the main player's profile and saves it.
// The password is shown masked and wiped from the dialog when it closes or starts again.
// The fields take printable ASCII; the nick field starts with the profile's nick when that is
// all such characters, and empty otherwise.
//
// Main thread only.
#include <string>

#include "engine/core/WideString.h"
#include "game/gui/LayoutGUI.h"
#include "game/shell/Modul.h"
#include "game/shell/Singleton.h"

namespace Tolm {
class Image;
}

class GameSpyLogInModul : public Modul, public Singleton<GameSpyLogInModul> {
public:
    using Singleton<GameSpyLogInModul>::instance;

    static constexpr int kIdle = 0;
    static constexpr int kEditingNick = 1;
    static constexpr int kEditingPassword = 2;
    static constexpr int kWaiting = 3;
    static constexpr int kClosing = 4;
    static constexpr size_t kFieldLength = 20;

    GameSpyLogInModul();
    ~GameSpyLogInModul() override;

    void update() override;
    void render() override;
    void start() override;
    void loadResources() override;
    void refreshHints() override {}

    LayoutGUI layout;
    Tolm::Image* cursor = nullptr;
    int state = kIdle;
    // "DONE" or "CANCELED", handed on once the dialog has faded out.
    Tolm::WString closingResult;
    std::string nick;
    std::string password;
    int timer = 0;
    int dots = 0;

private:
    bool clicked(const char16_t* name) const;
    void setInfo(const char16_t* key, const Tolm::WString& suffix = {});
    // One tick of typing into the field, the caption with the blinking cursor.
    void edit(std::string& field, bool masked);
    void showField(const std::string& field, bool masked, bool withCursor);
    // Drops the typed characters still waiting and restarts the blink.
    void switchField();
    void sendLogin(const std::string& shown, bool masked);
    void waitForLogin();
    void close(const Tolm::WString& answer);
    void wipePassword();
    void updateState();

    // Enter was down on the previous tick: the key that left the nick field does not also send
    // the login when two ticks see the same poll of the keys.
    bool enterHeld_ = false;
};
