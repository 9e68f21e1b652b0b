#pragma once
// The items of the level's picture that only some missions, weapons or options bring on screen.
// The level tells a tally each time its frame draws one, so that a run can show which of them
// its play reached; the game keeps no tally.
#include <cstddef>

namespace Level {

enum class HudItem {
    MuzzleFlash,         // the flat muzzle flash over the crosshair
    ReloadBar,           // the reload progress bar under a player's crosshair
    ChallengeCountdown,  // the countdown of a DEMOLITION challenge or a timed stage
    ChallengeWon,        // the canvas "CANVAS_DemolitionWin"
    ChallengeLost,       // the canvas "CANVAS_DemolitionLoose"
    OffScreenMarker,     // an arrow at the side where enemies are out of sight
    GrenadeIconsGreen,   // the grenade icons of projectile icon id 0
    GrenadeIconsRed,     // of icon id 1
    GrenadeIconsCross,   // of icon id 2
    Subtitle,            // a voice's subtitle
    FilmTextHudHidden,   // the film text drawn while the script hides the HUD
    OnCameraAsset,       // an asset played in front of the camera
    ShotTrail,           // a weapon's tracer models in the shot-effect ring
    RecoilParticle,      // a weapon's particles started at its barrel on a shot
    Count
};

// Short names for reports: "muzzle-flash", "reload-bar", ...; null past the list.
const char* hudItemName(HudItem item);

class HudTally {
public:
    virtual ~HudTally() = default;
    virtual void drew(HudItem item) = 0;
};

}  // namespace Level
