#include "game/combat/CombatCheck.h"

#include <map>

#include "engine/files/Blob.h"
#include "engine/files/BlobWriter.h"
#include "engine/files/LineFiles.h"
#include "engine/strings/WideNarrow.h"
#include "game/combat/CombatAssets.h"
#include "game/combat/CombatLists.h"

namespace {

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

CombatFileKind combatFileKind(const std::string& fileName) {
    const std::string name = baseName(fileName);
    if (name == "frames.txt") return CombatFileKind::Frames;
    if (name == "CollisionParticles.dat") return CombatFileKind::CollisionParticles;
    if (endsWith(name, ".enm")) return CombatFileKind::EnemyType;
    if (endsWith(name, ".ai")) return CombatFileKind::AiScript;
    if (endsWith(name, ".ss")) return CombatFileKind::ModelEvents;
    if (endsWith(name, ".cpl")) return CombatFileKind::ConstructList;
    return CombatFileKind::None;
}

std::optional<DataError> checkCombatFile(CombatFileKind kind, const std::string& fileName,
                                         const std::vector<uint8_t>& bytes) {
    // Archive names are lower case; the reader sees the entry under the name the game uses.
    std::string stem = Blob::normalise(baseName(fileName));
    stem = stem.substr(0, stem.find('.'));
    if (stem.empty()) stem = "check";
    std::string entry;
    switch (kind) {
        case CombatFileKind::EnemyType: entry = "assets/enemies/" + stem + ".enm"; break;
        case CombatFileKind::AiScript: entry = "assets/ai/check/" + stem + ".ai"; break;
        case CombatFileKind::Frames: entry = "assets/ai/check/frames.txt"; break;
        case CombatFileKind::ModelEvents: entry = "assets/" + stem + ".ss"; break;
        case CombatFileKind::ConstructList: entry = "assets/enemies/" + stem + ".cpl"; break;
        case CombatFileKind::CollisionParticles: entry = "collisionparticles.dat"; break;
        case CombatFileKind::None: return std::nullopt;
    }
    BlobWriter writer;
    if (!bytes.empty() && !writer.add(entry, bytes)) return std::nullopt;
    const Blob archive(fileName, writer.build(), nullptr);

    NullAssets assets;
    CombatLists lists;
    std::optional<DataError> error;
    switch (kind) {
        case CombatFileKind::EnemyType: {
            EnemyType type;
            error = type.load(archive, "data/" + entry, assets, false, lists);
            break;
        }
        case CombatFileKind::AiScript: {
            // A script alone knows only the four fixed clips (no frame file is found).
            ClipIndex clips;
            std::vector<Clip> fixed;
            ClipIndex death;
            readFrameFile(archive, "", fixed, clips, death);
            AiScript script;
            error = script.load(entry, clips, archive);
            break;
        }
        case CombatFileKind::Frames: {
            std::vector<Clip> clips;
            ClipIndex index;
            ClipIndex death;
            readFrameFile(archive, entry, clips, index, death);
            break;
        }
        case CombatFileKind::ModelEvents: {
            std::vector<EventFrame> frames;
            readModelEvents(archive, "data/" + entry, frames, assets, false);
            break;
        }
        case CombatFileKind::ConstructList: {
            std::map<std::string, std::vector<std::string>> table;
            loadConstructLists(archive, lists.constructs, table);
            break;
        }
        case CombatFileKind::CollisionParticles: {
            std::vector<Tolm::WString> wide;
            Tolm::readBlobLines(wide, entry, archive);
            std::vector<std::string> lines;
            for (const Tolm::WString& line : wide) lines.push_back(Tolm::narrow(line));
            buildCollisionMaterials(lines, lists.collisionMaterials, assets);
            break;
        }
        case CombatFileKind::None: break;
    }
    if (error) error->where = fileName + error->where.substr(error->where.rfind(':'));
    return error;
}
