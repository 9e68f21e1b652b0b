/*
 * Turns an enemy type's text file into a usable type in two stages. load() reads the lines; the
 * model line brings in the model, clips, AI scripts and model events, with scripts and events kept
 * in the shared CombatLists and named here by index. setupHitZones() then needs the loaded model:
 * it reads layer and node names for detail distances, parts, hit zones and armour, and passes the
 * zones to the collision world. lodLevel() and makeController() work from what these two leave
 * behind.
 */
#include "game/combat/EnemyType.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/files/Blob.h"
#include "engine/files/LineFiles.h"
#include "engine/files/MatchPattern.h"
#include "engine/math/PositiveFinite.h"
#include "engine/strings/NumberText.h"
#include "engine/strings/TextTokens.h"
#include "game/combat/CombatAssets.h"
#include "game/combat/CombatLists.h"
#include "game/combat/TextScan.h"
#include "game/combat/ai/AnimController.h"
#include "game/combat/CollisionWorld.h"
#include "scene/SimpleScene.h"
#include "scene/object/Object.h"

// Polish for "No positionNode name was given"; load() returns it when the value of that line is
// empty.
const char* const kMissingPositionNode = "Nie podano nazwy positionNode'a";

namespace {

bool contains(const std::string& text, const char* key) { return text.find(key) != std::string::npos; }

// The text after the first ":" of a line, empty when it has none.
std::string valueOf(const std::string& line) {
    // Only the first colon cuts, so later ones stay in the value, as does a blank after the colon:
    // "HP: 50" gives " 50".
    const size_t colon = line.find(':');
    return colon == std::string::npos ? std::string() : line.substr(colon + 1);
}

// A death-mode line: name before the first ":", the rest cut at blanks and commas.
void readDeathMode(const std::string& line, std::map<std::string, std::vector<std::string>>& modes) {
    const size_t colon = line.find(':');
    std::vector<std::string> slices;
    Tolm::splitNarrow(colon == std::string::npos ? std::string() : line.substr(colon + 1), slices, " ,", false);
    // A line without a colon becomes a name as a whole, and a name that comes twice keeps its last
    // list.
    modes[line.substr(0, colon)] = std::move(slices);
}

// Counting 0 for a model that is not ready keeps its scene from being touched and makes the zone
// loop run no times.
size_t modelNodeCount(Tolm::Object& model) { return model.isReady() ? model.scene()->nodes.size() : 0; }

void addUnique(std::vector<float>& list, float value) {
    // Exact comparison is enough here: equal distance texts convert to equal floats, and the later
    // lookups compare in the same way.
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

}  // namespace

// Returns the model's file name up to its first dot, which load() uses to name the AI folder. The
// event script's path instead drops the last four characters, so "guard.3dn" gives "guard.ss"
// beside the model and the AI folder "guard".
std::string EnemyType::loadModel(const Blob& archive, const std::string& line, CombatAssets& assets, bool muted,
                                 CombatLists& lists) {
    const std::string value = valueOf(line);
    std::string_view word;
    TextScan scan(value);
    std::string file;
    if (scan.readWord(word)) file = std::string(word);
    std::printf("\n before load 3DN");
    model = assets.loadObject("data/assets/" + file);
    std::printf("\n after load 3DN");
    eventPath_ = "data/assets/" + file.substr(0, file.size() >= 4 ? file.size() - 4 : 0) + ".ss";
    // The events are parsed only for a path the registry does not hold yet. They wait in events_
    // because registering them also takes the clips, which load() reads after this call.
    if (lists.modelEvents.find(eventPath_) < 0) {
        events_.clear();
        readModelEvents(archive, eventPath_, events_, assets, muted);
    }
    return file.substr(0, file.find('.'));
}

std::optional<DataError> EnemyType::load(const Blob& archive, const std::string& path, CombatAssets& assets,
                                           bool muted, CombatLists& lists) {
    const size_t slash = path.rfind('/');
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    name = name.substr(0, name.find('.'));

    // Drops the leading "data/" (five characters), since archive entries are named from "assets/"
    // on.
    const std::string entry = path.size() > 5 ? path.substr(5) : std::string();
    std::vector<std::string> lines;
    Tolm::readBlobLinesTraced(lines, entry, archive);
    bool inDeathModes = false;
    bool sawModel = false;
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        if (line.empty()) continue;
        // The death modes run to the end of the file: after their heading, each line that is not
        // empty is taken as a mode, even if it looks like a property.
        if (inDeathModes) {
            readDeathMode(line, deathModes);
            continue;
        }
        const std::string value = valueOf(line);
        // Keys are matched anywhere in the line, with case, and the first test that fits takes the
        // line. The order therefore matters: "HP" anywhere makes a line the hit points unless a
        // test above has claimed it, so check a new key against the ones before it.
        if (contains(line, "Model:")) {
            const std::string modelName = loadModel(archive, line, assets, muted, lists);
            sawModel = true;
            const std::string folder = "assets/ai/" + modelName + "/";
            // The frame file has to come first, because the AI scripts are loaded against the
            // clipIndex it fills.
            readFrameFile(archive, folder + "frames.txt", clips, clipIndex, deathClips);
            if (auto error = loadAiFolder(folder, archive, lists)) return error;
        } else if (contains(line, "Warstwy:")) {
            std::vector<std::string> slices;
            Tolm::splitNarrow(value, slices, ",", false);
            for (const std::string& slice : slices) layers.push_back(Tolm::removeSpacesNarrow(slice));
        } else if (contains(line, "Points:")) {
            points = Tolm::toInt(value);
        } else if (contains(line, "StageStoper")) {
            stageStopper = 1;
        } else if (contains(line, "Bonus:")) {
            bonus = Tolm::removeSpacesNarrow(value);
        } else if (contains(line, "Ignor Body Count")) {
            countsBody = 0;
        } else if (contains(line, "UnKillAble")) {
            unkillable = 1;
        } else if (contains(line, "HP")) {
            hitPoints = Tolm::toFloatNarrow(value);
        } else if (contains(line, "Accuracy:")) {
            accuracy = Tolm::toFloatNarrow(value);
        } else if (contains(line, "Per M Accuracy Lost:")) {
            accuracyLostPerMetre = Tolm::toFloatNarrow(value);
        } else if (contains(line, "Accuracy Random Threshold:")) {
            accuracyRandomThreshold = Tolm::toFloatNarrow(value);
        } else if (contains(line, "Warning Node:")) {
            warningNodeName = Tolm::removeSpacesNarrow(value);
        } else if (contains(line, "Bar Node:")) {
            barNodeName = Tolm::removeSpacesNarrow(value);
        } else if (contains(line, "Life Bar")) {
            lifeBar = 1;
        } else if (contains(line, "Hit Node:")) {
            hitNodeName = Tolm::removeSpacesNarrow(value);
        } else if (contains(line, "Points Node:")) {
            pointsNodeName = Tolm::removeSpacesNarrow(value);
        } else if (contains(line, "Death Modes:")) {
            inDeathModes = true;
        } else if (contains(line, "Move FPM:")) {
            moveFpm = Tolm::toFloatNarrow(value);
        } else if (contains(line, "Bar Scale:")) {
            barScale = Tolm::toFloatNarrow(value);
        } else if (contains(line, "HARM BEG:")) {
            harmBeg = Tolm::toInt(value);
            std::printf("%d\n\r", harmBeg);
        } else if (contains(line, "HARM NUM:")) {
            harmNum = Tolm::toInt(value);
            std::printf("%d\n\r", harmNum);
        } else if (contains(line, "EDITOR SUPPORTED")) {
            editorSupported = 1;
        } else if (contains(line, "Position Node:")) {
            positionNodeName = Tolm::removeSpacesNarrow(value);
            // n counts from 0, so the reported line is n + 1. Returning here leaves the type half
            // filled; readEnemyTypes() then drops it instead of appending it.
            if (positionNodeName.empty()) return DataError{kMissingPositionNode, entry + ":" + std::to_string(n + 1)};
        } else if (contains(line, "PROXIMITY SUPPORTED")) {
            proximitySupported = 1;
        } else if (contains(line, "DROP AMMO")) {
            dropAmmo = 1;
        }
    }
    // Registration waits until all lines are read, when the clips are known. A path already
    // registered is shared by index, and the clips go in as read, before setupHitZones() scales
    // them.
    if (sawModel) {
        modelEventIndex = lists.modelEvents.find(eventPath_);
        if (modelEventIndex < 0) modelEventIndex = lists.modelEvents.add(eventPath_, clips, events_);
        events_.clear();
    }
    return std::nullopt;
}

std::optional<DataError> EnemyType::loadAiFolder(const std::string& folder, const Blob& archive,
                                                   CombatLists& lists) {
    // aiFolders and aiGroups run in parallel, so a folder's position is its group's index. With
    // folders A and B listed, another type that names B gets group 1 and loads no scripts again.
    for (size_t i = 0; i < lists.aiFolders.size(); ++i) {
        if (lists.aiFolders[i] == folder) {
            aiGroup = static_cast<int32_t>(i);
            return std::nullopt;
        }
    }
    aiGroup = static_cast<int32_t>(lists.aiFolders.size());
    lists.aiFolders.push_back(folder);
    // This reference points into aiGroups and would dangle if another group were appended while
    // the loop below still fills this one.
    std::vector<AiScript>& group = lists.aiGroups.emplace_back();
    std::vector<std::string> entries;
    archive.list(folder, entries);
    for (const std::string& entry : entries) {
        // The size test keeps size() - 3 from wrapping below zero and also passes over an entry
        // named just ".ai".
        if (entry.size() <= 3 || entry.compare(entry.size() - 3, 3, ".ai") != 0) continue;
        AiScript script;
        if (auto error = script.load(entry, clipIndex, archive)) return error;
        group.push_back(std::move(script));
    }
    return std::nullopt;
}

void EnemyType::setupHitZones(const std::vector<CollisionMaterial>& materials, int typeIndex, CollisionWorld& world,
                              ModelEventRegistry& events) {
    if (model == nullptr) return;
    // The scaling must happen once per type, as a second call would multiply the clips again. At
    // 30 frames per second a clip from 0.5 to 2 becomes frames 15 to 60.
    if (zonesReady == 0) {
        zonesReady = 1;
        // A rate of NaN or below 0 from the model's file would make clips that are never played
        // through (a death that never ends): such a model's clips shrink to frame 0, as a rate
        // of 0 makes them, and end at once.
        const float rate = model->isReady() ? Tolm::positiveFiniteOr(model->fps(), 0.0f) : 0.0f;
        for (Clip& clip : clips) clip = {clip.start * rate, clip.end * rate};
    }
    layerNames.clear();
    for (int i = 0; i < model->getLayerCount(); ++i) layerNames.emplace_back(model->getLayerName(i));
    allNode = model->findNode("ALL");
    Tolm::Vec3 centre;
    if (!Tolm::nodeBoundingSphere(*model, "ALL", 0.0f, &centre, &allRadius)) allRadius = 0.0f;

    std::vector<std::string> cleanLayers;
    for (const std::string& layer : layerNames) cleanLayers.push_back(Tolm::removeSpacesNarrow(layer));
    // All distances are gathered and sorted before any layer or node is given a level, because the
    // level is the position in the sorted list: 40, 10 and 20 become 10, 20, 40, so 20 is level 1.
    zoneDistances.clear();
    lodDistances.clear();
    for (const std::string& layer : cleanLayers) {
        std::vector<std::string> captures;
        // The leading star takes capture 0, so for "DIST(20)_COLID(3)_ZONE(HEAD)" captures 1 to 3
        // are "20", "3" and "HEAD".
        if (Tolm::matchPattern(layer, "*DIST(*)_COLID(*)_ZONE(*)*", captures))
            addUnique(zoneDistances, Tolm::toFloatNarrow(captures[1]));
        captures.clear();
        if (Tolm::matchPattern(layer, "*DIST(*)_NAME(*)*", captures))
            addUnique(lodDistances, Tolm::toFloatNarrow(captures[1]));
    }
    std::sort(zoneDistances.begin(), zoneDistances.end());
    std::sort(lodDistances.begin(), lodDistances.end());

    partNodes.clear();
    for (size_t i = 0; i < cleanLayers.size(); ++i) {
        std::vector<std::string> captures;
        if (!Tolm::matchPattern(cleanLayers[i], "*DIST(*)_NAME(*)*", captures)) continue;
        const float distance = Tolm::toFloatNarrow(captures[1]);
        const std::string part = Tolm::removeSpacesNarrow(captures[2]);
        // A part has one layer index per detail distance, -1 where it has no layer. With distances
        // 10 and 20, a part on layer 4 at 10 and layer 7 at 20 holds {4, 7}; one found only on
        // layer 5 at 10 holds {5, -1}. If two layers share part and distance, the later one stays.
        auto [entry, added] = partNodes.try_emplace(part, lodDistances.size(), -1);
        for (size_t j = 0; j < lodDistances.size(); ++j)
            if (lodDistances[j] == distance) entry->second[j] = static_cast<int32_t>(i);
    }

    hitZones.clear();
    const int nodeCount = static_cast<int>(modelNodeCount(*model));
    for (int n = 0; n < nodeCount; ++n) {
        Tolm::Object::NodeInfo info;
        model->getNodeInfo(n, &info);
        const std::string layer = Tolm::removeSpacesNarrow(model->getLayerName(info.layer));
        std::vector<std::string> captures;
        if (!Tolm::matchPattern(layer, "*DIST(*)_COLID(*)_ZONE(*)*", captures)) continue;
        HitZone zone;
        zone.node = n;
        if (info.name) Tolm::nodeBoundingSphere(*model, info.name, 0.0f, &zone.center, &zone.radius);
        zone.material = findCollisionMaterial(materials, captures[2]);
        const float distance = Tolm::toFloatNarrow(captures[1]);
        const auto at = std::find(zoneDistances.begin(), zoneDistances.end(), distance);
        zone.lodLevel = at == zoneDistances.end() ? -1 : static_cast<int32_t>(at - zoneDistances.begin());
        const std::string zoneName = Tolm::removeSpacesNarrow(captures[3]);
        std::vector<HitZone>& records = hitZones[zoneName];
        // The size is taken before the push below, so the number given to the collision world is
        // this record's index within its zone name: 0 for the first node, 1 for the next.
        world.addHitZone(typeIndex, model, n, static_cast<int>(records.size()), zone.material, zoneName);
        records.push_back(zone);
    }
    for (auto& [zoneName, records] : hitZones) {
        for (HitZone& zone : records) {
            Tolm::Object::NodeInfo info;
            model->getNodeInfo(zone.node, &info);
            std::vector<std::string> captures;
            if (info.name && Tolm::matchPattern(info.name, "*ARMOUR(*)*", captures))
                zone.damageFactor = Tolm::toFloatNarrow(captures[1]);
            captures.clear();
            // The layer is tested after the node and overrides it: a node with ARMOUR(0.5) on a
            // layer with ARMOUR(2) ends at 2. With neither, the zone's default factor is passed
            // on.
            if (Tolm::matchPattern(Tolm::removeSpacesNarrow(model->getLayerName(info.layer)), "*ARMOUR(*)*", captures))
                zone.damageFactor = Tolm::toFloatNarrow(captures[1]);
            world.setZoneMultiplier(typeIndex, zone.node, zone.damageFactor);
        }
    }
    // The index is -1 for a type whose file had no model line. Burst node names are resolved to
    // indices here, once the model is at hand; an empty name becomes -1.
    if (modelEventIndex >= 0 && static_cast<size_t>(modelEventIndex) < events.size()) {
        for (auto& clipEvents : events.clipEvents(modelEventIndex))
            for (EventFrame& frame : clipEvents)
                for (EventVariant& variant : frame.variants)
                    variant.burstNodeIndex = variant.burstNode.empty() ? -1 : model->findNode(variant.burstNode.c_str());
    }
}

// Compares squares, so no root is needed. With distances 10, 20, 40 and multiplier 1, a squared
// distance of 225 gives level 0, 500 gives 1 and 2500 gives 2. The multiplier moves only the last
// threshold, which never falls below the one before: at 0.1 it is max(160, 400) = 400, so 500
// already gives level 2.
int EnemyType::lodLevel(float squaredDistance, float lodMultiplier) const {
    const size_t n = lodDistances.size();
    if (n < 2) return 0;
    int b = 0;
    for (size_t i = 0; i + 1 < n; ++i)
        if (lodDistances[i] * lodDistances[i] < squaredDistance) b = static_cast<int>(i);
    const float last = lodDistances[n - 1];
    const float before = lodDistances[n - 2];
    const float e = std::max(last * last * lodMultiplier, before * before);
    return e < squaredDistance ? static_cast<int>(n) - 1 : b;
}

std::string EnemyType::layerName(int layer) const {
    // Also catches the -1 that partNodes holds for a missing level, giving an empty name.
    if (layer < 0 || static_cast<size_t>(layer) >= layerNames.size()) return {};
    return layerNames[static_cast<size_t>(layer)];
}

void EnemyType::makeController(AnimController& controller, Tolm::Matrix34& matrix) const {
    if (editorSupported) {
        matrix = Tolm::Matrix34();
    } else {
        // A quarter turn about the z axis. The angle is pi/2 rounded to float, so c comes out near
        // -4.4e-8 rather than exactly 0.
        const double angle = static_cast<double>(static_cast<float>(1.5707963705062866));
        const auto c = static_cast<float>(std::cos(angle));
        const auto s = static_cast<float>(std::sin(angle));
        matrix = Tolm::Matrix34(c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0);
    }
    controller.setModel(model);
    controller.setLayers(layers);
    // The clips are passed as they stand, so they are in frames only once setupHitZones() has run.
    controller.setClips(clips);
}

int findEnemyType(const std::vector<EnemyType>& types, const std::string& name) {
    // Searches from the front, unlike findAiScript(), so a type listed twice is found at its lower
    // index.
    for (size_t i = 0; i < types.size(); ++i)
        if (equalsIgnoringCase(types[i].name, name)) return static_cast<int>(i);
    return -1;
}
