/*
 * Gathers sizes and reference totals from the game's long-lived managers, the current level and
 * the process into one map of dotted names, so that two snapshots can be compared key by key. The
 * loader and sound manager also fill maps by path and by name, which let a changed total be traced
 * to the resource or sound behind it. Some keys exist only when their source does, so a comparison
 * must allow for a key found in one snapshot and not in the other.
 */
#include "SessionCounts.h"

#include <filesystem>
#include <system_error>

#include "audio/manager/SoundCategory.h"
#include "audio/manager/SoundManager.h"
#include "bgloading/ZQ_BGLoader_tolm.h"
#include "engine/core/HeapInUse.h"
#include "game/combat/CombatLists.h"
#include "game/combat/Mechanic.h"
#include "game/gui/LayoutGUI.h"
#include "game/level/ConstructDef.h"
#include "game/level/Level.h"
#include "game/level/LevelRecords.h"
#include "game/level/script/ScriptEvent.h"
#include "game/menus/LoadingModul.h"
#include "game/menus/MainMenu.h"
#include "game/menus/Options.h"
#include "game/menus/PopupModul.h"
#include "platform/gpu/Device.h"
#include "render/DX9Context.h"
#include "render/UnmanagedResource.h"
#include "render/shaders/ShaderObjects.h"
#include "scene/SceneFrame.h"
#include "startup/EngineStatics.h"

namespace MissionRun {

namespace {

// Uses the overloads that report through an error code instead of throwing. A folder that cannot
// be opened gives 0, and a failure midway ends the loop with the entries counted so far.
long long entriesIn(const std::string& folder) {
    std::error_code error;
    long long count = 0;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) ++count;
    return count;
}

// A resource's kind by its file's extension.
std::string kindOf(const std::string& path) {
    // The extension comes with its dot, which substr drops: "a/b.png" gives "png". Case is kept,
    // so "PNG" would be a separate kind.
    const std::string extension = std::filesystem::path(path).extension().string();
    return extension.empty() ? "none" : extension.substr(1);
}

// Adds up the sounds inside the sets, not the sets: two sets of 3 and 2 sounds give 5.
long long setSounds(const Level::SoundSets& sets) {
    long long count = 0;
    for (const auto& [name, sounds] : sets) count += static_cast<long long>(sounds.size());
    return count;
}

}  // namespace

SessionCounts takeSessionCounts() {
    SessionCounts taken;
    auto& counts = taken.counts;
    taken.resources = Tolm::backgroundLoader().resourceReferences();
    for (const auto& [path, references] : taken.resources) {
        // The first use of a key creates it at 0, so a kind with no resource left has no key at
        // all rather than a zero.
        ++counts["loader." + kindOf(path)];
        // Kept beside the number of resources because one more reference to a resource already
        // loaded changes only this sum.
        counts["loader.references"] += references;
    }

    SoundManager& sounds = *SoundManager::instance();
    // Pairs each category with the word used in its keys, such as "sounds.music" and
    // "sounds.music.references".
    const std::pair<const char*, int> categories[] = {{"effect", kSoundEffect}, {"music", kSoundMusic},
                                                      {"voice", kSoundVoice},   {"ambient", kSoundAmbient},
                                                      {"gui", kSoundGui}};
    for (const auto& [name, category] : categories) {
        for (const SoundManager::SoundEntry& entry : sounds.entries(category)) {
            ++counts[std::string("sounds.") + name];
            counts[std::string("sounds.") + name + ".references"] += entry.references;
            // Adds rather than assigns, so entries of one category that share a name are summed
            // under one key; the category in front keeps equal names in different categories
            // apart.
            taken.sounds[std::string(name) + " " + entry.name] += entry.references;
        }
    }
    // Counted apart from "sounds.effect", and by number alone, without references.
    counts["sounds.preloaded"] = static_cast<long long>(sounds.entries(kSoundEffect, true).size());
    long long busy = 0;
    for (int i = 0; i < sounds.slotCount(); ++i) busy += sounds.slot(i).isFree() ? 0 : 1;
    counts["mixer.busy"] = busy;

    counts["render.deviceObjects"] = Tolm_render::UnmanagedResource::registeredCount();
    counts["render.shaders"] = Tolm_render::ShaderObject::liveCount();
    // Without a context or device the key is left out, which differs from a device holding 0
    // objects.
    if (Tolm_render::dx9Context != nullptr && Tolm_render::dx9Context->device() != nullptr)
        counts["gpu.objects"] = static_cast<long long>(Tolm_render::dx9Context->device()->liveObjects());

    counts["level.particleSystems"] = static_cast<long long>(Level::particleDefinitions().size());
    counts["level.particleDurations"] = static_cast<long long>(Level::particleDurations().size());
    counts["level.bonuses"] = static_cast<long long>(Level::bonusDefs().size());
    counts["level.constructs"] = static_cast<long long>(levelConstructs().size());
    counts["level.footsteps"] = setSounds(Level::footstepSets());
    counts["level.harms"] = setSounds(Level::harmSets());
    counts["level.scriptEvents"] = static_cast<long long>(Level::scriptEvents().size());
    counts["combat.enemyTypes"] = static_cast<long long>(combatLists().enemyTypes.size());
    counts["combat.aiGroups"] = static_cast<long long>(combatLists().aiGroups.size());
    counts["combat.materials"] = static_cast<long long>(combatLists().collisionMaterials.size());

    // These screens are reached through their shared instances, so elements added on one visit and
    // not removed would show as growth in the next snapshot.
    counts["gui.mainMenu"] = static_cast<long long>(newMainMenuModul::instance()->layout.elements().size());
    counts["gui.options"] = static_cast<long long>(newOptions::instance()->layout.elements().size());
    counts["gui.popup"] = static_cast<long long>(PopupModulInstance::instance()->layout.elements().size());
    counts["gui.popup2"] = static_cast<long long>(PopupModulInstance2::instance()->layout.elements().size());
    counts["gui.loading"] = static_cast<long long>(LoadingModul::instance()->layout.elements().size());

    // Lights made for one frame only that are still alive.
    counts["scene.frameLights"] = Tolm::SimpleScene_Internal::SimpleFrame::frameLightCount();
    // The running level's own lists, while it runs.
    if (auto* level = dynamic_cast<Level::Level*>(Modul::current())) {
        // When the current screen is not a level, the cast gives null and no "play." key is
        // written.
        counts["play.particleSystems"] = static_cast<long long>(level->particles.systems().size());
        counts["play.particleSources"] = static_cast<long long>(level->particles.instances().size());
        // Systems, sources and single particles have separate keys, so growth shows at which of
        // the three it happens.
        counts["play.particles"] = level->particles.particleCount();
        counts["play.loopingSounds"] = static_cast<long long>(level->loopingSounds.size());
        counts["play.timedEffects"] = static_cast<long long>(level->timedEffects.size());
        counts["play.onCameraAssets"] = static_cast<long long>(level->onCameraAssets.size());
        counts["play.vignettes"] = static_cast<long long>(level->vignettes.size());
        counts["play.scriptSounds"] = static_cast<long long>(level->scriptSounds.size());
        counts["play.flares"] = static_cast<long long>(level->flareInstances.size());
        // The combat lists need a further cast, so a level with no combat of this type has the
        // other "play." keys but not these three.
        if (auto* mechanic = dynamic_cast<Mechanic*>(level->combat.get())) {
            counts["play.decals"] = static_cast<long long>(mechanic->decals.list().size());
            counts["play.projectiles"] = static_cast<long long>(mechanic->projectiles.size());
            counts["play.spawnPoints"] = static_cast<long long>(mechanic->spawnPoints.size());
        }
        counts["play.objects"] = static_cast<long long>(level->objects.size());
        counts["play.images"] = static_cast<long long>(level->images.size());
    }
    // On Linux this folder has one entry for each open descriptor, including the one the iterator
    // itself holds while it reads, which adds the same amount to each snapshot.
    counts["process.files"] = entriesIn("/proc/self/fd");
    counts["process.threads"] = entriesIn("/proc/self/task");
    // Read last, when the strings and map nodes of this snapshot are already on the heap. Integer
    // division drops the remainder: 5000 gives 4.
    counts["process.heapKiB"] = Tolm::Test::heapInUse() / 1024;
    return taken;
}

}  // namespace MissionRun
