// The weapon data readers over arbitrary bytes: the first byte picks a ".gun" file, a
// projectile file or a level's weapon list, the rest is the file, read from an archive of its
// own. None of them has a fatal error.
// Then the file is used as a level uses it, in a live level with the game's combat over the
// stand-in ground, beside a grenade projectile and a ".gun" "fuzz" of a rifle that throws it:
//   .gun: registered as "fuzz" with the five standard weapons, switched to by player 0, who
//         fires, fires the alternative, throws, reloads and fires again for three seconds;
//   projectile file: every kind read (at most four) launched from the camera and flown until
//         it explodes or three seconds pass;
//   weapon list: the weapons it names (at most four) registered, each switched to and fired
//         in turn.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "CombatLevel.h"
#include "engine/files/Blob.h"
#include "engine/files/BlobWriter.h"
#include "engine/files/LineFiles.h"
#include "game/combat/CombatCheck.h"
#include "game/combat/weapons/LevelWeapons.h"

namespace {

// Ticks of 10 ms: three seconds of a level's clock.
constexpr int kLevelTicks = 300;
constexpr size_t kMaxListed = 4;
constexpr size_t kMaxProjectiles = 4;
constexpr int kLaunchPeriod = 20;

const char* const kGun =
    "Icon ID: 2\nClip Size: 30\nDamage: 5\nAutoShoot Time: 0.1\nReload Time: 1.5\nProjectile Name: grenade\n"
    "Projectiles Num: 3\nWeapon object: gun.3DN\nThrow object: throw.3DN\nRecoil Start Frame: 0\n"
    "Recoil End Frame: 4\nReload Start Frame: 10\nReload End Frame: 55\nProjectile Cook Frame: 5\n"
    "Projectile Throw Frame: 12\n";
const char* const kGrenade =
    "Detonation Time: 3\nSPEED: 20\nGRAVITY: 10\nBOUNCE: 0.5\nRANGE: 5\nDAMAGE: 20\nPARTICL TYPE: sparks\n"
    "TRAIL TYPE: smoke\n";

std::vector<uint8_t> bytesOf(const char* text) { return {text, text + std::char_traits<char>::length(text)}; }

// Player 0's logical buttons (fire, alternative fire, throw, reload) held at a tick of the run:
// fire, a pause, the alternative, a throw, a reload, then fire again.
bool held(int button, int tick) {
    switch (button) {
    case 0: return tick < 80 || tick >= 185;
    case 1: return tick >= 90 && tick < 130;
    case 2: return tick >= 130 && tick < 135;
    case 3: return tick >= 180 && tick < 185;
    default: return false;
    }
}

// The controls' poll of one tick, with the buttons the schedule holds.
void pressButtons(int tick) {
    PlayerControls& controls = *PlayerControls::instance();
    for (int button = 0; button < 4; ++button) {
        controls.previous[0][button] = controls.current[0][button];
        controls.current[0][button] = held(button, tick) ? 1 : 0;
    }
}

void releaseButtons() {
    PlayerControls& controls = *PlayerControls::instance();
    for (int button = 0; button < 4; ++button) controls.previous[0][button] = controls.current[0][button] = 0;
}

void runLevel(CombatFileKind kind, const std::vector<uint8_t>& input) {
    FuzzCombat::LiveLevel live;
    BlobWriter writer;
    const std::string gunEntry = "assets/guns/fuzz.gun";
    const std::string projectileEntry = "assets/projectiles/fuzz";
    (void)writer.add("assets/projectiles/grenade", bytesOf(kGrenade));
    if (kind != CombatFileKind::Weapon) (void)writer.add(gunEntry, bytesOf(kGun));
    if (!input.empty() && kind != CombatFileKind::UsedWeapons)
        (void)writer.add(kind == CombatFileKind::Weapon ? gunEntry : projectileEntry, input);
    if (kind == CombatFileKind::UsedWeapons) (void)writer.add("_usedavatars", input);
    const Blob archive("fuzz.zip", writer.build(), nullptr);

    // The level load's weapon steps: the projectile kinds, then the weapons of the list.
    Mechanic& mechanic = *live.mechanic;
    loadProjectileDefs(archive, live.assets, mechanic.projectileDefs);
    std::vector<std::string> listed;
    if (kind == CombatFileKind::UsedWeapons) {
        std::vector<Tolm::WString> lines;
        Tolm::readBlobLines(lines, "_usedavatars", archive);
        const std::vector<std::string> names = levelWeaponNames(lines);
        for (size_t i = levelWeaponNames({}).size(); i < names.size() && listed.size() < kMaxListed; ++i)
            listed.push_back(names[i]);
    } else if (kind == CombatFileKind::Weapon) {
        listed.push_back("fuzz");
    }
    for (const std::string& name : levelWeaponNames({}))
        mechanic.playerWeapons.addWeapon(name, live.assets, archive, &live.level);
    for (const std::string& name : listed) mechanic.playerWeapons.addWeapon(name, live.assets, archive, &live.level);
    live.start();

    const size_t launches = kind == CombatFileKind::Projectile ? std::min(mechanic.projectileDefs.size(), kMaxProjectiles) : 0;
    const int turn = listed.empty() ? kLevelTicks : kLevelTicks / static_cast<int>(listed.size());
    for (int tick = 0; tick < kLevelTicks && !live.level.finished; ++tick) {
        if (!listed.empty() && tick % turn == 0 && static_cast<size_t>(tick / turn) < listed.size())
            mechanic.changeWeapon(0, listed[static_cast<size_t>(tick / turn)]);
        if (tick % kLaunchPeriod == 1 && static_cast<size_t>(tick / kLaunchPeriod) < launches)
            mechanic.spawnProjectile(0, tick / kLaunchPeriod, -1);
        // Each weapon's turn runs the whole schedule.
        if (!listed.empty()) pressButtons(tick % turn * kLevelTicks / turn);
        live.level.update();
        if (kind == CombatFileKind::Projectile && mechanic.projectiles.size() > launches) __builtin_trap();
    }
    releaseButtons();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    FuzzCombat::prepareProcess();
    static const CombatFileKind kinds[] = {CombatFileKind::Weapon, CombatFileKind::Projectile,
                                           CombatFileKind::UsedWeapons};
    static const char* const names[] = {"fuzz.gun", "projectiles/fuzz", "_usedavatars"};
    const unsigned pick = data[0] % 3;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    if (checkCombatFile(kinds[pick], names[pick], bytes).error) __builtin_trap();
    runLevel(kinds[pick], bytes);
    return 0;
}
