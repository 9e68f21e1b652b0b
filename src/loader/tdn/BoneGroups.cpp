/*
 * Sorts the bones that skinned meshes use into groups and renumbers the vertices' bone indices to
 * positions within their group. Three passes depend on each other: the first joins all bones that
 * share a mesh, the second numbers groups and bones, the third lists the meshes and rewrites the
 * vertex buffers. The rewriting has to wait until all meshes are joined, since joining reads the
 * original bone list indices.
 */
#include <numeric>
#include <string>

#include "loader/tdn/Conversion3DN.h"

namespace Loader {

namespace {

constexpr int kInfluences = 4;

// Union-find whose representative is always the lowest bone index of its set, so groups come
// out in the order of their first bone.
class BoneSets {
public:
    explicit BoneSets(size_t count) : parent_(count) { std::iota(parent_.begin(), parent_.end(), 0); }
    // Shortens the path while walking by pointing each visited bone at its grandparent: with 5 ->
    // 3 -> 1, bone 5 then points straight at 1. Parents are not higher than their children, so the
    // walk ends.
    int find(int b) {
        while (parent_[static_cast<size_t>(b)] != b) {
            parent_[static_cast<size_t>(b)] = parent_[static_cast<size_t>(parent_[static_cast<size_t>(b)])];
            b = parent_[static_cast<size_t>(b)];
        }
        return b;
    }
    // Linking the higher root below the lower one keeps the lowest bone as root: after join(7, 3)
    // and join(3, 5), all three have root 3.
    void join(int a, int b) {
        a = find(a);
        b = find(b);
        if (a < b)
            parent_[static_cast<size_t>(b)] = a;
        else if (b < a)
            parent_[static_cast<size_t>(a)] = b;
    }

private:
    std::vector<int> parent_;
};

// Null means the mesh has no skinning to group. Triangle buffer 0 and a negative vertex buffer
// stand for "none"; other indices must lie within their lists.
const Scene3DN::VertexBuffer* skinnedBuffer(const Scene3DN& model, size_t mesh) {
    const int32_t tb = model.meshes[mesh].triangleBuffer;
    if (tb == 0)
        return nullptr;
    const int32_t vb = model.triangleBuffers[static_cast<size_t>(tb)].vertexBuffer;
    if (vb < 0)
        return nullptr;
    const Scene3DN::VertexBuffer& buffer = model.vertexBuffers[static_cast<size_t>(vb)];
    return buffer.positions.empty() || buffer.bone(0).empty() ? nullptr : &buffer;
}

}  // namespace

std::vector<BoneGroup> buildBoneGroups(Scene3DN& model, const MessageSink& log) {
    std::vector<BoneGroup> groups;
    const size_t boneCount = model.bones.size();
    if (boneCount <= 1)
        return groups;
    const auto validBone = [&](int32_t b) { return b >= 0 && static_cast<size_t>(b) < boneCount; };

    BoneSets sets(boneCount);
    std::vector<bool> used(boneCount, false);
    // The first bone found for each mesh; -1 marks a mesh without usable influences, which the
    // last pass leaves out.
    std::vector<int> firstBone(model.meshes.size(), -1);
    for (size_t k = 1; k < model.meshes.size(); ++k) {
        const Scene3DN::VertexBuffer* vb = skinnedBuffer(model, k);
        if (!vb)
            continue;
        size_t skipped = 0;
        for (int c = 0; c < kInfluences; ++c) {
            const std::vector<float>& weights = vb->weight(c);
            const std::vector<int32_t>& bones = vb->bone(c);
            if (weights.empty() || bones.empty())
                continue;
            for (size_t v = 0; v < weights.size(); ++v) {
                // An influence of weight 0 does not move the vertex, so its bone must not pull two
                // groups together.
                if (weights[v] == 0.0f)
                    continue;
                const int32_t b = bones[v];
                if (!validBone(b)) {
                    ++skipped;
                    continue;
                }
                used[static_cast<size_t>(b)] = true;
                if (firstBone[k] < 0)
                    firstBone[k] = b;
                // Joining each bone to the mesh's first one is enough to unite them all. If one
                // mesh uses bones 2 and 5 and another 5 and 8, the set is {2, 5, 8} with root 2.
                sets.join(firstBone[k], b);
            }
        }
        if (skipped > 0 && log)
            log("MESH " + std::to_string(k) + ": " + std::to_string(skipped) +
                " influences name bones outside the bone list; skipped");
    }

    std::vector<int> groupOfRoot(boneCount, -1);
    std::vector<int> localIndex(boneCount, 0);
    // Going up by bone index gives ascending bones within a group. With sets {2, 5, 8} and {3, 4},
    // group 0 is {2, 5, 8} and group 1 is {3, 4}; bones 5 and 4 both get local index 1.
    for (size_t b = 0; b < boneCount; ++b) {
        if (!used[b])
            continue;
        const int root = sets.find(static_cast<int>(b));
        if (groupOfRoot[static_cast<size_t>(root)] < 0) {
            groupOfRoot[static_cast<size_t>(root)] = static_cast<int>(groups.size());
            groups.emplace_back();
        }
        BoneGroup& group = groups[static_cast<size_t>(groupOfRoot[static_cast<size_t>(root)])];
        localIndex[b] = static_cast<int>(group.bones.size());
        group.bones.push_back(static_cast<int32_t>(b));
    }

    // A vertex buffer shared by several meshes is renumbered once; a second pass would read
    // the local indices as bone list indices.
    std::vector<bool> renumbered(model.vertexBuffers.size(), false);
    for (size_t k = 1; k < model.meshes.size(); ++k) {
        if (firstBone[k] < 0)
            continue;
        const int group = groupOfRoot[static_cast<size_t>(sets.find(firstBone[k]))];
        // Comes before the renumbered test, so a mesh that shares its vertex buffer is still
        // listed.
        groups[static_cast<size_t>(group)].meshes.push_back(static_cast<int32_t>(k));
        const int32_t vbIndex = model.triangleBuffers[static_cast<size_t>(model.meshes[k].triangleBuffer)].vertexBuffer;
        if (renumbered[static_cast<size_t>(vbIndex)])
            continue;
        renumbered[static_cast<size_t>(vbIndex)] = true;
        Scene3DN::VertexBuffer& vb = model.vertexBuffers[static_cast<size_t>(vbIndex)];
        for (int c = 0; c < kInfluences && c < static_cast<int>(vb.bones.size()); ++c) {
            std::vector<int32_t>& bones = vb.bones[static_cast<size_t>(c)];
            const std::vector<float>& weights = vb.weight(c);
            for (size_t v = 0; v < bones.size(); ++v) {
                // The same conditions as in the first pass, so localIndex is read just for bones
                // that have a group. Other influences get index 0; the weights stay as they are.
                const bool weighted = v < weights.size() && weights[v] != 0.0f && validBone(bones[v]);
                bones[v] = weighted ? localIndex[static_cast<size_t>(bones[v])] : 0;
            }
        }
    }
    return groups;
}

}  // namespace Loader
