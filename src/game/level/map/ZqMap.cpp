/*
 * Loads a level's map in stages and links the parts together. The scene description gives models,
 * ambient layers and sounds, and the property file of the chosen quality, whose sun and clip range
 * go to the map and whose effects go to the process-wide scene effects. The map file then gives
 * one node per record, the name and level-of-detail tables that point into those nodes, the enemy
 * type names and the assets. assignLodAssets comes after that, since it joins the loaded assets to
 * the nodes that name them.
 */
#include "game/level/map/ZqMap.h"

#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/Log.h"
#include "engine/files/LineFiles.h"
#include "engine/strings/WideNarrow.h"
#include "game/level/map/MapNames.h"
#include "game/level/map/MapOutput.h"
#include "game/shell/Modul.h"
#include "scene/object/Object.h"

namespace Level {

namespace {

// Static because the constructor stores its address in distances_.
const LevelDistances kDefaultDistances;

// Appends names the list lacks. The names already in it are kept apart for the test: a search
// of the list for each name made a map of many distinct enemy types cost their number squared.
class WideNamesOnce {
public:
    // The list is held by reference and its present names are copied into the set, so it must
    // outlive this object and be extended only through add.
    explicit WideNamesOnce(std::vector<Tolm::WString>& list) : list_(list), seen_(list.begin(), list.end()) {}
    void add(const std::string& name) {
        Tolm::WString wide = Tolm::widen(name);
        if (seen_.insert(wide).second) list_.push_back(std::move(wide));
    }

private:
    std::vector<Tolm::WString>& list_;
    std::unordered_set<Tolm::WString> seen_;
};

// A construct's matrix turned -90 degrees about its own Z axis, with the angle's sine and
// cosine taken in double precision.
Tolm::Matrix34 turnConstruct(const Tolm::Matrix34& m) {
    // A quarter turn in single precision, widened: the cosine comes out near -0.00000004 instead
    // of exactly 0, and the sine is -1.
    const double a = -1.5707963705062866;
    const auto c = static_cast<float>(std::cos(a));
    const auto s = static_cast<float>(std::sin(a));
    const Tolm::Matrix34 turn(c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0);
    return m * turn;
}

}  // namespace

// Any level other than 1 or 2 takes the full map: prefix "a" gives "a_map_medium.zq3map" for 1 and
// "a_map.zq3map" for 0.
std::string mapFilePath(const std::string& prefix, int levelOfDetail) {
    if (levelOfDetail == 1) return prefix + "_map_medium.zq3map";
    if (levelOfDetail == 2) return prefix + "_map_low.zq3map";
    return prefix + "_map.zq3map";
}

ZqMap::ZqMap() : settings(MapSettings::fromShell()), output_(&engineMapOutput()), distances_(&kDefaultDistances) {}

ZqMap::~ZqMap() = default;

// The old content is cleared before the new text is judged, so a refused description leaves the
// map without models, layers and sounds. The post-process images are not cleared: a name already
// in that table is not requested again.
bool ZqMap::loadDescription(Modul& level, const std::string& path, std::string* scenePropertiesPath) {
    models.clear();
    ambientLayers.clear();
    ambientStates.clear();
    ambientSounds.clear();
    ambientTimers.clear();
    sequenced = false;
    std::vector<Tolm::WString> lines;
    Tolm::readLines(lines, path);
    const SceneDescription d = readSceneDescription(lines, path);
    if (!d.ok()) {
        Tolm::logError(Tolm::engineLog, "%s\n", d.error.c_str());
        return false;
    }
    for (const FileProblem& w : d.warnings)
        Tolm::logWarning(Tolm::engineLog, "%s:%d: %s\n", path.c_str(), w.line, w.message.c_str());
    for (int i = 0; i < 3; ++i) particleColour[i] = d.particleColour[i];
    sequenced = d.sequenced;
    for (const std::string& model : d.models) {
        std::printf("\n ###   Load LEVEL - START");
        models.push_back(level.loadObject(model));
        std::printf("\n ###   Load LEVEL - STOP");
    }
    ambientLayers = d.ambientLayers;
    // States run parallel to the layers, and timers to the sounds, by index. A sound whose request
    // gave null still takes its slot, which keeps the indexes in step.
    ambientStates.assign(ambientLayers.size(), AmbientLayerState{});
    for (const AmbientSoundLine& line : d.ambientSounds) {
        ambientSounds.push_back({output_->requestAmbientSound(line.name), line.period});
        ambientTimers.push_back(0.0f);
    }
    // The property file sees the images listed above its line.
    std::size_t imagesDone = 0;
    // The cursor is shared between calls, so each listed image is visited once, in order. With
    // five images and a property line after the second, the first call handles two and the last
    // call the other three.
    const auto requestImages = [&](std::size_t upTo) {
        for (; imagesDone < upTo && imagesDone < d.images.size(); ++imagesDone) {
            const std::string& image = d.images[imagesDone];
            if (postProcessImages.find(image) == postProcessImages.end())
                postProcessImages[image] = level.loadImage(image, false);
        }
    };
    // There is no stop at the first match: if two lines name this quality both are read, and the
    // second replaces the effects of the first. If none does, the effects in force and the
    // caller's path stay untouched.
    for (const ScenePropertyLine& line : d.propertyLines) {
        if (line.quality != settings.scenePropertyQuality) continue;
        requestImages(line.imagesBefore);
        std::vector<std::string> properties;
        Tolm::readNarrowLines(properties, line.path);
        if (scenePropertiesPath != nullptr) *scenePropertiesPath = line.path;
        loadSceneProperties(properties);
    }
    requestImages(d.images.size());
    return true;
}

// Retiring comes first because create appends to the active list; the other order would retire the
// new effects too. A sun or range that was not accepted leaves the map's present values standing.
void ZqMap::loadSceneProperties(const std::vector<std::string>& lines) {
    sceneEffects().retire();
    const ScenePropertiesFile file = readSceneProperties(lines);
    for (const FileProblem& w : file.warnings)
        Tolm::logWarning(Tolm::engineLog, "scene properties line %d: %s\n", w.line, w.message.c_str());
    if (file.hasSun) sun = file.sun;
    if (file.hasRange) {
        nearClip = file.nearClip;
        farClip = file.farClip;
    }
    sceneEffects().create(file.effects, postProcessImages);
}

bool ZqMap::loadMap(const Blob& archive, Modul& level, const std::string& path, const ConstructEnemyTypes& constructs,
                    const std::vector<std::unique_ptr<EditorNodeType>>& nodeTypes,
                    std::vector<Tolm::WString>& enemyTypeNames) {
    std::vector<Tolm::WString> wide;
    Tolm::readLines(wide, path);
    std::vector<std::string> lines;
    lines.reserve(wide.size());
    for (const Tolm::WString& line : wide) lines.push_back(Tolm::narrow(line));
    return loadMapLines(archive, level, lines, path, constructs, nodeTypes, enemyTypeNames);
}

bool ZqMap::loadMapLines(const Blob& archive, Modul& level, const std::vector<std::string>& lines,
                         const std::string& path, const ConstructEnemyTypes& constructs,
                         const std::vector<std::unique_ptr<EditorNodeType>>& nodeTypes,
                         std::vector<Tolm::WString>& enemyTypeNames) {
    // The reference tables hold plain pointers into the nodes, so they are emptied before the
    // nodes that own the objects. A failed load therefore leaves no nodes, but the earlier assets
    // remain.
    lodRefs.clear();
    namedNodes.clear();
    nodes.clear();
    barrelCount = 0;
    const MapFileContents file = readMapFile(lines);
    if (!file.ok()) {
        for (const FileProblem& p : file.problems)
            Tolm::logError(Tolm::engineLog, "%s:%d: %s\n", path.c_str(), p.line, p.message.c_str());
        return false;
    }
    // The record's type indexes this list directly below, so a short list is refused before any
    // node is made.
    if (nodeTypes.size() < kNodeTypeCount) {
        Tolm::logError(Tolm::engineLog, "%s: the level has %zu node types, the map needs %d\n", path.c_str(),
                       nodeTypes.size(), static_cast<int>(kNodeTypeCount));
        return false;
    }
    nodes.reserve(file.nodes.size());
    std::printf("\nZqMap - 3, elementow: %ld, capacity: %ld", static_cast<long>(file.nodes.size()),
                static_cast<long>(nodes.capacity()));
    for (const MapNodeRecord& record : file.nodes) {
        EditorNodeType& type = *nodeTypes[static_cast<std::size_t>(record.type)];
        std::unique_ptr<EditorNode> node = type.createInstance();
        node->editorFlag = type.editorFlag;
        node->typeId = record.type;
        node->assign(record);
        nodes.push_back(std::move(node));
    }

    std::printf("\nZqMap - 4");
    const MapNames names = nameMapNodes(file.nodes);
    // The turn is applied once per load, on nodes just created; running it again would add another
    // quarter turn.
    for (const std::unique_ptr<EditorNode>& node : nodes)
        if (node->typeId == kConstructType) node->matrix = turnConstruct(node->matrix);
    // Names refer to nodes by record index, which fits because the loop above made one node per
    // record in the same order.
    for (const MapNames::Named& named : names.named)
        namedNodes.push_back({named.name, nodes[static_cast<std::size_t>(named.node)].get()});
    for (const MapNames::Lod& lod : names.lods)
        lodRefs.push_back({lod.name, nodes[static_cast<std::size_t>(lod.node)].get(), 0});
    barrelCount = names.barrels;
    // One set serves both loops: a type found on the map and again through a construct is listed
    // once, at its first place. Names the caller already had stay in front.
    WideNamesOnce enemyTypes(enemyTypeNames);
    for (const std::string& enemy : names.enemyTypes) enemyTypes.add(enemy);

    std::printf("\nZqMap - 5");
    for (const std::string& construct : names.constructs) {
        if (!constructs) break;
        for (const std::string& enemy : constructs(construct)) enemyTypes.add(enemy);
    }

    std::printf("\n ###   przed ladowaniem loda, elementow: %ld", static_cast<long>(names.lodAssets.size()));
    // Loaded into a local list, so the map keeps its earlier assets until all the new ones have
    // been read.
    std::vector<LodAsset> assets(names.lodAssets.size());
    for (std::size_t i = 0; i < assets.size(); ++i)
        assets[i].load(archive, "data/assets/lod/" + names.lodAssets[i] + ".lod", level);
    std::printf("\n ###   po ladowaniu loda");
    lodAssets = std::move(assets);
    return true;
}

// Run after loadMap. Clearing the flag makes retired effect images wait for a frame drawn from now
// on.
void ZqMap::assignLodAssets() {
    sceneEffects().clearFrameDrawn();
    for (LodAsset& asset : lodAssets) asset.buildLevels();
    // The last asset of each name, looked up once per object rather than by a walk of every asset.
    std::unordered_map<std::string, int> assetByName;
    // A later asset overwrites an earlier one of the same name: with "tree" at 0 and 2, the
    // objects get 2.
    for (std::size_t a = 0; a < lodAssets.size(); ++a) assetByName[lodAssets[a].name] = static_cast<int>(a);
    for (std::size_t k = 0; k < lodRefs.size(); ++k) {
        // The cast is unchecked and relies on nameMapNodes listing only LodObjectInstance nodes as
        // level-of-detail objects.
        auto* node = static_cast<LodObjectInstance*>(lodRefs[k].node);
        const auto asset = assetByName.find(node->firstOption());
        node->lodAsset = asset != assetByName.end() ? asset->second : -1;
        // Offsets are a running sum: node counts of 3, 2 and 4 give 0, 3 and 5. The count asked
        // for is the previous object's, whose asset index was set one pass earlier, so the order
        // of this loop matters.
        lodRefs[k].nodeOffset = k == 0 ? 0 : lodRefs[k - 1].nodeOffset + lodNodeCount(static_cast<int>(k) - 1);
    }
    for (AmbientLayerState& state : ambientStates) state = {};
}

}  // namespace Level
