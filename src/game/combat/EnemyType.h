#pragma once
// One enemy or construct part as its ".enm" file describes it: model, hit points, score,
// accuracy, HUD nodes, death modes, and (once the model is loaded) its levels of detail and
// hit zones. Types live in the process-wide enemy type list (CombatLists) and are named
// everywhere else by their index in it.
//
// The file is a list of "Key: value" lines; each line is handled by the first key of a fixed
// order that occurs anywhere in it (so "Warning Node: HPbar" sets the hit points), and every
// line after "Death Modes:" is a death mode "name: a, b c".
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/Matrix34.h"
#include "engine/math/Vector.h"
#include "game/combat/DataError.h"
#include "game/combat/ai/Clips.h"
#include "game/combat/ai/ModelEvents.h"

class AnimController;
struct AnimSnapshot;
class Blob;
class CollisionWorld;
class CombatAssets;
class CombatLists;
struct CollisionMaterial;

namespace Tolm {
class Object;
}

struct HitZone {
    float damageFactor = 1.0f;
    int32_t node = 0;
    Tolm::Vec3 center;
    float radius = 0.0f;
    // Index of the collision material, -1 when the zone names none.
    int32_t material = -1;
    // Index of the zone's DIST value in zoneDistances.
    int32_t lodLevel = -1;
};

// The message of an empty "Position Node:".
extern const char* const kMissingPositionNode;

class EnemyType {
public:
    // Reads "data/assets/enemies/<name>.enm" from the archive (the entry is the path without
    // "data/"); a missing entry leaves the defaults. The "Model:" line requests the model,
    // reads its event script once per path, its frame file and its AI folder once per folder
    // into the lists. Returns the message of a fatal data error (an empty Position Node, or
    // one of an AI script): the caller stops the program with it.
    [[nodiscard]] std::optional<DataError> load(const Blob& archive, const std::string& path,
                                                  CombatAssets& assets, bool muted, CombatLists& lists);

    // Once the model is loaded: clips to frames (once), layer names, levels of detail and hit
    // zones, registered with the world as zones of type typeIndex.
    void setupHitZones(const std::vector<CollisionMaterial>& materials, int typeIndex, CollisionWorld& world,
                       ModelEventRegistry& events);
    // The level of detail for a squared camera distance; lodMultiplier is the level's LOD
    // distance multiplier.
    int lodLevel(float squaredDistance, float lodMultiplier = 1.0f) const;
    std::string layerName(int layer) const;
    // Gives a spawn point's controller the model, layers and clips; matrix becomes the
    // identity for an editor-supported type, else a quarter turn about z.
    void makeController(AnimController& controller, Tolm::Matrix34& matrix) const;
    // A model node's transform blended as a controller's snapshot poses it; the identity when
    // the model has no node of that name.
    Tolm::Matrix34 nodeMatrix(const std::string& nodeName, const AnimSnapshot& snapshot) const;
    // The same for the Hit, Warning, Bar and Points nodes, resolved on first use.
    Tolm::Matrix34 hitNodeMatrix(const AnimSnapshot& snapshot);
    Tolm::Matrix34 warningNodeMatrix(const AnimSnapshot& snapshot);
    Tolm::Matrix34 barNodeMatrix(const AnimSnapshot& snapshot);
    Tolm::Matrix34 pointsNodeMatrix(const AnimSnapshot& snapshot);

    // The AI folder "assets/ai/<model>/": read once per process into a group of scripts.
    [[nodiscard]] std::optional<DataError> loadAiFolder(const std::string& folder, const Blob& archive,
                                                          CombatLists& lists);

    uint8_t zonesReady = 0;
    uint8_t editorSupported = 0;
    uint8_t proximitySupported = 0;
    std::string name;
    int32_t harmBeg = 0;
    int32_t harmNum = 3;
    uint8_t unkillable = 0;
    uint8_t stageStopper = 0;
    float hitPoints = 0.0f;
    std::string bonus;
    uint8_t countsBody = 1;
    float accuracy = 1000000.0f;
    float accuracyLostPerMetre = 0.0f;
    float accuracyRandomThreshold = 0.0f;
    int32_t points = 0;
    uint8_t dropAmmo = 0;
    Tolm::Object* model = nullptr;
    std::vector<std::string> layerNames;
    std::vector<std::string> layers;
    std::map<std::string, std::vector<int32_t>> partNodes;
    std::vector<float> lodDistances;
    uint8_t lifeBar = 0;
    std::string hitNodeName;
    int32_t hitNode = -2;
    std::string warningNodeName;
    int32_t warningNode = -2;
    std::string barNodeName;
    int32_t barNode = -2;
    std::string pointsNodeName;
    int32_t pointsNode = -2;
    float barScale = 1.0f;
    std::string positionNodeName;
    std::vector<Clip> clips;
    ClipIndex clipIndex;
    int32_t modelEventIndex = -1;
    std::map<std::string, std::vector<std::string>> deathModes;
    ClipIndex deathClips;
    int32_t aiGroup = -1;
    float moveFpm = 0.0f;
    int32_t allNode = -1;
    float allRadius = 0.0f;
    std::map<std::string, std::vector<HitZone>> hitZones;
    std::vector<float> zoneDistances;

private:
    // The "Model:" line: requests the model, reads its event script when the path is new;
    // returns the model name (the file name up to its first ".").
    std::string loadModel(const Blob& archive, const std::string& line, CombatAssets& assets, bool muted,
                          CombatLists& lists);

    std::string eventPath_;
    std::vector<EventFrame> events_;
};

// The index of the first type whose name equals name ignoring ASCII case, or -1.
int findEnemyType(const std::vector<EnemyType>& types, const std::string& name);
