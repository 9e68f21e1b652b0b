#pragma once
// The screen every long load runs through. Given a mode (LoadingModes.h) and the screens to
// load, it makes sure the screens it needs itself are ready, asks each listed screen to load and
// runs until every listed screen is loaded and the background loader's queue is empty. It
// answers "Load Successful", or "MAINPLAYER_CHANGED" at the end of a level's load while the
// game state asks to leave. A screen whose resources failed counts as loaded, so a failed load
// ends the screen too; a level that failed is told to the player in a box over the screen, in
// place of the prompt to go on. While it waits it logs every 5 s what is still loading.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/WideString.h"
#include "game/gui/LayoutGUI.h"
#include "game/menus/LoadingModes.h"
#include "game/menus/PopupModul.h"
#include "game/shell/Modul.h"
#include "game/shell/Singleton.h"

namespace Tolm {
class Image;
class Sound_Buffer;
}  // namespace Tolm

// Process-wide: the hint cycle's shown flag (starts set) and the font loader's menu-font flag.
extern uint8_t hintShown;

class LoadingModul : public Modul, public Singleton<LoadingModul> {
public:
    // Passes once more than 2000 ms have gone by since it was made.
    struct TimeFinisher : PopupModul::Finisher {
        TimeFinisher();
        bool finished() override;
        int64_t createdMs;
    };

    LoadingModul();
    using Singleton<LoadingModul>::instance;

    // Loads the listed screens (not owned) behind the screen and answers its result.
    Tolm::WString show(const std::string& mode, const std::vector<Modul*>& screens);
    // Loads, and waits for, the screens any other may call up (the fade, the sign-in and the
    // no-controller screens) and this one. The demo needs them before its level's load, which
    // asks a connected player to sign in.
    void loadOwnScreens();
    // Loads the screen, when it is not loaded, and waits for it.
    static void loadAndWait(Modul& screen);

    // The fade from black on the first frame, then a 45 ms sleep on every frame.
    void frameUpdate() override;
    void update() override { work(); }
    void render() override;
    void start() override;
    void loadResources() override;
    void refreshHints() override {}

    // One tick of the phase.
    void work();

    int blinkCounter = 0;
    std::vector<Tolm::WString> showList;
    std::vector<std::vector<Tolm::WString>> controlPages;
    std::vector<Modul*> screensToLoad;
    std::vector<Tolm::WString> hints;
    unsigned hintIndex = 0;
    float hintAlpha = 0.0f;
    uint8_t logoPending = 0;
    int logoIndex = 0;
    std::vector<Tolm::WString> logos;
    uint8_t firstFrame = 0;
    uint8_t startMusic = 0;
    int logoHoldMs = 0;
    int phase = 0;
    uint8_t markerShown = 0;
    float markerPulse = 0.0f;
    Tolm::Image* markerImage = nullptr;
    uint8_t buttonHeld = 0;
    std::string mode;
    Tolm::Sound_Buffer* menuMusic = nullptr;
    unsigned controlPageIndex = 0;
    int controlPageTimerMs = 0;
    LayoutGUI layout;

private:
    void workLogos();
    void workLoading();
    bool allLoaded();
    // A level among the screens to load whose load failed.
    bool levelFailed() const;
    void runHintCycle();
    void setUpInGame();
    // Logs the screens still loading and the loader's queue every 5 s of waiting.
    void reportWaiting();
    ElementGUI* element(const Tolm::WString& elementName) const { return layout.element(elementName); }
    bool shown(const Tolm::WString& elementName) const;
    bool hidden(const Tolm::WString& elementName) const;
    void setLabel(const Tolm::WString& labelName, const Tolm::WString& text, int hAlign, int vAlign);
    void showPage(unsigned page, int ms);
    void hidePage(unsigned page, int ms);

    int64_t nextReportMs = 0;
};
