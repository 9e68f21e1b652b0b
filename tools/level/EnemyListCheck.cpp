#include "EnemyListCheck.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "Report.h"
#include "TextsCheck.h"
#include "engine/files/Blob.h"
#include "engine/files/FileSystem.h"
#include "engine/files/IFile.h"
#include "engine/files/LineFiles.h"
#include "engine/files/PathLookup.h"
#include "engine/strings/WideNarrow.h"
#include "game/combat/CombatAssets.h"
#include "game/combat/CombatLists.h"
#include "game/combat/CombatLoad.h"
#include "game/level/Bonus.h"
#include "game/level/Level.h"
#include "nullrender/NullRender.h"
#include "scene/object/Object.h"

namespace LevelTool {

namespace {

// Why the game loads no level from the archive, after its path.
std::string archiveFault(const Blob& archive, const char* expected) {
    switch (archive.status()) {
    case Blob::Status::Missing: return "is missing: the game loads no level without it";
    case Blob::Status::Malformed: return "holds no index it can be read by: the game loads no level without one";
    case Blob::Status::DigestMismatch:
        return std::string("is not the archive this build's game takes (its digest is ") + archive.digest() +
               ", the game's " + expected + "; the build packs it anew): the game loads no level from it";
    case Blob::Status::Loaded: break;
    }
    return "cannot be used";
}

// The digest the game holds the archive to; tests that pack an archive of their own name its
// digest in TOLM_LEVEL_ARCHIVE_DIGEST_FOR_TESTS.
const char* expectedDigest() {
    const char* forTests = std::getenv("TOLM_LEVEL_ARCHIVE_DIGEST_FOR_TESTS");
    return forTests != nullptr ? forTests : Level::Level::builtInArchiveDigest();
}

// The names of the bonus definitions the level load reads from the archive.
std::vector<std::string> bonusNames(const Blob& archive) {
    std::vector<std::string> entries;
    archive.list("assets/bonuses/", entries);
    std::vector<std::string> names;
    for (const std::string& entry : entries) names.push_back(Level::bonusNameFromPath(entry));
    return names;
}

// The name of the definition a kill of a type with this bonus awards; empty for none.
std::string definitionOf(const std::string& bonus, const std::vector<std::string>& names) {
    for (const std::string& name : names)
        if (equalsIgnoringCase(name, bonus)) return name;
    return {};
}

// A kill awards the type's bonus by name, found ignoring case; CANNOT_KILL needs no definition.
bool bonusDefined(const std::string& bonus, const std::vector<std::string>& names) {
    return bonus == "CANNOT_KILL" || !definitionOf(bonus, names).empty();
}

// Size 0 entries cannot be found, as the game's reader finds none.
bool hasEntry(const Blob& archive, const std::string& entry) {
    const std::unique_ptr<Tolm::MemFile> file(archive.open(entry));
    return file != nullptr;
}

// Loads nothing, and keeps the model path each type asks for, by the type's index (the number of
// types read before it); of a type with several "Model:" lines the last one is its model.
class ModelRequests final : public CombatAssets {
public:
    explicit ModelRequests(const CombatLists& lists) : lists_(lists) {}
    Tolm::Object* loadObject(const std::string& path) override {
        paths[lists_.enemyTypes.size()] = path;
        return nullptr;
    }
    Tolm::Image* loadImage(const std::string&) override { return nullptr; }
    Tolm::Sound_Buffer* getSound(const std::string&) override { return nullptr; }
    void keepAlive() override {}

    std::map<size_t, std::string> paths;

private:
    const CombatLists& lists_;
};

// The model as the type's "Model:" line names it: the path the type asks for under data/assets/.
std::string modelName(const std::string& request) {
    const std::string folder = "data/assets/";
    return request.rfind(folder, 0) == 0 ? request.substr(folder.size()) : request;
}

// The game asks for models relative to its run folder, which holds "data/levels/<level>/"; it
// refuses a path that leaves the data folders, opens the rest ignoring case and reads it as its
// loader does (flags 5: the query geometry the hit zones take, the materials prepared).
enum class ModelFault { None, LeavesData, NotFound, Unreadable };

ModelFault modelFault(const std::string& request, const std::string& runPath) {
    if (!Tolm::acceptDataPath(request)) return ModelFault::LeavesData;
    const std::unique_ptr<Tolm::IFile> file(Tolm::FileSystem::instance().open(runPath, Tolm::kFileRead));
    if (file == nullptr) return ModelFault::NotFound;
    Tolm::Object model;
    return model.load(file.get(), Tolm::Object::kKeepQueryGeometry | Tolm::Object::kPrepareMaterials, nullptr)
               ? ModelFault::None
               : ModelFault::Unreadable;
}

// The warnings of what the level shows as "NULL", or not at all, in a language: a bonus
// definition's name (at the line of the first type that names it, else at line 0) and the
// mission's first hint.
void textWarnings(const std::string& path, const std::vector<std::string>& bonuses,
                  const std::map<std::string, size_t>& firstLineOfBonus, const std::filesystem::path& runFolder,
                  std::vector<std::string>& warnings) {
    const std::vector<LanguageTexts> languages = readLanguageTexts(runFolder);
    for (const std::string& bonus : std::set<std::string>(bonuses.begin(), bonuses.end())) {
        const Tolm::WString key = bonusNameKey(bonus);
        const auto line = firstLineOfBonus.find(bonus);
        for (const LanguageTexts& texts : languages)
            if (texts.keys.count(key) == 0)
                warnings.push_back(path + ":" + std::to_string(line != firstLineOfBonus.end() ? line->second : 0) +
                                   ": warning: the bonus \"" + bonus + "\" has no display name in " + texts.path +
                                   " (no key \"" + Tolm::narrow(key) + "\"): its pop-up shows \"NULL\"");
    }
    const std::string level = std::filesystem::path(path).parent_path().filename().string();
    const Tolm::WString hint = firstHintKey(level);
    if (hint.empty()) return;
    for (const LanguageTexts& texts : languages)
        if (texts.keys.count(hint) == 0)
            warnings.push_back(path + ":0: warning: the mission of " + level + " has no hint in " + texts.path +
                               " (no key \"" + Tolm::narrow(hint) + "\"): its loading screen shows none of its own");
}

}  // namespace

std::string levelArchiveOf(const std::string& listPath) {
    const std::filesystem::path levels = std::filesystem::path(listPath).parent_path() / ".." / "..";
    return (levels / "ai.zip").lexically_normal().string();
}

bool checkEnemyList(const std::string& path) {
    std::vector<Tolm::WString> wide;
    Tolm::readLines(wide, path);
    std::vector<std::string> names;
    for (const Tolm::WString& line : wide) names.push_back(Tolm::narrow(line));

    const std::string archivePath = levelArchiveOf(path);
    const char* expected = expectedDigest();
    const Blob archive(archivePath, expected);
    if (archive.status() != Blob::Status::Loaded) {
        report("%s:0: the level archive %s %s, and the enemy types cannot be checked\n", path.c_str(),
               archivePath.c_str(), archiveFault(archive, expected).c_str());
        return false;
    }

    CombatLists lists;
    ModelRequests assets(lists);
    // The models are read as the game reads them, with a renderer that keeps nothing.
    Tolm_render::NullRender render;
    const std::optional<EnemyListFailure> failure = readEnemyTypes(names, archive, assets, lists);
    // The types stand in the list's order; a bare "MUTED" gave none.
    std::vector<std::string> problems;
    const std::vector<std::string> bonuses = bonusNames(archive);
    const std::filesystem::path runFolder = std::filesystem::path(path).parent_path() / ".." / ".." / "..";
    std::map<std::string, size_t> firstLineOfBonus;
    size_t type = 0;
    for (size_t i = 0; i < (failure ? failure->entry : names.size()); ++i) {
        const std::optional<EnemyListEntry> entry = enemyListEntry(names[i]);
        if (!entry || type >= lists.enemyTypes.size()) continue;
        const auto model = assets.paths.find(type);
        const EnemyType& read = lists.enemyTypes[type++];
        report("type %s hp %g points %d%s\n", read.name.c_str(), static_cast<double>(read.hitPoints), read.points,
               entry->muted ? " muted" : "");
        const std::string file = "assets/enemies/" + entry->typeName + ".enm";
        if (!hasEntry(archive, file))
            problems.push_back(path + ":" + std::to_string(i + 1) + ": no enemy type \"" + entry->typeName + "\": " +
                               archivePath + " has no " + file + ", and the game reads an empty type for it");
        const std::string bonus = definitionOf(read.bonus, bonuses);
        if (!bonus.empty()) firstLineOfBonus.emplace(bonus, i + 1);
        if (!read.bonus.empty() && !bonusDefined(read.bonus, bonuses))
            problems.push_back(path + ":" + std::to_string(i + 1) + ": enemy type \"" + entry->typeName +
                               "\" names the bonus \"" + read.bonus + "\", which no file under assets/bonuses/ of " +
                               archivePath + " defines: a kill of it shows no bonus and scores none for it");
        if (model != assets.paths.end()) {
            const std::string modelPath = (runFolder / model->second).lexically_normal().string();
            const ModelFault fault = modelFault(model->second, modelPath);
            // What lies where such a path leads is not looked at: the game opens none of it.
            const std::string why =
                fault == ModelFault::LeavesData ? "whose path leaves the data folders: the game refuses it"
                : fault == ModelFault::NotFound ? "which the game does not find at " + modelPath
                                                : "which the game cannot read at " + modelPath;
            if (fault != ModelFault::None)
                problems.push_back(path + ":" + std::to_string(i + 1) + ": enemy type \"" + entry->typeName +
                                   "\" names the model \"" + modelName(model->second) + "\", " + why +
                                   ": the type loads without it, with no hit zones, and its enemies cannot be hit");
        }
    }
    textWarnings(path, bonuses, firstLineOfBonus, runFolder, problems);
    for (const std::string& problem : problems) report("%s\n", problem.c_str());
    if (failure)
        report("%s:%zu: enemy type \"%s\" stops the game: %s of %s: %s\n", path.c_str(), failure->entry + 1,
               names[failure->entry].c_str(), failure->error.where.c_str(), archivePath.c_str(),
               failure->error.message.c_str());
    return !failure;
}

}  // namespace LevelTool
