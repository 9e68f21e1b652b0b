// The level's load: every file of the mission read or queued on the background loader, in the
// order the loading screen's progress lines count.
#include <cstdio>
#include <map>

#include "LevelArchiveDigest.h"
#include "audio/manager/SoundCategory.h"
#include "audio/manager/SoundRequest.h"
#include "draw2d/Image.h"
#include "engine/core/Log.h"
#include "engine/files/Blob.h"
#include "engine/files/FileSystem.h"
#include "engine/files/LineFiles.h"
#include "engine/strings/WideNarrow.h"
#include "game/level/Bonus.h"
#include "game/level/ConstructDef.h"
#include "game/level/Level.h"
#include "game/shell/StartupSettings.h"
#include "game/shell/TuningIds.h"
#include "game/shell/Tweaks.h"

namespace Level {

namespace {

void progress(int step) {
    char line[40];
    std::snprintf(line, sizeof line, "\n Level::loadMOD - %d", step);
    Tolm::printLine(line);
}

const char* statusName(Blob::Status status) {
    switch (status) {
    case Blob::Status::Loaded: return "Loaded";
    case Blob::Status::Missing: return "Missing";
    case Blob::Status::DigestMismatch: return "DigestMismatch";
    case Blob::Status::Malformed: return "Malformed";
    }
    return "?";
}

// The last component of the level folder: "data/levels/level04/" gives "level04".
std::string levelName(const std::string& levelDir) {
    std::string dir = levelDir;
    while (!dir.empty() && dir.back() == '/') dir.pop_back();
    const size_t slash = dir.rfind('/');
    return slash == std::string::npos ? dir : dir.substr(slash + 1);
}

bool usesSecondHud(const std::string& name) {
    return name == "level04" || name == "level06" || name == "level09" || name == "level14";
}

}  // namespace

const Blob& Level::archive() const {
    static const Blob none;
    return archive_ ? *archive_ : none;
}

const char* Level::builtInArchiveDigest() { return kLevelArchiveDigest; }

void Level::setArchive(const std::string& path, const std::string& expectedDigest) {
    archivePath_ = path;
    archiveDigest_ = expectedDigest;
}

void Level::loadResources() { loadMOD(); }

void Level::failLoad(const std::string& message) {
    if (!loadErrorMessage_.empty()) loadErrorMessage_ += '\n';
    loadErrorMessage_ += message;
    Tolm::logError(Tolm::engineLog, "%s\n", message.c_str());
}

Tolm::Sound_Buffer* Level::requestSound(const std::string& name, int category) {
    return audio->getSound(name, category, SoundRequest::kBackground, false);
}

void Level::loadHudHelpers(HudHelperGroup group, std::vector<std::string>& missing) {
    for (const HudHelperSlot& slot : hudHelperSlots(group, hudAssets)) {
        const Tolm::WString key = Tolm::widen(slot.name);
        // Asking the layout for a helper it lacks would stop the program (its rectangle) or
        // queue an image that never comes; the load reports them all at its end instead.
        if (!hudLayout.hasHelper(key)) {
            bool listed = false;
            for (const std::string& m : missing) listed = listed || m == slot.name;
            if (!listed) missing.push_back(slot.name);
            continue;
        }
        slot.helper->image = loadImage(hudLayout.layerImagePath(key), false);
        if (slot.rect) slot.helper->rect = hudLayout.helperRect(key);
    }
}

void Level::loadFlares() {
    flares.clear();
    flareNames.clear();
    flares.emplace_back();
    flareNames.emplace_back("default");
    std::vector<Tolm::FileSystem::DirEntry> entries;
    Tolm::FileSystem::instance().listDirectory("data/assets/flare", entries);
    for (const Tolm::FileSystem::DirEntry& entry : entries) {
        if (!entry.isDirectory || entry.name == "." || entry.name == ".." || entry.name == "default") continue;
        flares.emplace_back();
        flareNames.push_back(entry.name);
    }
    for (size_t i = 0; i < flares.size(); ++i) {
        flares[i].visibility = flareNames[i] == "sunlight" ? static_cast<VisibilityTest*>(&sunlightRayTest)
                                                            : static_cast<VisibilityTest*>(&rayTest);
        flares[i].load(archive(), flareNames[i], *this);
    }
}

void Level::abandonLoad() {
    archive_.reset();
    scriptEvents().clear();
}

void Level::loadMOD() {
    loadErrorMessage_.clear();
    std::vector<std::string> missingHelpers;

    // The archive, checked against the digest of the data it was shipped with.
    archive_ = std::make_unique<Blob>(archivePath_,
                                      archiveDigest_.empty() ? builtInArchiveDigest() : archiveDigest_.c_str());
    if (archive_->status() != Blob::Status::Loaded) {
        // An archive that failed its check reads as empty: no script, no end, a rail that
        // never stops. The level must not run.
        failLoad("Level archive " + archivePath_ + " cannot be used: " + statusName(archive_->status()));
        abandonLoad();
        return;
    }
    loadingKeepAlive(2);

    // The level's name picks the HUD folder and the particle pace.
    const std::string name = levelName(levelDir);
    hudLayout.load(usesSecondHud(name) ? "data/menu/hud_2/" : "data/menu/hud/");
    particleInterval = (name == "level04" || name == "level14") ? 6 : 3;
    audio->clearTracks();
    defaultGround = footstepSets().empty() ? std::string() : footstepSets().begin()->first;
    footstepVolume = Tolm::tuningFloat(Tolm::kTuningFootstepVolume);
    loadingKeepAlive(2);

    allCamerasModel = loadObject("data/assets/Camery_all.3DN");
    loopCoverModel = loadObject("data/assets/Camera_loop_cover.3DN");
    hitModel = loadObject("data/assets/Camera_hit.3DN");
    deathModel = loadObject("data/assets/death.3DN");
    loadingKeepAlive(2);

    loadHudHelpers(HudHelperGroup::Gauges, missingHelpers);
    progress(1);
    loadHudHelpers(HudHelperGroup::CountdownTimer, missingHelpers);
    loadingKeepAlive(2);

    // Construct lists, refilled from the archive; the map reads their part lists.
    std::map<std::string, std::vector<std::string>> constructParts;
    loadConstructLists(archive(), levelConstructs(), constructParts);
    loadingKeepAlive(2);

    // The unload deletes the node types; a level loaded again makes them anew, so that its map
    // finds its nodes' types.
    if (editorNodeTypes.empty()) editorNodeTypes = makeEditorNodeTypes();
    for (std::unique_ptr<EditorNodeType>& type : editorNodeTypes) type->init(*this, false);
    onCameraGroups.clear();
    loopingSounds.clear();
    for (OnCameraAsset& asset : onCameraAssets) delete asset.image;
    onCameraAssets.clear();
    rayTest.combat = sunlightRayTest.combat = combat.get();
    loadingKeepAlive(2);

    loadFlares();
    blackImage = loadImage("data/black.png", false);
    loadingKeepAlive(2);

    sounds.getDown = requestSound("_get_down.wav", kSoundVoice);
    sounds.needMedic = requestSound("_need_medic.wav", kSoundVoice);
    sounds.outOfAmmo[0] = requestSound("_outOfAmmo1.wav", kSoundVoice);
    sounds.outOfAmmo[1] = requestSound("_outOfAmmo2.wav", kSoundVoice);
    progress(2);
    sounds.filmText = requestSound("_filmText.wav", kSoundEffect);
    loadHudHelpers(HudHelperGroup::HpBar, missingHelpers);
    loadingKeepAlive(2);

    timedEffects.clear();
    scriptSounds.clear();
    scriptEvents().clear();
    progress(3);
    loadingKeepAlive(2);

    vignettes.clear();
    vignette = loadImage("data/winiety/postprocess.png", false);
    vignettes.push_back({"postprocess.png", vignette});
    loadingKeepAlive(2);

    // The script, with the sounds and particle systems its events name.
    char scriptSuffix[16];
    std::snprintf(scriptSuffix, sizeof scriptSuffix, "_%.2d.ls", 0);
    const std::string scriptPath = levelDir + name + scriptSuffix;
    ScriptNames names;
    if (!parseScript(archive(), scriptPath, names)) {
        failLoad("Level archive " + archivePath_ + " (" + statusName(archive_->status()) + ") has no script " +
                 scriptPath);
        archive_.reset();
        return;
    }
    progress(4);
    loadingKeepAlive(2);

    // A system already present stays as it is.
    for (const ParticleSystemDef& system : particleDefinitions()) (void)particles.addSystem(system);
    std::printf("U\xc5\xbcywane particle : \n");
    for (const std::string& particle : names.particles) std::printf("%s\n", particle.c_str());
    progress(5);
    loadingKeepAlive(2);

    for (const std::string& sound : names.sounds) scriptSounds[sound] = requestSound(sound, kSoundEffect);
    progress(6);
    loadingKeepAlive(2);

    // A level without its scene or its nodes would play an empty rail: like a failed archive,
    // a refused description or map file fails the load (the readers have logged why).
    const std::string descriptionPath = levelDir + name + "_config";
    if (!map.loadDescription(*this, descriptionPath, &scenePropsPath)) {
        failLoad("Level scene description " + descriptionPath + " cannot be used");
        abandonLoad();
        return;
    }
    levelScenePropsPath_ = scenePropsPath;
    progress(7);
    loadingKeepAlive(2);

    // The map of the map quality; it adds the enemy types that only its nodes name to the
    // level's list, which the combat then loads.
    usedEnemies.clear();
    Tolm::readLines(usedEnemies, levelDir + "_usedEnemis");
    const int quality = Tolm::startupSettings.levelOfDetail;
    if (quality >= 0 && quality <= 2) {
        const ConstructEnemyTypes constructTypes = [&constructParts](const std::string& construct) {
            const auto found = constructParts.find(construct);
            return found != constructParts.end() ? found->second : std::vector<std::string>();
        };
        const std::string mapPath = mapFilePath(levelDir + name, quality);
        if (!map.loadMap(archive(), *this, mapPath, constructTypes, editorNodeTypes, usedEnemies)) {
            failLoad("Level map " + mapPath + " cannot be used");
            abandonLoad();
            return;
        }
    }
    progress(8);
    loadingKeepAlive(2);

    if (combat) combat->load(levelDir, *this);
    progress(9);
    progress(10);
    progress(11);
    loadingKeepAlive(2);

    hudLayout.loadAll(this);
    progress(12);
    loadHudHelpers(HudHelperGroup::LifePips, missingHelpers);
    progress(13);
    loadHudHelpers(HudHelperGroup::Guns, missingHelpers);
    progress(14);
    loadHudHelpers(HudHelperGroup::Targeters, missingHelpers);
    progress(15);
    loadHudHelpers(HudHelperGroup::Hits, missingHelpers);
    markerImage = hudAssets.marker.image;
    progress(16);
    loadHudHelpers(HudHelperGroup::Warnings, missingHelpers);
    progress(17);
    loadHudHelpers(HudHelperGroup::Muzzles, missingHelpers);
    progress(18);
    loadingKeepAlive(2);

    loadBonusDefs(archive(), *this, *hud);

    progress(19);
    Tolm::printLine("\n ###   Level::loadMOD: STOP");
    sounds.warning[0] = requestSound("_warning1.wav", kSoundEffect);
    sounds.warning[1] = requestSound("_warning2.wav", kSoundEffect);
    sounds.hiddenObject = requestSound("_hiddenobjfound.wav", kSoundGui);

    archive_.reset();
    if (!missingHelpers.empty()) {
        std::string list;
        for (const std::string& helper : missingHelpers) list += (list.empty() ? "" : ", ") + helper;
        failLoad("HUD layout " + std::string(usesSecondHud(name) ? "data/menu/hud_2/" : "data/menu/hud/") +
                 " lacks " + list);
    }
}

}  // namespace Level
