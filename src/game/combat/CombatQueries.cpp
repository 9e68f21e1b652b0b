// What the HUD and the weapons ask the combat manager every frame: whether the avatar is
// shown, which muzzle-flash variant a shot uses, the enemies' life bars and the points
// pop-ups of fresh kills.
#include <algorithm>

#include "engine/math/Random.h"
#include "engine/math/SaturatingInt.h"
#include "game/combat/EnemyType.h"
#include "game/combat/Mechanic.h"
#include "game/level/Level.h"
#include "game/shell/PlayerControls.h"
#include "game/state/GameState.h"

int pickMuzzleVariant(const std::vector<int32_t>& ids, int previous) {
    if (ids.empty()) {
        int r = Tolm::randomInt() % 8;
        if (r == previous) r = (r + 1) % 8;
        return r;
    }
    const size_t n = ids.size();
    size_t i = static_cast<size_t>(Tolm::randomInt()) % n;
    if (ids[i] == previous) i = (i + 1) % n;
    // The list names the variants: the entry is the variant, as the previous one it is compared with.
    return ids[i];
}

bool Mechanic::isAvatarVisible() const {
    GameState& game = *GameState::instance();
    int active = 0;
    for (const PlayerInfo& p : game.players) active += p.active ? 1 : 0;
    const int m = game.mainPlayerIndex;
    const PlayerOptions& options = game.mainPlayer().profile.options;
    const int device = m >= 0 && m < Level::kPlayers ? PlayerControls::instance()->deviceType(m) : 0;
    bool ok = true;
    if (device == 2 || device == 3) ok = options.moveCrosshair != 0;
    if (device == 12) ok = ok && options.lightGunCrosshair != 0;
    return options.showAvatar && active <= 1 && avatarVisible && ok;
}

int Mechanic::pickMuzzleVariant(int player, int previous) {
    const WeaponDef* def = playerWeapons.currentWeaponDef(player);
    return ::pickMuzzleVariant(def != nullptr ? def->muzzleIds : std::vector<int32_t>{}, previous);
}

void Mechanic::collectLifeBars(std::vector<Level::CombatLifeBar>& bars) {
    if (level == nullptr) return;
    for (SpawnPoint& s : spawnPoints) {
        const EnemyType* t = s.type();
        if (t == nullptr || t->hitPoints <= 0.0f || !t->lifeBar) continue;
        // An enemy spawned with more hit points than its type (the script's factor above 100)
        // shows a full bar until it is down to its type's.
        const float fraction = std::min(s.hitPoints / t->hitPoints, 1.0f);
        const SpawnScreenPos bar = s.barScreenPos(*level);
        if (fraction <= 0.0f || !bar.inFront) continue;
        Level::CombatLifeBar entry;
        entry.x = bar.position.x;
        entry.y = bar.position.y;
        entry.scale = bar.value;
        entry.fraction = fraction;
        entry.alpha = std::min(s.hitFlash, 1.0f);
        Tolm::Matrix34 nodeMatrix;
        entry.position = level->map.nodeMatrix(nodeMatrix, s.node, s.pathPos).translation();
        bars.push_back(entry);
    }
}

void Mechanic::collectWarnings(std::vector<Level::PointsPopup>& popups) {
    if (level == nullptr) return;
    for (size_t i = 0; i < spawnPoints.size(); ++i) {
        SpawnPoint& s = spawnPoints[i];
        const int index = static_cast<int>(i);
        if (std::any_of(popups.begin(), popups.end(), [&](const Level::PointsPopup& p) { return p.spawn == index; }))
            continue;
        if (s.dyingMs < 1 || s.justReset) continue;
        s.justReset = 1;
        const SpawnScreenPos points = s.pointsScreenPos(*level);
        // The player is kept as a signed byte.
        const int player = static_cast<int8_t>(points.killer);
        // A death behind the camera has no place on the screen for its points.
        if (player == -1 || !points.inFront) continue;
        Level::PointsPopup popup;
        popup.rect[0] = points.position.x;
        popup.rect[1] = points.position.y;
        popup.rect[2] = popup.rect[3] = 1.0f;
        popup.spawn = index;
        popup.player = player;
        // Points near the int range round past it as a float; the pop-up stops at its end.
        popup.points = Tolm::saturatingInt(points.value);
        popup.alpha = 1.0f;
        popup.lingerMs = 1500;
        popups.push_back(popup);
    }
}
