/*
 * Turns the lines of the collision particle file into CollisionMaterial records, five lines at a
 * time, and finds a record by name. Lines are fetched through a bounds-checked lookup, readSounds
 * takes the sound line apart, and sounds and images come from the caller's CombatAssets. A
 * record's place in the list is its material index, so groups must stay in file order.
 */
#include "game/combat/CollisionMaterial.h"

#include "engine/core/Log.h"
#include "engine/strings/NumberText.h"
#include "engine/strings/TextTokens.h"
#include "game/combat/CombatAssets.h"

namespace {

void readSounds(const std::string& line, CollisionMaterial& material, CombatAssets& assets) {
    std::vector<std::string> slices;
    Tolm::splitNarrow(line, slices, "[", false);
    for (const std::string& slice : slices) {
        // Splitting "[shot,3][NULL,1]" at "[" gives "shot,3]" and "NULL,1]"; a piece that does not
        // end in the closing bracket is dropped.
        if (slice.empty() || slice.back() != ']') continue;
        CollisionMaterial::SoundChoice choice;
        const size_t comma = slice.find(',');
        choice.name = slice.substr(0, comma);
        choice.weight = comma == std::string::npos ? 0.0f : Tolm::toFloatNarrow(slice.substr(comma + 1));
        if (choice.name != "NULL") choice.sound = assets.getSound(choice.name);
        material.sounds.push_back(std::move(choice));
    }
}

}  // namespace

void buildCollisionMaterials(const std::vector<std::string>& lines, std::vector<CollisionMaterial>& out,
                             CombatAssets& assets) {
    const auto line = [&lines](size_t i) { return i < lines.size() ? lines[i] : std::string(); };
    for (size_t group = 0; group < lines.size(); group += 5) {
        assets.keepAlive();
        const std::string title = line(group);
        // The 255th material gets index 254, the last value below kNoMaterial.
        if (out.size() >= kMaxCollisionMaterials) {
            Tolm::logError(Tolm::engineLog, "CollisionParticles.dat:%zu: material \"%s\" refused, %zu is the most\n",
                           group + 1, title.substr(0, title.find(':')).c_str(), kMaxCollisionMaterials);
            // The walk goes on, so each refused group gets its own log line.
            continue;
        }
        CollisionMaterial& material = out.emplace_back();
        material.name = title.substr(0, title.find(':'));
        material.particleEffect = line(group + 1);
        readSounds(line(group + 2), material, assets);
        const std::string decals = line(group + 3);
        if (!decals.empty()) {
            std::vector<std::string> names;
            Tolm::splitNarrow(decals, names, ",", false);
            for (const std::string& name : names)
                if (Tolm::Image* image = assets.loadImage("data/assets/decals/" + name)) material.decals.push_back(image);
        }
    }
}

int findCollisionMaterial(const std::vector<CollisionMaterial>& materials, const std::string& name) {
    for (size_t i = 0; i < materials.size(); ++i)
        if (materials[i].name == name) return static_cast<int>(i);
    return -1;
}
