#pragma once
// Modal message boxes above the running screen: a message with no button, one, two or three,
// answering which button was pressed ("LEFT", "RIGHT", "CENTER"), or "MAINPLAYER_CHANGED" at
// once while the game state asks to leave. A box without buttons ends when its end test says
// so. The answer comes once every element has faded out after the click.
#include <string>

#include "engine/core/WideString.h"
#include "game/gui/LayoutGUI.h"
#include "game/shell/Modul.h"
#include "game/shell/Singleton.h"

namespace Tolm {
class Image;
}

class PopupModul : public Modul {
public:
    // The end test of a box without buttons, or of a question nobody may be left to answer.
    class Finisher {
    public:
        virtual ~Finisher() = default;
        // True once the box is to end.
        virtual bool finished() = 0;
    };

    static constexpr int kNoButtons = 0;
    static constexpr int kCentreButton = 1;
    static constexpr int kTwoButtons = 2;
    static constexpr int kThreeButtons = 3;
    // Focus on the left button; any other value focuses the right one.
    static constexpr int kFocusLeft = 1;
    static constexpr int kFocusRight = 2;

    PopupModul();

    // Texts come localised.
    Tolm::WString showOneButton(const Tolm::WString& message, const Tolm::WString& centre, Modul* parent,
                                bool drawParent, bool updateParent, bool onInfo2, bool updatePlayers);
    // With an end test the box also ends, answering nothing, once the test passes.
    Tolm::WString showTwoButtons(const Tolm::WString& message, const Tolm::WString& left, const Tolm::WString& right,
                                 Modul* parent, int focus, bool drawParent, bool updateParent, bool onInfo2,
                                 bool updatePlayers, Finisher* endWhen = nullptr);
    Tolm::WString showThreeButtons(const Tolm::WString& message, const Tolm::WString& left,
                                   const Tolm::WString& centre, const Tolm::WString& right, Modul* parent, int focus,
                                   bool drawParent, bool updateParent, bool onInfo2, bool updatePlayers);
    // Keeps the end test for the run; the box answers what was pending (empty) when it passes.
    Tolm::WString showUntil(const Tolm::WString& message, Finisher* test, Modul* parent, bool drawParent,
                            bool updateParent, bool onInfo2, bool updatePlayers);

    void update() override;
    void render() override;
    void start() override;
    void loadResources() override;
    void refreshHints() override {}

    Finisher* endTest = nullptr;
    bool messageOnInfo2 = false;
    bool updatesPlayers = false;
    int initialFocus = kFocusLeft;
    int buttonMode = kNoButtons;
    Tolm::WString pendingResult;
    Tolm::WString message;
    Tolm::WString centreCaption;
    Tolm::WString leftCaption;
    Tolm::WString rightCaption;
    Tolm::Image* cursorImage = nullptr;
    LayoutGUI layout;

private:
    Tolm::WString show(Modul* parent, bool drawParent, bool updateParent, bool onInfo2, bool updatePlayers);
    // Clicked in the element's last update.
    bool clicked(const char16_t* buttonName) const;
};

class PopupModulInstance : public PopupModul, public Singleton<PopupModulInstance> {
public:
    PopupModulInstance() { name = "PopupModulInstance"; }
    using Singleton<PopupModulInstance>::instance;
};

class PopupModulInstance2 : public PopupModul, public Singleton<PopupModulInstance2> {
public:
    PopupModulInstance2() { name = "PopupModulInstance2"; }
    using Singleton<PopupModulInstance2>::instance;
};
