#pragma once
// The level's map: the models of the level scene, the placed nodes of the map file, the named
// nodes the combat code finds them by, the LOD assets and the scene settings of the
// description and property files. Gameplay names every node of every map model through a
// ZqMapNodeRef.
//
// Node index space: models 0 .. M-1 are the map models with their own node indices. When
// the map has named nodes or LOD objects, model M is an extra model: nodes 0 .. Nn-1 are the
// named nodes, node Nn + offset(k) + j is node j of the model of LOD object k, the offsets
// running without gaps in LOD object order.
//
// Main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/WideString.h"
#include "engine/math/Matrix34.h"
#include "engine/math/Matrix44.h"
#include "engine/math/Vector.h"
#include "game/level/map/EditorNode.h"
#include "game/level/map/LodAsset.h"
#include "game/level/map/MapFile.h"
#include "game/level/map/MapSettings.h"
#include "game/level/map/SceneDescription.h"
#include "game/level/map/SceneEffects.h"
#include "game/level/map/SceneProperties.h"

class Blob;
class Modul;
namespace Tolm {
class Image;
class Object;
class Sound_Buffer;
}  // namespace Tolm

namespace Level {

class MapOutput;

struct ZqMapNodeRef {
    int model = -1;
    int node = -1;
    friend bool operator==(const ZqMapNodeRef&, const ZqMapNodeRef&) = default;
};

struct ZqMapNamedNode {
    std::string name;
    EditorNode* node = nullptr;
};

struct ZqMapLodRef {
    std::string name;  // "LodFakeNode<k>__"
    EditorNode* node = nullptr;
    int nodeOffset = 0;
};

struct ZqMapNodeInfo {
    std::string name;
    int kind = 0;  // 1 mesh, 2 camera, 8 light, 0 other
    int reserved = -1;
    int layer = 0;
    int partCount = 0;
    int vertexCount = 0;
};

struct AmbientLayerState {
    float animationTime = 0.0f;
    float delayTime = 0.0f;
};

struct AmbientSound {
    Tolm::Sound_Buffer* sound = nullptr;
    float period = 0.0f;
};

// The map file of a level for a level-of-detail setting (0 high, 1 medium, 2 low): prefix
// is the level folder and name, such as "data/levels/level23/level23".
std::string mapFilePath(const std::string& prefix, int levelOfDetail);

// The enemy type names a construct definition adds; empty for an unknown construct.
using ConstructEnemyTypes = std::function<std::vector<std::string>(const std::string& construct)>;

class ZqMap {
public:
    ZqMap();
    ~ZqMap();
    ZqMap(const ZqMap&) = delete;
    ZqMap& operator=(const ZqMap&) = delete;

    // --- Loading.
    // Reads the scene description and the property file of the current quality; models and
    // images are requested through the level. False (logged) when the description does not
    // name exactly three property files.
    bool loadDescription(Modul& level, const std::string& path, std::string* scenePropertiesPath);
    // Retires the scene effects and takes the sun, range and effects of the lines.
    void loadSceneProperties(const std::vector<std::string>& lines);
    // Loads the map file; archive holds the ".lod" files. False (logged with file and line)
    // when the file is malformed; the map then holds no nodes.
    bool loadMap(const Blob& archive, Modul& level, const std::string& path, const ConstructEnemyTypes& constructs,
                 const std::vector<std::unique_ptr<EditorNodeType>>& nodeTypes,
                 std::vector<Tolm::WString>& enemyTypeNames);
    // The same over lines already read (narrowed); path names the file in messages.
    bool loadMapLines(const Blob& archive, Modul& level, const std::vector<std::string>& lines,
                      const std::string& path, const ConstructEnemyTypes& constructs,
                      const std::vector<std::unique_ptr<EditorNodeType>>& nodeTypes,
                      std::vector<Tolm::WString>& enemyTypeNames);
    // At level start: builds the LOD levels, links each LOD object to its asset, lays out the
    // LOD node offsets and rewinds the ambient layers.
    void assignLodAssets();

    // --- Nodes.
    ZqMapNodeRef findNode(const std::string& name);
    Tolm::Matrix34& nodeMatrix(Tolm::Matrix34& out, ZqMapNodeRef ref, float frame);
    // Whole frames after which nodeMatrix repeats for the node: 0 when more than limit, 1 for
    // a node that does not move (a named node, or a reference to nothing).
    std::uint32_t nodeFramePeriod(ZqMapNodeRef ref, std::uint32_t limit);
    // The placement of the LOD object that owns a LOD node; false for any other reference.
    bool lodNodeMatrix(ZqMapNodeRef ref, Tolm::Matrix34& out);

    // --- Queries.
    int modelCount() const;
    int layerCount(int model) const;
    std::string layerName(int model, int layer) const;
    int nodeCount(int model) const;
    float maxFrameCount() const;
    float modelFrameRate(int model) const;
    void getCameraFromNode(float time, int model, const char* cameraNode, Tolm::Matrix44* view, float* fov) const;
    Tolm::Vec3 nodeExtent(int model, int node) const;
    // The model the node belongs to (null for a named node), its information and its index
    // inside that model. hint: -1 for a single lookup, else the LOD object of the previous
    // node of an in-order walk.
    Tolm::Object* nodeInfoWithLod(int model, int node, ZqMapNodeInfo& info, int& localIndex, int& hint);
    Tolm::Object* nodeInfo(int model, int node, ZqMapNodeInfo& info, int& localIndex);
    // The LOD object holding LOD index lodIndex (node index minus the named nodes), or -1 when
    // no LOD object holds it.
    int findLodObject(int lodIndex, int& hint) const;
    void appendNodeGeometry(int model, int node, std::vector<Tolm::Vec3>& vertices,
                            std::vector<std::array<std::int32_t, 3>>& triangles, bool transformed);

    // --- Per frame and per tick.
    void render(const Tolm::Matrix44& camera, float time, const std::vector<std::string>& hiddenLayers);
    void tick();

    // Where frames, lights, effects and sounds go; the engine by default.
    void setOutput(MapOutput& output) { output_ = &output; }
    MapOutput& output() { return *output_; }
    // The level's distance settings; defaults until the level hands its own.
    void setDistances(const LevelDistances& distances) { distances_ = &distances; }

    std::map<std::string, Tolm::Image*> postProcessImages;
    std::vector<Tolm::Object*> models;
    int barrelCount = 0;
    std::vector<AmbientLayer> ambientLayers;
    std::vector<AmbientLayerState> ambientStates;
    std::vector<AmbientSound> ambientSounds;
    std::vector<float> ambientTimers;
    std::vector<ZqMapLodRef> lodRefs;
    std::vector<ZqMapNamedNode> namedNodes;
    std::vector<std::unique_ptr<EditorNode>> nodes;
    SunSettings sun;
    float nearClip = 1.0f;
    float farClip = 10000.0f;
    float particleColour[3] = {1.0f, 1.0f, 1.0f};
    bool sequenced = false;
    // Replaced by every map load, in the order of first use.
    std::vector<LodAsset> lodAssets;
    MapSettings settings;

private:
    // The model of LOD object k, or null while it has none.
    Tolm::Object* lodModel(int k) const;
    int lodNodeCount(int k) const;
    // For the extra model's LOD part: k and j of a node index, false outside it.
    bool lodNode(int node, int& k, int& j) const;
    bool isMapModel(int model) const { return model >= 0 && model < static_cast<int>(models.size()); }
    bool hasExtraModel() const { return !namedNodes.empty() || !lodRefs.empty(); }

    MapOutput* output_;
    const LevelDistances* distances_;
};

}  // namespace Level
