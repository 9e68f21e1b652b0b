/*
 * Turns the text of a weapon's definition entry into the fields of a WeaponDef. Two tables drive
 * the reading: kKeys pairs a key's text with the kind of its value and the member to fill, and
 * kFlagWords lists bare words that setFlag acts on by index. The constructor runs load, which
 * finds the entry through weaponFileEntry and passes its lines one by one to setKey or setFlag.
 * What depends on a loaded model or on the level's projectile list waits for bindNodes, which may
 * be called again until the model is ready.
 */
#include "game/combat/weapons/WeaponDef.h"

#include <array>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/files/Blob.h"
#include "engine/files/LineFiles.h"
#include "engine/math/Matrix44.h"
#include "engine/strings/NumberText.h"
#include "engine/strings/TextTokens.h"
#include "engine/strings/WideNarrow.h"
#include "game/combat/CombatAssets.h"
#include "game/combat/weapons/ProjectileDef.h"
#include "scene/object/Object.h"

namespace {

// Scale: a particle scale, which must be finite.
enum class Kind : uint8_t {
    // Decides how setKey converts the text and where it goes. WeaponObject, ThrowObject,
    // MuzzleList and ProjectilesNum write to a field fixed in setKey; the other kinds store
    // through a member pointer of their Key.
    WeaponObject, ThrowObject, Sound, Float, RawFloat, Scale, Int, IdMinusOne, Name, MuzzleList, ProjectilesNum
};

// One row of the key table. The kind and the filled pointer must agree, because setKey uses the
// pointer that belongs to the kind without testing it for null: real for Float, RawFloat and
// Scale, whole for Int and IdMinusOne, name for Name, sound for Sound.
struct Key {
    const char16_t* text;
    Kind kind;
    float WeaponDef::*real = nullptr;
    int32_t WeaponDef::*whole = nullptr;
    std::string WeaponDef::*name = nullptr;
    Tolm::Sound_Buffer* WeaponDef::*sound = nullptr;
};

// Search order matters wherever one key holds another ("Shoot Sound Volume" before "Shoot
// Sound", the PostReload and PreReload frames before the Reload frames).
const std::array<Key, 48> kKeys{{
    {u"Weapon object", Kind::WeaponObject},
    {u"Throw object", Kind::ThrowObject},
    {u"Shoot Sound Volume", Kind::Float, &WeaponDef::shootVolume},
    {u"Reload Sound Volume", Kind::Float, &WeaponDef::reloadVolume},
    {u"Shoot Sound", Kind::Sound, nullptr, nullptr, nullptr, &WeaponDef::shootSound},
    {u"Reload Sound", Kind::Sound, nullptr, nullptr, nullptr, &WeaponDef::reloadSound},
    {u"Empty Sound", Kind::Sound, nullptr, nullptr, nullptr, &WeaponDef::emptySound},
    {u"Icon ID", Kind::IdMinusOne, nullptr, &WeaponDef::iconId},
    {u"Targeter ID", Kind::IdMinusOne, nullptr, &WeaponDef::targeterId},
    {u"Clip Size", Kind::Int, nullptr, &WeaponDef::clipSize},
    {u"Reload Time", Kind::Float, &WeaponDef::reloadTime},
    {u"Damage", Kind::Float, &WeaponDef::damage},
    {u"AutoShoot Time", Kind::Float, &WeaponDef::autoShootTime},
    {u"Recoil Time", Kind::Float, &WeaponDef::recoilTime},
    {u"Heat BuildUp", Kind::Float, &WeaponDef::heatBuildUp},
    {u"Minigun Barrel Threshold", Kind::Int, nullptr, &WeaponDef::minigunBarrelThreshold},
    {u"Recoil Particle Name", Kind::Name, nullptr, nullptr, &WeaponDef::recoilParticleName},
    {u"Recoil Particle Size", Kind::Scale, &WeaponDef::recoilParticleSize},
    {u"Recoil Particle Power", Kind::Scale, &WeaponDef::recoilParticlePower},
    {u"Recoil Particle Intens", Kind::Scale, &WeaponDef::recoilParticleIntens},
    {u"Hit Particle Size", Kind::Scale, &WeaponDef::hitParticleSize},
    {u"Hit Particle Power", Kind::Scale, &WeaponDef::hitParticlePower},
    {u"Hit Particle Intens", Kind::Scale, &WeaponDef::hitParticleIntens},
    {u"Decals Size", Kind::Float, &WeaponDef::decalsSize},
    {u"Muzzle Size", Kind::Float, &WeaponDef::muzzleSize},
    {u"Muzzle ID List", Kind::MuzzleList},
    {u"Cursor Boundary Left", Kind::Float, &WeaponDef::cursorLeft},
    {u"Cursor Boundary Right", Kind::Float, &WeaponDef::cursorRight},
    {u"Cursor Boundary Top", Kind::Float, &WeaponDef::cursorTop},
    {u"Cursor Boundary Bottom", Kind::Float, &WeaponDef::cursorBottom},
    {u"Projectile Name", Kind::Name, nullptr, nullptr, &WeaponDef::projectileName},
    {u"Projectiles Num", Kind::ProjectilesNum},
    {u"Projectile Node", Kind::Name, nullptr, nullptr, &WeaponDef::projectileNode},
    {u"Projectile Cook Frame", Kind::RawFloat, &WeaponDef::projectileCookFrame},
    {u"Projectile Throw Frame", Kind::RawFloat, &WeaponDef::projectileThrowFrame},
    {u"Projectile Recovery Time", Kind::RawFloat, &WeaponDef::projectileRecoveryTime},
    {u"Recoil Start Frame", Kind::Float, &WeaponDef::recoilStartFrame},
    {u"Recoil End Frame", Kind::Float, &WeaponDef::recoilEndFrame},
    {u"PostReload Start Frame", Kind::Float, &WeaponDef::postReloadStartFrame},
    {u"PostReload End Frame", Kind::Float, &WeaponDef::postReloadEndFrame},
    {u"PreReload Start Frame", Kind::Float, &WeaponDef::preReloadStartFrame},
    {u"PreReload End Frame", Kind::Float, &WeaponDef::preReloadEndFrame},
    {u"Reload Start Frame", Kind::Float, &WeaponDef::reloadStartFrame},
    {u"Reload End Frame", Kind::Float, &WeaponDef::reloadEndFrame},
    {u"PreShooting Start Frame", Kind::Float, &WeaponDef::preShootingStartFrame},
    {u"PreShooting End Frame", Kind::Float, &WeaponDef::preShootingEndFrame},
    {u"PostShooting Start Frame", Kind::Float, &WeaponDef::postShootingStartFrame},
    {u"PostShooting End Frame", Kind::Float, &WeaponDef::postShootingEndFrame},
}};

// PROJECTILES_FIRE_RUMBLE comes before PROJECTILES_FIRE, which it holds.
const std::array<const char16_t*, 15> kFlagWords{
    u"INFINITE_CLIPS", u"ALTERNATIVE_FIRE", u"DELAYED_FIRE",   u"TRAIL",          u"PROJECTILES_FIRE_RUMBLE",
    u"PROJECTILES_FIRE", u"TRACING_OFF",    u"FORCE_MUZZLE",   u"SHOTGUN_LOGIC",  u"MUZZLE_2D",
    u"NO_RELOAD_INFO",  u"SHOTGUN_FIRE",    u"SNIPER_MAG",     u"NO_DEATH_CAMERA", u"TANK_LOGIC"};

// Matches anywhere in the line and with exact case, which is why a text held inside a longer one
// has to come after it in its table.
bool contains(const Tolm::WString& line, const char16_t* word) { return line.find(word) != Tolm::WString::npos; }

void setFlag(WeaponDef& weapon, size_t word) {
    // The case numbers are positions in kFlagWords, so a word added or moved there needs the same
    // change here.
    switch (word) {
        case 0: weapon.infiniteClips = true; break;
        case 1: weapon.alternativeFire = true; break;
        case 2: weapon.delayedFire = true; break;
        case 3: weapon.trail = true; break;
        case 4: weapon.projectilesFireRumble = true; break;
        case 5: weapon.projectilesFire = true; break;
        // This word clears a flag that starts out true; the other flag words set one that starts
        // out false, or choose the logic.
        case 6: weapon.tracing = false; break;
        case 7: weapon.forceMuzzle = true; break;
        // Shares its field with case 14, so in a file with both words on separate lines the later
        // line decides.
        case 8: weapon.logic = 1; break;
        case 9: weapon.muzzle2D = true; break;
        case 10: weapon.noReloadInfo = true; break;
        case 11: weapon.shotgunFire = true; break;
        case 12: weapon.sniperMag = true; break;
        case 13: weapon.noDeathCamera = true; break;
        case 14: weapon.logic = 2; break;
        default: break;
    }
}

// A particle scale past the float range reads as an infinity and would fly every particle of
// the effect to NaN: the field keeps its default.
void setScale(float& field, float number, const Key& key, const std::string& entry) {
    // Rejects NaN as well as both infinities.
    if (std::isfinite(number)) {
        field = number;
        return;
    }
    Tolm::logWarning(Tolm::engineLog, "%s: %s is past the float range; it keeps its default\n", entry.c_str(),
                     Tolm::narrow(key.text).c_str());
}

void setKey(WeaponDef& weapon, const Key& key, const Tolm::WString& value, const Tolm::WString& rawValue,
            CombatAssets& assets, const std::string& entry) {
    const std::string text = Tolm::narrow(value);
    switch (key.kind) {
        case Kind::WeaponObject: weapon.weaponModel = assets.loadObject("data/assets/" + text); break;
        case Kind::ThrowObject:
            // Without a cache throwModel stays null, and startThrow then releases the grenade at
            // once instead of playing a wind-up.
            if (weapon.modelCache != nullptr) weapon.throwModel = weapon.modelCache->getModel("data/assets/" + text);
            break;
        case Kind::Sound: weapon.*key.sound = assets.getSound(text); break;
        case Kind::Float: weapon.*key.real = Tolm::toFloat(value); break;
        // Reads the text with its blanks still in it, whereas Float reads it after they are
        // removed: "1 5" arrives here unchanged but reaches a Float key as "15".
        case Kind::RawFloat: weapon.*key.real = Tolm::toFloat(rawValue); break;
        case Kind::Scale: setScale(weapon.*key.real, Tolm::toFloat(value), key, entry); break;
        case Kind::Int: weapon.*key.whole = Tolm::wideToInt(value); break;
        // Clamped so that a value of INT_MIN does not overflow.
        case Kind::IdMinusOne: {
            const int32_t id = Tolm::wideToInt(value);
            // A file value of 5 is stored as 4.
            weapon.*key.whole = id == INT32_MIN ? id : id - 1;
            break;
        }
        case Kind::Name: weapon.*key.name = text; break;
        case Kind::MuzzleList: {
            std::vector<Tolm::WString> slices;
            Tolm::split(value, slices, u",", false);
            // Appends, so a second list line in the same file adds to the first: "3,4" and then
            // "7" give 3, 4, 7.
            for (const Tolm::WString& slice : slices) weapon.muzzleIds.push_back(Tolm::wideToInt(slice));
            break;
        }
        // The comparison is exact, but blanks around STD do no harm because they are already gone
        // from value.
        case Kind::ProjectilesNum: weapon.projectilesNum = value == u"STD" ? -1 : Tolm::wideToInt(value); break;
    }
}

}  // namespace

std::string weaponFileEntry(const Blob& archive, const std::string& name) {
    std::vector<std::string> entries;
    archive.list("assets/guns/", entries);
    const std::string file = name + ".gun";
    for (const std::string& entry : entries) {
        // Only the part after the last slash is compared, and it must match in full: for the name
        // "pistol", "assets/guns/pistol.gun" fits and "assets/guns/old_pistol.gun" does not. The
        // first fitting entry wins.
        const size_t slash = entry.rfind('/');
        if (entry.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos, file) == 0) return entry;
    }
    return {};
}

WeaponDef::WeaponDef(CombatAssets& assets, ThrowModelCache* cache, const std::string& weaponName, const Blob& archive)
    : modelCache(cache), name(weaponName) {
    // Has to run after the initialisers, since load uses name to find the entry and modelCache to
    // fetch the throw model.
    load(assets, archive);
}

// Resets nothing beforehand: a field the file does not mention keeps its present value, and a
// second call on the same object would append the muzzle ids again.
void WeaponDef::load(CombatAssets& assets, const Blob& archive) {
    const std::string entry = weaponFileEntry(archive, name);
    if (entry.empty()) {
        Tolm::logWarning(Tolm::engineLog, "weapon %s has no file assets/guns/%s.gun; its defaults are used\n",
                         name.c_str(), name.c_str());
        return;
    }
    std::vector<Tolm::WString> lines;
    Tolm::readBlobLines(lines, entry, archive);
    for (const Tolm::WString& line : lines) {
        const size_t colon = line.find(u':');
        if (colon != Tolm::WString::npos) {
            const Key* found = nullptr;
            // The whole line is searched, text after the colon included, and table order decides
            // rather than position in the line. "Reload Sound Volume: 0.5" meets its volume row
            // before the "Reload Sound" row, so reloadVolume becomes 0.5 and no sound is looked
            // up.
            for (const Key& key : kKeys)
                if (contains(line, key.text)) {
                    found = &key;
                    break;
                }
            if (found != nullptr) {
                // Cuts at the first colon, so any later colon stays part of the value.
                const Tolm::WString raw = line.substr(colon + 1);
                setKey(*this, *found, Tolm::removeSpaces(raw), raw, assets, entry);
                continue;
            }
        }
        // Also reached by a line that has a colon but no known key, so such a line can still set a
        // flag.
        for (size_t word = 0; word < kFlagWords.size(); ++word)
            if (contains(line, kFlagWords[word])) {
                setFlag(*this, word);
                break;
            }
    }
}

void WeaponDef::bindNodes(const std::vector<ProjectileDef>& projectiles) {
    projectileType = projectileIndex(projectiles, projectileName);
    // An empty name means no projectile was asked for, so it is not reported.
    if (projectileType < 0 && !projectileName.empty() && !missingProjectileLogged_) {
        missingProjectileLogged_ = true;
        Tolm::logWarning(Tolm::engineLog, "weapon %s: no projectile file for \"%s\"; it launches nothing\n",
                         name.c_str(), projectileName.c_str());
    }
    // Leaves nodesBound false, which shows that the poses are still to be read. The projectile
    // lookup stands above this return so that it does not depend on the model.
    if (weaponModel == nullptr || !weaponModel->isReady()) return;
    const auto pose = [this](const char* node, float frame, Tolm::Matrix34& out) {
        const int index = weaponModel->findNode(node);
        // A node the model lacks leaves its matrix as it was.
        if (index >= 0) out = weaponModel->getNodeTransform(index, frame);
    };
    pose("HIDE", 7.0f, hideNode);
    pose("COVER", 7.0f, coverNode);
    pose("Gun_smoke", 0.0f, smokeNode);
    Tolm::Matrix44 view;
    float fov = 0.0f;
    weaponModel->getCameraFromNode(0.0f, "Camera001", &view, &fov, 0.0f);
    Tolm::Matrix34 camera;
    // Copies the upper three rows, dropping the fourth, to get the 3 by 4 form that cameraNode is
    // stored in.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column) camera.m[row][column] = view.m[row][column];
    cameraNode = Tolm::inverse(camera);
    // Set last, once the poses and the camera are stored; a node missing from the model does not
    // prevent it.
    nodesBound = true;
}
