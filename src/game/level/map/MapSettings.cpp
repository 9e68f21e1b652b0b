#include "game/level/map/MapSettings.h"

#include "game/shell/StartupSettings.h"
#include "game/shell/Tweaks.h"

namespace Level {

namespace {
constexpr int kLodScaleMediumId = 199;
constexpr int kLodScaleLowId = 200;
}  // namespace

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
    s.lodScaleMedium = Tolm::tuningFloat(kLodScaleMediumId);
    s.lodScaleLow = Tolm::tuningFloat(kLodScaleLowId);
    return s;
}

}  // namespace Level
