#pragma once
// The gesture prompt the level script raises at chosen moments: an animated icon of the asked
// gesture for the main player's kind of controller, an optional timer with a shrinking time
// bar, the answer of the players in play checked every tick, the "QTEBONUS" bonus for an
// answer in time and a short result banner. One object for the whole process; the level resets
// it before each start.
#include <cstdint>
#include <vector>

#include "engine/core/WideString.h"
#include "engine/math/Vector.h"
#include "game/gui/LayoutGUI.h"

class Modul;

namespace Tolm {
class Image;
class Sound_Buffer;
}  // namespace Tolm

namespace Level {
class Level;
}

// What a prompt changes while it runs, which the level's checkpoint keeps.
struct QuickTimeState {
    int32_t failMode = 0;
    int32_t state = 0;   // 0 idle, 1 appearing, 2 shown, 3 disappearing
    int32_t result = 0;  // 0 none, 1 answered in time, 2 too slow
    int32_t remaining = 0;  // ms
    int32_t limit = 0;      // ms; 0 untimed
    int32_t blinkFrame = 0;
    float fade = 0.0f;
    float blinkTimer = 1.0f;
    float startClock = 0.0f;
    int32_t bannerState = 0;  // 0 off, 1 fading in, 2 holding, 3 fading out
    float bannerAlpha = 0.0f;
    int32_t bannerHold = 0;  // ms
    bool pressed = false;
    bool padIcons = false;
    Level::Level* level = nullptr;
    int32_t failValue = 0;
    bool bonusAwarded = false;
    int32_t shownAction = 0;
    int32_t action = 0;
};

class QuickTimeEvent : public QuickTimeState {
public:
    static constexpr int kGestures = 5;
    static constexpr int kIconSets = 4;
    static constexpr int kFrames = 4;
    static constexpr int kBannerHoldMs = 2000;

    QuickTimeEvent();
    QuickTimeEvent(const QuickTimeEvent&) = delete;
    QuickTimeEvent& operator=(const QuickTimeEvent&) = delete;

    // Back to idle with no result, no banner and no answer.
    void reset();
    // Raises the prompt for action (0 Left, 1 Right, 2 Down, 3 Up, 4 Jump); limitMs 0 for an
    // untimed prompt. Answers the main player's device type minus 1.
    int start(int action, Level::Level& level, float clock, int limitMs, int failMode, int failValue);
    // One 10 ms tick of the prompt and its banner.
    void update(float clock);
    // Draws the icon, the timer and the banner through the prompt layout.
    void draw();
    // The prompt layout, its images and its two sounds, requested through the preload screen.
    static void loadAssets(Modul& preload);
    // The time bar's tint for the fraction r of the time left: green when full, yellow at
    // half, red at the end.
    static Tolm::Vec3 timeBarColour(float r);

    Tolm::WString actionNames[kGestures];
    Tolm::WString deviceNames[kIconSets];
};

// What the prompt draws with, loaded once per level.
struct QuickTimeAssets {
    LayoutGUI layout;
    // Per icon set and gesture, the four animation frames.
    std::vector<Tolm::Image*> icons[QuickTimeEvent::kIconSets][QuickTimeEvent::kGestures];
    Tolm::Image* timers[QuickTimeEvent::kGestures] = {};
    Tolm::Image* timeBars[QuickTimeEvent::kGestures] = {};
    Tolm::Sound_Buffer* loseSound = nullptr;
    Tolm::Sound_Buffer* winSound = nullptr;
};

// The one prompt of the program, and its assets.
QuickTimeEvent& quickTimeEvent();
QuickTimeAssets& quickTimeAssets();
