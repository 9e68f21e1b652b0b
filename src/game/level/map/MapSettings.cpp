/*
 * Copies the start-up settings and tuning values into a plain MapSettings, and derives the factor
 * for squared camera distances from them.
 */
#include "game/level/map/MapSettings.h"

#include "game/shell/StartupSettings.h"
#include "game/shell/TuningIds.h"
#include "game/shell/Tweaks.h"

namespace Level {

namespace {
}  // namespace

// A stored 0.5 gives 0.25: distance 100, squared 10000, becomes 2500, as if 50.
float MapSettings::lodDistanceScale() const {
    if (levelOfDetail == 1) return lodScaleMedium * lodScaleMedium;
    if (levelOfDetail == 2) return lodScaleLow * lodScaleLow;
    return 1.0f;
}

MapSettings MapSettings::fromShell() {
    MapSettings s;
    s.scenePropertyQuality = Tolm::startupSettings.scenePropertyQuality;
    s.levelOfDetail = Tolm::startupSettings.levelOfDetail;
    s.additionalShadows = Tolm::startupSettings.additionalShadows;
    s.lodScaleMedium = Tolm::tuningFloat(Tolm::kTuningLodScaleMedium);
    s.lodScaleLow = Tolm::tuningFloat(Tolm::kTuningLodScaleLow);
    return s;
}

}  // namespace Level
