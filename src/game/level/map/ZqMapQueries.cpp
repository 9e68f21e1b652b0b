/*
 * Answers lookups about the map's nodes by splitting every index into three cases: a map model, a
 * named node, or a node of a LOD object in the extra model. LOD indices are resolved by
 * findLodObject over the nodeOffset values in lodRefs, and lodModel then leads from the LOD object
 * through its asset to the model. The offsets must therefore be laid out by assignLodAssets before
 * LOD nodes are asked for. References that lead nowhere mostly yield neutral results such as null,
 * 0 or a default matrix.
 */
#include <cmath>
#include <cstdio>

#include "engine/core/Log.h"
#include "game/level/map/ZqMap.h"
#include "scene/object/Object.h"

namespace Level {

namespace {
constexpr const char* kLodPrefix = "LodFakeNode";
}

// Goes from the LOD object to its asset index and on to the asset's model. The cast is unchecked,
// so each entry of lodRefs must point to a LodObjectInstance. An asset index outside lodAssets
// counts as having no model.
Tolm::Object* ZqMap::lodModel(int k) const {
    if (k < 0 || k >= static_cast<int>(lodRefs.size())) return nullptr;
    const auto* node = static_cast<const LodObjectInstance*>(lodRefs[static_cast<std::size_t>(k)].node);
    if (node->lodAsset < 0 || node->lodAsset >= static_cast<int>(lodAssets.size())) return nullptr;
    return lodAssets[static_cast<std::size_t>(node->lodAsset)].model;
}

// A LOD object without a model counts 0 nodes and so takes up no indices.
int ZqMap::lodNodeCount(int k) const {
    Tolm::Object* model = lodModel(k);
    return model != nullptr ? model->nodeCount() : 0;
}

// On failure j is left untouched, while k may already hold -1. Callers must use neither unless the
// result is true.
bool ZqMap::lodNode(int node, int& k, int& j) const {
    const int named = static_cast<int>(namedNodes.size());
    if (node < named || lodRefs.empty()) return false;
    int hint = -1;
    k = findLodObject(node - named, hint);
    if (k < 0) return false;
    j = node - named - lodRefs[static_cast<std::size_t>(k)].nodeOffset;
    return true;
}

// Searches the map models first, then the named nodes, then the LOD objects, and the first match
// wins. A model node therefore hides a named node of the same name.
ZqMapNodeRef ZqMap::findNode(const std::string& name) {
    if (name.empty()) return {};
    for (std::size_t m = 0; m < models.size(); ++m) {
        if (models[m] == nullptr) continue;
        const int node = models[m]->findNode(name.c_str());
        if (node >= 0) return {static_cast<int>(m), node};
    }
    const int extra = static_cast<int>(models.size());
    for (std::size_t i = 0; i < namedNodes.size(); ++i)
        if (namedNodes[i].name == name) return {extra, static_cast<int>(i)};
    const std::size_t split = name.find("__");
    // The 11 is the length of kLodPrefix. "LodFakeNode3__door" splits at the first "__" into the
    // prefix "LodFakeNode3__", compared with the names in lodRefs, and "door", looked up in that
    // object's model.
    if (split == std::string::npos || name.compare(0, 11, kLodPrefix) != 0) return {};
    const std::string prefix = name.substr(0, split + 2);
    const std::string rest = name.substr(split + 2);
    for (std::size_t k = 0; k < lodRefs.size(); ++k) {
        if (lodRefs[k].name != prefix) continue;
        Tolm::Object* model = lodModel(static_cast<int>(k));
        const int j = model != nullptr ? model->findNode(rest.c_str()) : -1;
        // With 4 named nodes, a nodeOffset of 10 and j = 2, the node index is 16.
        if (j >= 0) return {extra, static_cast<int>(namedNodes.size()) + lodRefs[k].nodeOffset + j};
    }
    return {};
}

// Named nodes ignore the frame and return their fixed matrix. For a LOD node the result is
// relative to its LOD object: the placement is not applied here, and lodNodeMatrix supplies it.
Tolm::Matrix34& ZqMap::nodeMatrix(Tolm::Matrix34& out, ZqMapNodeRef ref, float frame) {
    if (isMapModel(ref.model)) {
        out = models[static_cast<std::size_t>(ref.model)] != nullptr
                  ? models[static_cast<std::size_t>(ref.model)]->getNodeTransform(ref.node, frame)
                  : Tolm::Matrix34();
        return out;
    }
    if (ref.model != static_cast<int>(models.size()) || ref.node < 0) return out = Tolm::Matrix34();
    if (ref.node < static_cast<int>(namedNodes.size()))
        return out = namedNodes[static_cast<std::size_t>(ref.node)].node->matrix;
    int k = 0, j = 0;
    Tolm::Object* model = lodNode(ref.node, k, j) ? lodModel(k) : nullptr;
    out = model != nullptr ? model->getNodeTransform(j, frame) : Tolm::Matrix34();
    return out;
}

std::uint32_t ZqMap::nodeFramePeriod(ZqMapNodeRef ref, std::uint32_t limit) {
    Tolm::Object* model = nullptr;
    int node = ref.node;
    if (isMapModel(ref.model)) {
        model = models[static_cast<std::size_t>(ref.model)];
    } else if (ref.model == static_cast<int>(models.size()) && ref.node >= static_cast<int>(namedNodes.size())) {
        int k = 0;
        // Overwrites node with the index inside the LOD model, which is what the call below
        // expects.
        model = lodNode(ref.node, k, node) ? lodModel(k) : nullptr;
    }
    return model != nullptr ? model->getNodeFramePeriod(node, limit) : 1;
}

// Leaves out unchanged when it returns false.
bool ZqMap::lodNodeMatrix(ZqMapNodeRef ref, Tolm::Matrix34& out) {
    if (ref.model != static_cast<int>(models.size())) return false;
    int k = 0, j = 0;
    if (!lodNode(ref.node, k, j)) return false;
    out = lodRefs[static_cast<std::size_t>(k)].node->matrix;
    return true;
}

int ZqMap::modelCount() const { return static_cast<int>(models.size()) + (hasExtraModel() ? 1 : 0); }

int ZqMap::layerCount(int model) const {
    const int m = static_cast<int>(models.size());
    // The extra model has two layers: 0 for the named nodes and 1 for the LOD nodes, the same
    // numbers nodeInfoWithLod reports.
    if (model == m) return 2;
    if (model > m || model < 0) return 0;
    return models[static_cast<std::size_t>(model)] != nullptr ? models[static_cast<std::size_t>(model)]->getLayerCount()
                                                              : 0;
}

std::string ZqMap::layerName(int model, int layer) const {
    if (model == static_cast<int>(models.size())) return layer == 0 ? "STAGE(ALL)" : "0";
    if (!isMapModel(model) || models[static_cast<std::size_t>(model)] == nullptr) return {};
    return models[static_cast<std::size_t>(model)]->getLayerName(layer);
}

int ZqMap::nodeCount(int model) const {
    if (model == static_cast<int>(models.size())) {
        const int named = static_cast<int>(namedNodes.size());
        if (lodRefs.empty()) return named;
        const int last = static_cast<int>(lodRefs.size()) - 1;
        // Because the offsets have no gaps, the end of the last LOD object is the end of the whole
        // part. With 4 named nodes and two LOD objects of 10 and 6 nodes, this is 4 + 10 + 6 = 20.
        return named + lodRefs.back().nodeOffset + lodNodeCount(last);
    }
    if (!isMapModel(model) || models[static_cast<std::size_t>(model)] == nullptr) return 0;
    return models[static_cast<std::size_t>(model)]->nodeCount();
}

float ZqMap::maxFrameCount() const {
    float most = 0.0f;
    for (Tolm::Object* model : models)
        if (model != nullptr && model->isReady() && model->frameCount() > most) most = model->frameCount();
    return most;
}

float ZqMap::modelFrameRate(int model) const {
    if (!isMapModel(model)) return 0.0f;
    Tolm::Object* object = models[static_cast<std::size_t>(model)];
    return object != nullptr && object->isReady() ? object->fps() : 0.0f;
}

// Does nothing for the extra model or a null model, so view and fov keep the caller's values.
void ZqMap::getCameraFromNode(float time, int model, const char* cameraNode, Tolm::Matrix44* view, float* fov) const {
    if (!isMapModel(model) || models[static_cast<std::size_t>(model)] == nullptr) return;
    models[static_cast<std::size_t>(model)]->getCameraFromNode(time, cameraNode, view, fov, 0.0f);
}

Tolm::Vec3 ZqMap::nodeExtent(int model, int node) const {
    // -20000 on all three axes marks a node without an extent here, which includes every node of
    // the extra model.
    if (!isMapModel(model) || models[static_cast<std::size_t>(model)] == nullptr) return {-20000, -20000, -20000};
    return Tolm::nodeExtent(*models[static_cast<std::size_t>(model)], node);
}

int ZqMap::findLodObject(int lodIndex, int& hint) const {
    const int count = static_cast<int>(lodRefs.size());
    const auto inside = [&](int k) {
        const int offset = lodRefs[static_cast<std::size_t>(k)].nodeOffset;
        return offset <= lodIndex && lodIndex < offset + lodNodeCount(k);
    };
    // In a walk the index stays in the hinted object or moves on to the next, so one step replaces
    // the search. The object stepped to is not range-tested again; a caller that jumps about must
    // reset hint to -1. With objects of 10 and 6 nodes, index 9 stays at 0, index 10 steps to 1,
    // and index 16 runs off the end and gives -1.
    if (hint >= 0) {
        if (hint < count && !inside(hint)) ++hint;
        return hint < count ? hint : -1;
    }
    // Bounded: an index outside the LOD part ends the search with -1.
    int lo = 0, hi = count - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int offset = lodRefs[static_cast<std::size_t>(mid)].nodeOffset;
        if (inside(mid)) {
            hint = mid;
            return mid;
        }
        // An object without nodes shares its offset with the one after it. An index equal to that
        // offset must go right, as it does here, to reach the object that really holds it.
        if (lodIndex < offset)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

Tolm::Object* ZqMap::nodeInfoWithLod(int model, int node, ZqMapNodeInfo& info, int& localIndex, int& hint) {
    info = ZqMapNodeInfo{};
    // Set before any lookup, so a failed one leaves blank information and the index as passed in.
    localIndex = node;
    if (isMapModel(model)) {
        Tolm::Object* object = models[static_cast<std::size_t>(model)];
        if (object == nullptr) return nullptr;
        Tolm::Object::NodeInfo raw;
        object->getNodeInfo(node, &raw);
        info = {raw.name != nullptr ? raw.name : "", raw.kind, raw.unused, raw.layer, raw.partCount, raw.vertexCount};
        return object;
    }
    if (model != static_cast<int>(models.size()) || node < 0) return nullptr;
    const int named = static_cast<int>(namedNodes.size());
    // Null is returned here too, although info is filled in; the name tells a named node from a
    // failed lookup.
    if (node < named) {
        info.name = namedNodes[static_cast<std::size_t>(node)].name;
        info.layer = 0;
        return nullptr;
    }
    const int k = findLodObject(node - named, hint);
    if (k < 0) return nullptr;
    const int j = node - named - lodRefs[static_cast<std::size_t>(k)].nodeOffset;
    Tolm::Object* object = lodModel(k);
    if (object == nullptr) return nullptr;
    Tolm::Object::NodeInfo raw;
    object->getNodeInfo(j, &raw);
    // The object's name goes in front of the node's own, giving the joined form that findNode
    // takes apart again. The layer is 1 whatever layer the node has inside its model.
    info = {lodRefs[static_cast<std::size_t>(k)].name + (raw.name != nullptr ? raw.name : ""),
            raw.kind,
            raw.unused,
            1,
            raw.partCount,
            raw.vertexCount};
    localIndex = j;
    return object;
}

Tolm::Object* ZqMap::nodeInfo(int model, int node, ZqMapNodeInfo& info, int& localIndex) {
    int hint = -1;
    return nodeInfoWithLod(model, node, info, localIndex, hint);
}

// Appends to both lists and leaves what they already hold in place. For a LOD node, transformed
// decides only whether the object's placement is applied.
void ZqMap::appendNodeGeometry(int model, int node, std::vector<Tolm::Vec3>& vertices,
                               std::vector<std::array<std::int32_t, 3>>& triangles, bool transformed) {
    if (isMapModel(model)) {
        Tolm::Object* object = models[static_cast<std::size_t>(model)];
        if (object == nullptr || object->getNodeVertexCount(node) < 1) {
            std::printf("\n ###########  WARNING ###########");
            std::printf("\n\n   chyba jakis obiekt nie ma mesha\n");
            std::printf("\n ###########  WARNING ###########");
            return;
        }
        object->appendNodeGeometry(node, vertices, triangles, transformed);
        return;
    }
    if (model != static_cast<int>(models.size())) return;
    int k = 0, j = 0;
    if (!lodNode(node, k, j)) return;
    Tolm::Object* object = lodModel(k);
    if (object == nullptr) return;
    const std::size_t first = vertices.size();
    // The node's own transform is always requested here, even when transformed is false.
    object->appendNodeGeometry(j, vertices, triangles, true);
    if (!transformed) return;
    const Tolm::Matrix34& placement = lodRefs[static_cast<std::size_t>(k)].node->matrix;
    // Starts at first so that vertices appended by earlier calls are not moved a second time.
    for (std::size_t v = first; v < vertices.size(); ++v) vertices[v] = placement.transformPoint(vertices[v]);
}

}  // namespace Level
