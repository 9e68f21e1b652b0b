/*
 * Runs an on-screen prompt that asks the players for one of five gestures, reports the outcome to
 * the level and shows a banner about it. start sets a prompt up, update moves it on by fixed steps
 * per call, and draw reads what they leave behind. The state goes from 0 (idle) through 1 (fading
 * in) and 2 (shown) to 3 (fading out), while the result goes from 0 (open) to 1 (answered) or 2
 * (too late). The banner has states of its own beside these. loadAssets fills the shared layout
 * and images that draw looks up.
 */
#include "game/combat/QuickTimeEvent.h"

#include <cmath>

#include "audio/manager/SoundCategory.h"
#include "audio/manager/SoundManager.h"
#include "engine/strings/WideNarrow.h"
#include "game/level/Level.h"
#include "game/level/LevelServices.h"
#include "game/shell/Localisation.h"
#include "game/shell/Modul.h"
#include "game/shell/PlayerControls.h"
#include "game/state/GameState.h"

namespace {

constexpr const char* kFolder = "data/menu/qte_hud/";
constexpr int kTickMs = 10;
// About 40 updates for a full fade, 400 ms at 10 ms a tick. The blink and banner steps below take
// about 20.
constexpr float kFadeStep = 0.025f;
constexpr float kBlinkStep = 0.05f;
constexpr float kBannerStep = 0.05f;
// Logical buttons 15 to 19 are the gestures Left, Right, Down, Up and Jump.
constexpr int kPadDevice = 1;
constexpr int kBlend = 1;
constexpr float kPi = 3.14159265358979f;
constexpr Tolm::Rect kWholePart{0.0f, 0.0f, 1.0f, 1.0f};

bool validGesture(int action) { return action >= 0 && action < QuickTimeEvent::kGestures; }

int mainDeviceType() { return PlayerControls::instance()->deviceType(GameState::instance()->mainPlayerIndex); }

// A rectangle at x 100 with width 40, scaled by 0.5, starts at 110 and is 20 wide, so its centre
// stays at 120.
Tolm::Rect scaledAboutCentre(const Tolm::Rect& r, float s) {
    return {r.x + (1.0f - s) * r.width / 2.0f, r.y + (1.0f - s) * r.height / 2.0f, s * r.width, s * r.height};
}

// A frame that was not loaded gives null instead of an index past the end of the list.
Tolm::Image* frameImage(const std::vector<Tolm::Image*>& frames, int frame) {
    return frame >= 0 && frame < static_cast<int>(frames.size()) ? frames[static_cast<size_t>(frame)] : nullptr;
}

Tolm::Image* requestImage(Modul& preload, LayoutGUI& layout, const Tolm::WString& name) {
    const std::string path = layout.layerImagePath(name);
    return path.empty() ? nullptr : preload.loadImage(path, false);
}

}  // namespace

// The names are joined into the layout's helper names, such as HELPER_LeftMOUSE1, so their order
// must match the gesture numbers and the icon sets.
QuickTimeEvent::QuickTimeEvent()
    : actionNames{u"Left", u"Right", u"Down", u"Up", u"Jump"}, deviceNames{u"MOUSE", u"PS3Pad", u"MOVE", u"XBoxPad"} {
    reset();
}

void QuickTimeEvent::reset() {
    state = result = failMode = 0;
    remaining = limit = 0;
    blinkFrame = 0;
    fade = 0.0f;
    startClock = 0.0f;
    bannerState = 0;
    bannerAlpha = 0.0f;
    bannerHold = 0;
    pressed = padIcons = false;
    failValue = 0;
    bonusAwarded = false;
    blinkTimer = 1.0f;
}

// A limit of 0 means no countdown: the prompt closes when the clock passes its start value. The
// level is kept as a plain pointer and has to live as long as the prompt or its banner is active.
// pressed, the blink and the banner are not touched here; reset clears them, and while pressed is
// set no gesture is taken.
int QuickTimeEvent::start(int gesture, Level::Level& owner, float clock, int limitMs, int mode, int value) {
    startClock = clock;
    action = shownAction = gesture;
    fade = 0.0f;
    failMode = mode;
    state = 1;
    result = 0;
    remaining = limit = limitMs;
    failValue = value;
    bonusAwarded = false;
    level = &owner;
    const int device = mainDeviceType();
    padIcons = device == kPadDevice;
    return device - 1;
}

void QuickTimeEvent::update(float clock) {
    // Also true of an idle prompt after reset, whose limit is 0. State 3 then falls back to 0
    // within the same update, because the fade is already used up.
    if (limit == 0 && clock > startClock) state = 3;
    // Asked again on each update, so the icons follow a change of device while the prompt is up.
    padIcons = mainDeviceType() == kPadDevice;
    shownAction = action;

    if (state != 0) {
        if (state == 1) {
            fade += kFadeStep;
            if (fade >= 1.0f) state = 2;
        } else if (state == 2) {
            blinkTimer -= kBlinkStep;
            if (blinkTimer <= 0.0f) {
                blinkTimer = 1.0f;
                blinkFrame = (blinkFrame + 1) % kFrames;
            }
        } else if (state == 3) {
            fade -= kFadeStep;
            if (fade <= 0.0f) state = 0;
        }

        // Time is taken off at the end of an update and checked here in a later one. With a limit
        // of 1000 the rest is 0 after update 100 and -10 after update 101, so update 101 can still
        // take a gesture and update 102 declares the loss.
        if (result == 0 && remaining < 0) {
            result = 2;
            state = 3;
            bannerState = 1;
            bannerHold = kBannerHoldMs;
            if (level != nullptr) level->qteResult = 1;
        }

        // Read after the time check, so a gesture in the update that declares the loss no longer
        // counts.
        const bool showing = state == 1 || state == 2;
        // A gesture outside the five asks no button: nobody can answer it.
        if (showing && result == 0 && !pressed && validGesture(shownAction)) {
            const int button = kButtonGestureLeft + shownAction;
            for (int p = 0; p < 4; ++p) {
                // A player out of play has no say: in a hot-seat turn the others wait for theirs,
                // and their gesture would answer this player's prompt and earn them its bonus.
                if (level != nullptr && !level->isPlayerIn(p)) continue;
                if (!PlayerControls::instance()->isDown(p, button)) continue;
                // The loop goes on after the first hit: each player in play who holds the button
                // in this update gets the bonus. Later updates are shut out by pressed.
                pressed = true;
                state = 3;
                // Without a time limit the gesture just closes the prompt, with no result, bonus
                // or banner.
                if (limit <= 0) continue;
                result = 1;
                if (level != nullptr) {
                    // Only an outcome still at -1 is set to 0, whereas running out of time writes
                    // 1 over whatever is there.
                    if (level->qteResult == -1) level->qteResult = 0;
                    level->awardBonus("QTEBONUS", p, {});
                }
                bannerState = 1;
                bannerHold = kBannerHoldMs;
                bonusAwarded = true;
            }
        }
        if (limit > 0 && showing) remaining -= kTickMs;
    }

    // Outside the state test above, so the banner can finish after the prompt itself has gone
    // idle.
    switch (bannerState) {
    case 1:
        bannerAlpha += kBannerStep;
        if (bannerAlpha >= 1.0f) bannerState = 2;
        break;
    case 2:
        bannerHold -= kTickMs;
        if (bannerHold <= 0) bannerState = 3;
        break;
    case 3:
        bannerAlpha -= kBannerStep;
        if (bannerAlpha <= 0.0f) bannerState = 0;
        break;
    default: break;
    }
}

// Runs from red through yellow to green as r rises: 0.25 gives {1, 0.5, 0} and 0.75 gives {0.5, 1,
// 0}. Both halves meet at {1, 1, 0}.
Tolm::Vec3 QuickTimeEvent::timeBarColour(float r) {
    if (r < 0.5f) return {1.0f, 2.0f * r, 0.0f};
    return {1.0f - (r - 0.5f) * 2.0f, 1.0f, 0.0f};
}

void QuickTimeEvent::draw() {
    // The level of an earlier prompt may be gone; an idle prompt does not look at it.
    if ((state == 0 && bannerState == 0) || level == nullptr) return;
    Level::LevelPainter& painter = *level->painter;
    QuickTimeAssets& assets = quickTimeAssets();
    // Nothing names a gesture outside the five.
    if (validGesture(shownAction) && state != 0) {
        const int set = padIcons ? 1 : 0;
        const Tolm::WString gesture = actionNames[shownAction];
        const std::vector<Tolm::Image*>& frames = assets.icons[set][shownAction];
        if (state == 1 || state == 3) {
            // The icon is at full size and opacity by half of the fade. At a fade of 0.25, k is
            // 0.5 and the size about 0.71. Fading out runs the same curve backwards.
            const float k = fade < 0.5f ? 2.0f * fade : 1.0f;
            const float s = std::sin(k * kPi / 2.0f);
            const Tolm::Rect rect =
                scaledAboutCentre(assets.layout.helperRect(u"HELPER_" + gesture + deviceNames[set] + u"1"), s);
            painter.image(frameImage(frames, 0), rect, kWholePart, {1.0f, 1.0f, 1.0f, k}, kBlend);
        } else if (state == 2) {
            // Frames count from 0 in the list but from 1 in the layout's names.
            const Tolm::WString frame = Tolm::widen(std::to_string(blinkFrame + 1));
            painter.image(frameImage(frames, blinkFrame),
                          assets.layout.helperRect(u"HELPER_" + gesture + deviceNames[set] + frame), kWholePart,
                          {1.0f, 1.0f, 1.0f, 1.0f}, kBlend);
            // Also keeps the division below away from a limit of 0.
            if (limit >= 1) {
                painter.image(assets.timers[shownAction], assets.layout.helperRect(u"HELPER_" + gesture + u"Timer"),
                              kWholePart, {1.0f, 1.0f, 1.0f, 1.0f}, kBlend);
                const float r = static_cast<float>(remaining) / static_cast<float>(limit);
                Tolm::Rect bar = assets.layout.helperRect(u"HELPER_" + gesture + u"TimeBar");
                bar.width *= r;
                const Tolm::Vec3 tint = timeBarColour(r);
                // Width and image part shrink together, so the bar is cropped, not squeezed: with
                // 250 of 1000 ms left, the left quarter of the picture fills a quarter of the
                // width.
                painter.image(assets.timeBars[shownAction], bar, {0.0f, 0.0f, r, 1.0f}, {tint.x, tint.y, tint.z, 1.0f},
                              kBlend);
            }
        }
    }
    // start sets the result to 0, which hides a banner still running from the prompt before.
    if (bannerState == 0 || (result != 1 && result != 2)) return;
    const bool late = result == 2;
    painter.text(Tolm::localisation.text(late ? u"QTE TooSlow" : u"QTE OnTime"), u"AchievementInfoFont",
                 assets.layout.helperRect(late ? u"HELPER_TooSlowText" : u"HELPER_OnTimeText"), 0, true,
                 {1.0f, 1.0f, 1.0f, bannerAlpha});
}

void QuickTimeEvent::loadAssets(Modul& preload) {
    QuickTimeEvent& prompt = quickTimeEvent();
    QuickTimeAssets& assets = quickTimeAssets();
    // The layout has to be loaded first, because requestImage takes the image paths from it.
    assets.layout.load(kFolder);
    // Without this, a second load would append its frames behind the old ones.
    for (auto& set : assets.icons)
        for (auto& frames : set) frames.clear();
    for (int i = 0; i < kIconSets; ++i) {
        for (int g = 0; g < kGestures; ++g) {
            const Tolm::WString stem = u"HELPER_" + prompt.actionNames[g];
            // A missing image is stored as null, so the later frames keep their numbers.
            for (int f = 1; f <= kFrames; ++f)
                assets.icons[i][g].push_back(requestImage(
                    preload, assets.layout, stem + prompt.deviceNames[i] + Tolm::widen(std::to_string(f))));
            // The timer pictures do not depend on the device, so the first set's pass loads them
            // for both.
            if (i != 0) continue;
            assets.timers[g] = requestImage(preload, assets.layout, stem + u"Timer");
            assets.timeBars[g] = requestImage(preload, assets.layout, stem + u"TimeBar");
        }
    }
    SoundManager& sounds = *SoundManager::instance();
    assets.loseSound = sounds.getSound({"_qte_lose.wav", kSoundEffect, SoundRequest::kBackground, false});
    assets.winSound = sounds.getSound({"_qte_win.wav", kSoundEffect, SoundRequest::kBackground, false});
    assets.layout.loadAll(&preload);
}

// Built on the first call and kept until the program ends, so it can outlast the level it points
// to.
QuickTimeEvent& quickTimeEvent() {
    static QuickTimeEvent prompt;
    return prompt;
}

QuickTimeAssets& quickTimeAssets() {
    static QuickTimeAssets assets;
    return assets;
}
