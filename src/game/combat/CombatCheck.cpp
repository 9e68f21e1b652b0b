/*
 * Checks a single combat data file by running the game's own reader on it and describing the
 * outcome in text lines. combatFileKind chooses the kind from the path, and checkCombatFile packs
 * the bytes into an in-memory archive under the entry name that kind's reader looks for. The
 * reader then works with NullAssets, so no model, image or sound is loaded. What it read becomes
 * the summary; enemy types and AI scripts can also give an error, whose location is rewritten to
 * the caller's path.
 */
#include "game/combat/CombatCheck.h"

#include "engine/files/Blob.h"
#include "engine/files/BlobWriter.h"
#include "engine/files/LineFiles.h"
#include "engine/strings/NumberText.h"
#include "engine/strings/WideNarrow.h"
#include "game/combat/CombatAssets.h"
#include "game/combat/CombatLists.h"
#include "game/combat/weapons/LevelWeapons.h"
#include "game/combat/weapons/ProjectileDef.h"
#include "game/combat/weapons/WeaponDef.h"

namespace {

// The size test comes first because the subtraction would wrap around for a text shorter than the
// ending. Case matters, and a text equal to the ending matches.
bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Both kinds of slash count. A path that ends in one gives an empty name, which checkCombatFile
// turns away.
std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder that holds the file, empty when the path names none.
std::string folderName(const std::string& path) {
    // For "assets/projectiles/rocket" the path is cut to "assets/projectiles", whose base name is
    // "projectiles".
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : baseName(path.substr(0, slash));
}

std::string number(float value) { return Tolm::narrow(Tolm::toWStringFloat(value)); }

void summariseWeapon(const WeaponDef& weapon, std::vector<std::string>& out) {
    out.push_back("weapon " + weapon.name + " logic " + std::to_string(weapon.logic) + " clip " +
                  std::to_string(weapon.clipSize) + " damage " + number(weapon.damage) + " autoshoot " +
                  number(weapon.autoShootTime) + " heat " + number(weapon.heatBuildUp));
    out.push_back("projectile \"" + weapon.projectileName + "\" num " + std::to_string(weapon.projectilesNum) +
                  " icon " + std::to_string(weapon.iconId) + " targeter " + std::to_string(weapon.targeterId));
    std::string flags;
    // The table fixes the order of the words on the flags line. tracing is listed the other way
    // round: its word appears when the field is false.
    const std::pair<bool, const char*> named[] = {
        {weapon.infiniteClips, "INFINITE_CLIPS"},     {weapon.alternativeFire, "ALTERNATIVE_FIRE"},
        {weapon.delayedFire, "DELAYED_FIRE"},         {weapon.trail, "TRAIL"},
        {weapon.projectilesFireRumble, "PROJECTILES_FIRE_RUMBLE"}, {weapon.projectilesFire, "PROJECTILES_FIRE"},
        {!weapon.tracing, "TRACING_OFF"},             {weapon.forceMuzzle, "FORCE_MUZZLE"},
        {weapon.muzzle2D, "MUZZLE_2D"},               {weapon.noReloadInfo, "NO_RELOAD_INFO"},
        {weapon.shotgunFire, "SHOTGUN_FIRE"},         {weapon.sniperMag, "SNIPER_MAG"},
        {weapon.noDeathCamera, "NO_DEATH_CAMERA"}};
    // Each word brings its own leading space, so a traced weapon with only trail and sniperMag set
    // gives "flags TRAIL SNIPER_MAG".
    for (const auto& [set, word] : named)
        if (set) flags += std::string(" ") + word;
    if (!flags.empty()) out.push_back("flags" + flags);
    if (!weapon.muzzleIds.empty()) {
        std::string ids = "muzzle ids";
        for (int32_t id : weapon.muzzleIds) ids += " " + std::to_string(id);
        out.push_back(ids);
    }
}

void summariseProjectile(const ProjectileDef& projectile, std::vector<std::string>& out) {
    out.push_back("projectile " + projectile.name + " speed " + number(projectile.speed) + " gravity " +
                  number(projectile.gravity) + " detonation " + number(projectile.detonationTime) + " bounce " +
                  number(projectile.bounce));
    out.push_back("damage " + number(projectile.damage) + " range " + number(projectile.range) + " particles \"" +
                  projectile.particleType + "\" trail \"" + projectile.trailType + "\" low speed detonation " +
                  (projectile.lowSpeedDetonation ? "on" : "off"));
}

}  // namespace

// The folder test must stay first: projectile files are known by their folder, not by an ending,
// so "projectiles/rocket.gun" is a projectile while "guns/rocket.gun" is a weapon. The comparisons
// are case-sensitive, and a name that fits none of them gives None.
CombatFileKind combatFileKind(const std::string& fileName) {
    const std::string name = baseName(fileName);
    if (folderName(fileName) == "projectiles" && !name.empty()) return CombatFileKind::Projectile;
    if (name == "_usedavatars") return CombatFileKind::UsedWeapons;
    if (endsWith(name, ".gun")) return CombatFileKind::Weapon;
    if (name == "frames.txt") return CombatFileKind::Frames;
    if (name == "CollisionParticles.dat") return CombatFileKind::CollisionParticles;
    if (endsWith(name, ".enm")) return CombatFileKind::EnemyType;
    if (endsWith(name, ".ai")) return CombatFileKind::AiScript;
    if (endsWith(name, ".ss")) return CombatFileKind::ModelEvents;
    if (endsWith(name, ".cpl")) return CombatFileKind::ConstructList;
    return CombatFileKind::None;
}

CombatCheck checkCombatFile(CombatFileKind kind, const std::string& fileName, const std::vector<uint8_t>& bytes) {
    CombatCheck result;
    const std::string name = baseName(fileName);
    if (kind == CombatFileKind::None || name.empty()) return result;
    // A reader that names its file by the path it reads is given the path as given, so that its
    // warnings name the file as the fatal error does (two enemy folders may each hold a run.ai).
    // Enemy types are read as "data/" and their entry, weapons and projectiles are found by
    // folder, and archive entry names are lower case.
    std::string entry = fileName;
    // For "mods/pistol.gun" the weapon name is "pistol" and the entry becomes
    // "assets/guns/pistol.gun", whatever folder the file came from. The bare name is needed again
    // below, where WeaponDef is given it without folder or ending.
    std::string weaponName = Blob::normalise(name);
    if (endsWith(weaponName, ".gun")) weaponName.resize(weaponName.size() - 4);
    if (kind == CombatFileKind::EnemyType) entry = name;
    if (kind == CombatFileKind::Weapon) entry = "assets/guns/" + weaponName + ".gun";
    if (kind == CombatFileKind::Projectile) entry = "assets/projectiles/" + Blob::normalise(name);
    BlobWriter writer;
    // Empty input adds no entry but is still checked: the reader then meets an archive without its
    // file. When the writer refuses the entry, the result goes back with no summary.
    if (!bytes.empty() && !writer.add(entry, bytes)) return result;
    Blob archive(fileName, writer.build(), nullptr);
    // Readers may ask for companion files, such as an AI script's frame file, and an archive of
    // one entry cannot hold them, so misses are expected here.
    archive.answerMissesQuietly(Tolm::Probe::SingleFileCheck);
    const auto line = [&result](std::string text) { result.summary.push_back(std::move(text)); };

    NullAssets assets;
    CombatLists lists;
    switch (kind) {
        case CombatFileKind::EnemyType: {
            EnemyType type;
            // The summary lines below are written whatever load returned, so after an error they
            // show what the type holds at that point.
            result.error = type.load(archive, "data/" + name, assets, false, lists);
            line("type " + type.name + " hp " + std::to_string(type.hitPoints) + " points " + std::to_string(type.points));
            for (const std::string& layer : type.layers) line("layer " + layer);
            for (const auto& [mode, clips] : type.deathModes) line("death mode " + mode + " " + std::to_string(clips.size()));
            break;
        }
        case CombatFileKind::AiScript: {
            // A script alone knows only the four fixed clips (no frame file is found).
            ClipIndex clips;
            std::vector<Clip> fixed;
            ClipIndex death;
            readFrameFile(archive, "", fixed, clips, death);
            AiScript script;
            result.error = script.load(fileName, clips, archive);
            line("script " + script.name + (script.dynamic ? " dynamic" : " static") + " transitions " +
                 std::to_string(script.transitions.size()) + " instant " + std::to_string(script.instantTransitions.size()));
            for (const auto& [clip, index] : clips)
                if (index == 0 && clip != "_START") line("names clip " + clip);
            break;
        }
        case CombatFileKind::Frames: {
            std::vector<Clip> clips;
            ClipIndex index;
            ClipIndex death;
            readFrameFile(archive, fileName, clips, index, death);
            for (const auto& [clip, i] : index)
                if (i >= 4)
                    line("clip " + clip + " " + std::to_string(clips[static_cast<size_t>(i)].start) + " " +
                         std::to_string(clips[static_cast<size_t>(i)].end));
            break;
        }
        case CombatFileKind::ModelEvents: {
            std::vector<EventFrame> frames;
            // The entry was stored as fileName, without the "data/" that is put before it here;
            // enemy types are asked for in the same way.
            readModelEvents(archive, "data/" + fileName, frames, assets, false);
            for (const EventFrame& frame : frames)
                line("event " + std::to_string(frame.time) + " variants " + std::to_string(frame.variants.size()));
            break;
        }
        case CombatFileKind::ConstructList: {
            ConstructDef definition;
            definition.load(fileName, archive);
            logAiListLengths(fileName, definition);
            line("construct " + definition.name + " parts " + std::to_string(definition.parts.size()));
            for (const auto& [key, scripts] : definition.aiLists) line("ai " + key + " " + std::to_string(scripts.size()));
            break;
        }
        case CombatFileKind::CollisionParticles: {
            std::vector<Tolm::WString> wide;
            Tolm::readBlobLines(wide, fileName, archive);
            std::vector<std::string> lines;
            // Blank lines that were read must be passed on too, because buildCollisionMaterials
            // counts in fives and one dropped line would shift each group after it.
            for (const Tolm::WString& text : wide) lines.push_back(Tolm::narrow(text));
            buildCollisionMaterials(lines, lists.collisionMaterials, assets);
            // Sound choices are counted even when their sound is null, but decals only when an
            // image was loaded, which NullAssets never does.
            for (const CollisionMaterial& material : lists.collisionMaterials)
                line("material " + material.name + " effect " + material.particleEffect + " sounds " +
                     std::to_string(material.sounds.size()) + " decals " + std::to_string(material.decals.size()));
            break;
        }
        case CombatFileKind::Weapon: {
            // The constructor does the reading, so the definition is complete once this line is
            // done.
            const WeaponDef weapon(assets, nullptr, weaponName, archive);
            summariseWeapon(weapon, result.summary);
            break;
        }
        case CombatFileKind::Projectile: {
            std::vector<ProjectileDef> projectiles;
            loadProjectileDefs(archive, assets, projectiles);
            // The archive holds at most this one projectile, so index 0 is the checked file. If
            // nothing was read, a default definition under the file's name takes its place, which
            // keeps the access below in range and makes the summary show default values.
            if (projectiles.empty()) projectiles.emplace_back().name = name;
            summariseProjectile(projectiles[0], result.summary);
            break;
        }
        case CombatFileKind::UsedWeapons: {
            std::vector<Tolm::WString> wide;
            Tolm::readBlobLines(wide, fileName, archive);
            for (const std::string& weapon : levelWeaponNames(wide)) line("weapon " + weapon);
            break;
        }
        case CombatFileKind::None: break;
    }
    // Keeps the location from its last colon on and puts the caller's path before it:
    // "data/orc.enm:12" for the file "enemies/orc.enm" becomes "enemies/orc.enm:12". Searching
    // from the end matters because a path may hold a colon of its own, as in "C:/". A reader's
    // location must therefore contain a colon.
    if (result.error) result.error->where = fileName + result.error->where.substr(result.error->where.rfind(':'));
    return result;
}
