/*
 * Shrinks the scale, translation and rotation keys of a scene's nodes in place. For each channel
 * that still has one key per frame, the strategies propose smaller key sets, and the one with the
 * largest saving replaces the keys and fills the channel's frame list. Tolerances are either given
 * per channel or, in distance mode, derived from one factor, with rotation and scale errors
 * weighted by how far a node's influence reaches. Those weights are computed from the full key
 * arrays during construction, so they are ready before run starts replacing keys.
 */
#include "loader/reduce/KeyReducer.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

#include "engine/core/Log.h"
#include "loader/tdn/Scene3DN.h"

namespace Tolm {

namespace {

using Node = Loader::Scene3DN::Node;

bool validIndex(int index, std::size_t size) { return index >= 0 && static_cast<std::size_t>(index) < size; }

// A channel's value at frame f: its first sample when it is shorter, fallback when empty.
template <typename T>
T sampleAt(const std::vector<T>& samples, int f, T fallback) {
    if (samples.empty()) return fallback;
    // A frame past the end takes the first sample, not the last, so a channel with a single key
    // holds that value throughout: {2} gives 2 at frame 7.
    return static_cast<std::size_t>(f) < samples.size() ? samples[static_cast<std::size_t>(f)] : samples.front();
}

// A point through a matrix kept in the file's row-vector order (translation in 12 .. 14).
Vec3 transformRowVector(const Matrix44& matrix, const Vec3& p) {
    const float* m = matrix.data();
    return {p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
            p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
}

std::vector<float> flatten(const std::vector<Vec3>& values) {
    std::vector<float> out;
    out.reserve(values.size() * 3);
    for (const Vec3& v : values) out.insert(out.end(), {v.x, v.y, v.z});
    return out;
}

// w goes first because compressNode rebuilds each quaternion from four consecutive floats in this
// same order.
std::vector<float> flatten(const std::vector<Quat>& values) {
    std::vector<float> out;
    out.reserve(values.size() * 4);
    for (const Quat& q : values) out.insert(out.end(), {q.w, q.x, q.y, q.z});
    return out;
}

}  // namespace

// The three tolerances apply to their channels directly. No weights are handed out, so
// buildWeights is not needed here.
KeyReducer::KeyReducer(float scaleTolerance, float rotationTolerance, float translationTolerance, bool thirdOnly,
                       bool quiet, Loader::Scene3DN& model)
    : scaleTolerance_(scaleTolerance),
      rotationTolerance_(rotationTolerance),
      translationTolerance_(translationTolerance),
      quiet_(quiet),
      model_(model) {
    addStrategies(thirdOnly, nullptr);
}

KeyReducer::KeyReducer(float distanceFactor, bool thirdOnly, bool quiet, Loader::Scene3DN& model)
    : distanceFactor_(distanceFactor), distanceMode_(true), quiet_(quiet), model_(model) {
    // The strategies receive the address of weights_ while it is still empty; buildWeights then
    // fills that same member. Replacing it with a separate object would leave them with the wrong
    // address.
    addStrategies(thirdOnly, &weights_);
    buildWeights();
}

void KeyReducer::addStrategies(bool thirdOnly, const KeyWeights* weights) {
    // The null pointer argument only carries the strategy's type into the lambda and is never
    // dereferenced.
    const auto make = [weights](auto* tag) -> std::unique_ptr<LinearMethod> {
        using Method = std::remove_pointer_t<decltype(tag)>;
        return weights != nullptr ? std::make_unique<Method>(weights) : std::make_unique<Method>();
    };
    // The order matters for equal savings: reduceChannel keeps the earlier strategy.
    if (!thirdOnly) {
        strategies_.push_back(make(static_cast<Method1*>(nullptr)));
        strategies_.push_back(make(static_cast<Method2*>(nullptr)));
    }
    strategies_.push_back(make(static_cast<Method3*>(nullptr)));
}

// Works out how many nodes share each depth, then compresses the nodes in index order, adding up
// the key bytes before reduction and the savings reported.
void KeyReducer::run() {
    const int count = static_cast<int>(model_.nodes.size());
    if (count == 0) return;

    // Depth of every node from node 0, breadth first; nodes the walk does not reach share a
    // depth of their own.
    std::vector<int> depth(static_cast<std::size_t>(count), -1);
    std::vector<int> queue{0};
    depth[0] = 0;
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const int parent = queue[head];
        for (int child : model_.nodes[static_cast<std::size_t>(parent)].children) {
            // The depth doubles as a visited mark. A node listed by two parents, or one that
            // closes a cycle, enters the queue once, which guarantees that the walk ends.
            if (!validIndex(child, depth.size()) || depth[static_cast<std::size_t>(child)] >= 0) continue;
            depth[static_cast<std::size_t>(child)] = depth[static_cast<std::size_t>(parent)] + 1;
            queue.push_back(child);
        }
    }
    // Slots are shifted by one so that depth -1, the unreached nodes, lands in slot 0. For a root
    // with three children and one unreached node the counts start 1, 1, 3, and each child gets a
    // share of 3 / 5 = 0.6.
    std::vector<int> atDepth(static_cast<std::size_t>(count) + 1, 0);
    for (int d : depth) ++atDepth[static_cast<std::size_t>(d + 1)];

    for (int k = 0; k < count; ++k) {
        if (!quiet_) logInfo(engineLog, "\rProgress: %.2f %%", (k + 1) * 100.0 / count);
        const Node& node = model_.nodes[static_cast<std::size_t>(k)];
        // Must be counted before compressNode shortens the arrays. Ten keys in each channel make 4
        // * (10 + 30 + 40) = 320 bytes; frame numbers are not included.
        keyBytes_ += 4 * static_cast<std::int64_t>(node.scaleKeys.size() + 3 * node.translationKeys.size() +
                                                  4 * node.rotationKeys.size());
        const float share = static_cast<float>(atDepth[static_cast<std::size_t>(depth[static_cast<std::size_t>(k)] + 1)]) /
                            static_cast<float>(count);
        savedBytes_ += compressNode(k, share);
    }
}

// Runs all the strategies on one channel and returns the largest saving, with its keys in best.
// The samples must hold one key per frame, and the model is not touched here.
int KeyReducer::reduceChannel(KeyChannel channel, float tolerance, int node, const std::vector<float>& samples,
                              ReducedKeys& best) const {
    const int frames = static_cast<int>(samples.size()) / keyComponents(channel);
    int bestSaving = 0;
    bool first = true;
    for (const auto& strategy : strategies_) {
        ReducedKeys keys;
        const int saving = strategy->reduce(channel, tolerance, node, samples.data(), frames, keys);
        // The first result is taken whatever its saving, so best is filled even when nothing is
        // gained; the caller decides whether to use it. With savings 12, 20 and 20 the second
        // strategy wins.
        if (first || saving > bestSaving) {
            bestSaving = saving;
            best = std::move(keys);
            first = false;
        }
    }
    return bestSaving;
}

// Treats the three channels independently: a channel that gains nothing keeps its keys and its
// empty frame list, and the return value sums only the savings applied.
int KeyReducer::compressNode(int k, float depthShare) {
    if (!validIndex(k, model_.nodes.size())) return 0;
    Node& node = model_.nodes[static_cast<std::size_t>(k)];
    logInfo(engineLog, "Compress: (%d,%s)\n", k, node.name.c_str());
    // The distance allowance is scaled by the node's depth share and split evenly over the three
    // channels. A share of 0.6 gives each channel 0.2 of distanceFactor_.
    const float shared = distanceFactor_ * depthShare / 3.0f;
    int saved = 0;

    // A filled frame list means that the keys no longer stand one per frame, which is what
    // reduceChannel takes its samples to be, so such a channel is skipped. The same holds for the
    // two channels below.
    if (node.scaleFrames.empty()) {
        ReducedKeys keys;
        const int saving =
            reduceChannel(KeyChannel::Scale, distanceMode_ ? shared : scaleTolerance_, k, node.scaleKeys, keys);
        if (saving >= 1) {
            node.scaleKeys = std::move(keys.values);
            node.scaleFrames = std::move(keys.frames);
            logInfo(engineLog, "Profit on scale: %d\n", saving);
            saved += saving;
        }
    }
    if (node.translationFrames.empty()) {
        ReducedKeys keys;
        const int saving = reduceChannel(KeyChannel::Translation, distanceMode_ ? shared : translationTolerance_, k,
                                         flatten(node.translationKeys), keys);
        if (saving >= 1) {
            // Clearing here loses nothing: the strategies worked on the flattened copy, and the
            // kept keys are in keys.values.
            node.translationKeys.clear();
            for (std::size_t i = 0; i + 2 < keys.values.size(); i += 3)
                node.translationKeys.push_back({keys.values[i], keys.values[i + 1], keys.values[i + 2]});
            node.translationFrames = std::move(keys.frames);
            logInfo(engineLog, "Profit on translation: %d\n", saving);
            saved += saving;
        }
    }
    if (node.rotationFrames.empty()) {
        ReducedKeys keys;
        const int saving = reduceChannel(KeyChannel::Rotation, distanceMode_ ? shared : rotationTolerance_, k,
                                         flatten(node.rotationKeys), keys);
        if (saving >= 1) {
            node.rotationKeys.clear();
            for (std::size_t i = 0; i + 3 < keys.values.size(); i += 4)
                node.rotationKeys.push_back({keys.values[i], keys.values[i + 1], keys.values[i + 2], keys.values[i + 3]});
            node.rotationFrames = std::move(keys.frames);
            logInfo(engineLog, "Profit on rotation: %d\n", saving);
            saved += saving;
        }
    }
    return saved;
}

// The longest key array in the whole scene sets the length of every per-frame row. Starting from 1
// means that rows are never empty, even without keys; buildWeights relies on this when it takes an
// empty row as not yet computed.
int KeyReducer::frameCount() const {
    std::size_t frames = 1;
    for (const Node& node : model_.nodes)
        frames = std::max({frames, node.scaleKeys.size(), node.translationKeys.size(), node.rotationKeys.size()});
    return static_cast<int>(frames);
}

// Distance from the origin to the farthest vertex of the node's own mesh. Mesh and triangle buffer
// indices of 0 count as none.
float KeyReducer::baseRadius(int k) const {
    const Node& node = model_.nodes[static_cast<std::size_t>(k)];
    float base = 0.0f;
    if (node.mesh > 0 && validIndex(node.mesh, model_.meshes.size())) {
        const auto& mesh = model_.meshes[static_cast<std::size_t>(node.mesh)];
        const int tb = mesh.triangleBuffer;
        const int vbIndex = tb > 0 && validIndex(tb, model_.triangleBuffers.size())
                                ? model_.triangleBuffers[static_cast<std::size_t>(tb)].vertexBuffer
                                : -1;
        if (validIndex(vbIndex, model_.vertexBuffers.size())) {
            const auto& vb = model_.vertexBuffers[static_cast<std::size_t>(vbIndex)];
            for (std::size_t v = 0; v < vb.positions.size(); ++v) {
                Vec3 p = vb.positions[v];
                if (mesh.skinned != 0) {
                    // The vertex moved by its weighted bones; one without weights stays put.
                    Vec3 moved;
                    float total = 0.0f;
                    for (int c = 0; c < 4; ++c) {
                        const auto& weights = vb.weight(c);
                        const auto& bones = vb.bone(c);
                        // Each of the four influence streams may be shorter than the vertex list
                        // or absent, so its length is checked for every vertex.
                        if (v >= weights.size() || v >= bones.size()) continue;
                        const int bone = bones[v];
                        if (weights[v] == 0.0f || !validIndex(bone, model_.bones.size())) continue;
                        // The inverse bind matrix takes the vertex into the bone's space, so its
                        // length is then measured from the bone. With a translation of (-8, 0, 0)
                        // and weight 1, a vertex at (10, 0, 0) counts as 2 away, not 10.
                        moved += transformRowVector(model_.bones[static_cast<std::size_t>(bone)].inverseBind, p) *
                                 weights[v];
                        total += weights[v];
                    }
                    if (total != 0.0f) p = moved;
                }
                base = std::max(base, std::sqrt(p.lengthSquared()));
            }
        }
    }
    // The floor of 1 keeps nodes without geometry from getting radius 0, which would cancel their
    // weighted scale and rotation errors altogether.
    return std::max(base, 1.0f);
}

// Per frame, the farthest distance at which a change to node k shows: its own geometry, whatever
// its children and skinned meshes reach, and a camera's view. The rows in radius for those other
// nodes must already be filled to count.
std::vector<float> KeyReducer::influenceRadius(int k, const std::vector<std::vector<float>>& radius,
                                               const std::vector<std::vector<int>>& skinned) const {
    const int frames = frameCount();
    const Node& node = model_.nodes[static_cast<std::size_t>(k)];
    const float base = baseRadius(k);
    std::vector<float> out(static_cast<std::size_t>(frames), base);
    const auto reach = [&](int other) {
        // An empty row belongs to a node whose radius is still being worked out; skipping it is
        // what breaks dependency cycles.
        if (!validIndex(other, radius.size()) || radius[static_cast<std::size_t>(other)].empty()) return;
        const Node& o = model_.nodes[static_cast<std::size_t>(other)];
        const auto& r = radius[static_cast<std::size_t>(other)];
        for (int f = 0; f < frames; ++f) {
            const Vec3 t = sampleAt(o.translationKeys, f, Vec3{});
            const float s = sampleAt(o.scaleKeys, f, 1.0f);
            // The other node's offset plus its own reach at its scale. A translation of (3, 4, 0),
            // radius 2 and scale 1.5 give 5 + 3 = 8.
            const float value = std::sqrt(t.lengthSquared()) + r[static_cast<std::size_t>(f)] * s;
            out[static_cast<std::size_t>(f)] = std::max(out[static_cast<std::size_t>(f)], value);
        }
    };
    for (int child : node.children) reach(child);
    // Moving a bone moves the vertices it skins, so those mesh nodes count like children even
    // though they may sit elsewhere in the hierarchy.
    for (int meshNode : skinned[static_cast<std::size_t>(k)]) reach(meshNode);
    if (node.camera > 0 && validIndex(node.camera, model_.cameras.size())) {
        const auto& fov = model_.cameras[static_cast<std::size_t>(node.camera)].fovDegrees;
        for (int f = 0; f < frames && !fov.empty(); ++f) {
            // Degrees times pi / 360 is half the view angle in radians. At 90 degrees the tangent
            // is 1 and the radius 50; at about 53.13 degrees it is 0.5 and the radius 100, so a
            // narrower view raises the weight. A short track repeats from its start.
            const float halfTangent = std::tan(fov[static_cast<std::size_t>(f) % fov.size()] * 3.1415927f / 360.0f);
            if (halfTangent > 0.0f)
                out[static_cast<std::size_t>(f)] = std::max(out[static_cast<std::size_t>(f)], 50.0f / halfTangent);
        }
    }
    return out;
}

// Fills weights_ with one row per node and one value per frame in three stages: which mesh nodes
// each bone skins, how far each node's influence reaches, and the accumulated scale above it. It
// reads the keys as per-frame samples, so it has to precede any reduction.
void KeyReducer::buildWeights() {
    const std::size_t count = model_.nodes.size();
    const int frames = frameCount();

    // The mesh nodes each bone skins, by the bone indices of the meshes' vertex buffers.
    std::vector<std::vector<int>> byBone(model_.bones.size());
    for (std::size_t i = 0; i < count; ++i) {
        const Node& node = model_.nodes[i];
        if (node.mesh <= 0 || !validIndex(node.mesh, model_.meshes.size())) continue;
        const int tb = model_.meshes[static_cast<std::size_t>(node.mesh)].triangleBuffer;
        if (tb <= 0 || !validIndex(tb, model_.triangleBuffers.size())) continue;
        const int vb = model_.triangleBuffers[static_cast<std::size_t>(tb)].vertexBuffer;
        if (!validIndex(vb, model_.vertexBuffers.size())) continue;
        for (int c = 0; c < 4; ++c)
            for (int bone : model_.vertexBuffers[static_cast<std::size_t>(vb)].bone(c))
                if (bone > 0 && validIndex(bone, byBone.size())) byBone[static_cast<std::size_t>(bone)].push_back(static_cast<int>(i));
    }
    // The loop above adds a mesh node once per vertex reference, so a bone used by 1000 vertices
    // lists it 1000 times. Sorting comes first because unique removes only adjacent duplicates.
    for (auto& nodes : byBone) {
        std::sort(nodes.begin(), nodes.end());
        nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    }
    // Turns the lists from bone index to node index, since the walk below runs over nodes.
    std::vector<std::vector<int>> skinned(count);
    for (std::size_t i = 0; i < count; ++i) {
        const int bone = model_.nodes[i].bone;
        if (bone > 0 && validIndex(bone, byBone.size())) skinned[i] = byBone[static_cast<std::size_t>(bone)];
    }

    // Influence radius, children (and skinned mesh nodes) first. A node met again while its
    // own radius is still being worked out (a bone skinning one of its ancestors) counts as
    // not there.
    std::vector<std::vector<float>> radius(count);
    std::vector<std::uint8_t> state(count, 0);  // 0 new, 1 waiting for its dependencies, 2 done
    std::vector<std::pair<int, bool>> stack;
    for (std::size_t root = 0; root < count; ++root) {
        if (state[root] != 0) continue;
        stack.emplace_back(static_cast<int>(root), false);
        while (!stack.empty()) {
            // Copied, not referenced: the entry is popped at once and later pushes may reallocate
            // the stack.
            const auto [k, expanded] = stack.back();
            stack.pop_back();
            const auto i = static_cast<std::size_t>(k);
            if (expanded) {
                logInfo(engineLog, "Distance calculation for: %s\n", model_.nodes[i].name.c_str());
                radius[i] = influenceRadius(k, radius, skinned);
                state[i] = 2;
                continue;
            }
            // A node can be pushed by several dependants before it is first handled; the later
            // entries end here.
            if (state[i] != 0) continue;
            state[i] = 1;
            // Pushed back beneath its dependencies, so it is popped again only after they are
            // finished. For node 0 with child 1, the radius of 1 is computed first, then that of
            // 0.
            stack.emplace_back(k, true);
            for (int child : model_.nodes[i].children)
                if (validIndex(child, count) && state[static_cast<std::size_t>(child)] == 0) stack.emplace_back(child, false);
            for (int meshNode : skinned[i])
                if (state[static_cast<std::size_t>(meshNode)] == 0) stack.emplace_back(meshNode, false);
        }
    }

    // World scale down the hierarchy from node 0; weight = radius x world scale.
    std::vector<std::vector<float>> factor(count);
    // Multiplies a parent's accumulated scale by the node's own, frame by frame; a node without
    // scale keys passes the parent's values on.
    const auto scaled = [&](const std::vector<float>& parent, std::size_t node) {
        std::vector<float> out(static_cast<std::size_t>(frames));
        for (int f = 0; f < frames; ++f)
            out[static_cast<std::size_t>(f)] =
                parent[static_cast<std::size_t>(f)] * sampleAt(model_.nodes[node].scaleKeys, f, 1.0f);
        return out;
    };
    const std::vector<float> unit(static_cast<std::size_t>(frames), 1.0f);
    std::vector<std::size_t> queue;
    for (std::size_t root = 0; root < count; ++root) {
        if (!factor[root].empty()) continue;
        // Node 0 starts at 1 in every frame whatever its scale keys say, while the start of any
        // other walk applies its own scale.
        factor[root] = root == 0 ? unit : scaled(unit, root);
        queue.assign(1, root);
        for (std::size_t head = 0; head < queue.size(); ++head) {
            const std::size_t parent = queue[head];
            for (int child : model_.nodes[parent].children) {
                // A filled row marks a node as visited, so a shared child keeps the scale of the
                // first parent that reached it and cycles end.
                if (!validIndex(child, count) || !factor[static_cast<std::size_t>(child)].empty()) continue;
                factor[static_cast<std::size_t>(child)] = scaled(factor[parent], static_cast<std::size_t>(child));
                queue.push_back(static_cast<std::size_t>(child));
            }
        }
    }
    // Both factors have the same number of frames. A radius of 8 under an accumulated scale of 0.5
    // gives weight 4, so a rotation error of 0.01 radians counts as a distance of 0.04.
    weights_.assign(count, {});
    for (std::size_t k = 0; k < count; ++k) {
        weights_[k].resize(static_cast<std::size_t>(frames));
        for (int f = 0; f < frames; ++f)
            weights_[k][static_cast<std::size_t>(f)] = radius[k][static_cast<std::size_t>(f)] * factor[k][static_cast<std::size_t>(f)];
    }
}

}  // namespace Tolm
