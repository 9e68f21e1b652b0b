#pragma once
// One page of the story between missions: a text in the middle of the screen while the
// narrator reads it, the music turned down under the voice, until the player presses select
// (or at once, in wait mode 0). Always answers "DONE".
//
// Main thread only.
#include <cstdint>

#include "audio/mixer/SoundHandle.h"
#include "engine/core/WideString.h"
#include "game/gui/LayoutGUI.h"
#include "game/shell/Modul.h"
#include "game/shell/Singleton.h"

class guiLabel;
namespace Tolm {
class Sound_Buffer;
}

class plotScreen : public Modul, public Singleton<plotScreen> {
public:
    static constexpr const char* kFolder = "data/menu/new/plotScreen/";
    // Select is ignored for this long after the show.
    static constexpr int kInputDelayMs = 500;

    plotScreen();
    using Singleton<plotScreen>::instance;

    // Shows the page of the key; waitMode 0 closes it once the text is in, any other value
    // waits for select. The screen always runs without a parent.
    Tolm::WString show(const Tolm::WString& key, int waitMode, Modul* parent, bool drawParent, bool updateParent);

    void update() override;
    void render() override;
    void start() override;
    void loadResources() override;
    void refreshHints() override {}

    // The voice-over of the key under the sounds folder, empty for a key without one; from
    // "plot/jp/" when Japanese and "data/sounds/plot/jp" holds the file.
    static std::string voicePath(const Tolm::WString& key, bool japanese);

    // Stays loaded after the show; the next show releases it.
    Tolm::Sound_Buffer* voiceBuffer = nullptr;
    SoundHandle voiceHandle = 0;
    LayoutGUI layout;
    bool closing = false;
    int waitMode = 0;
    int16_t inputDelayMs = 0;
    Tolm::WString textKey = u"NULL";

private:
    guiLabel* text_ = nullptr;
    guiLabel* continueHint_ = nullptr;
};
