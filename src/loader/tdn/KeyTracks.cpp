#include <cmath>
#include <string>

#include "engine/math/Transform.h"
#include "loader/tdn/Conversion3DN.h"
#include "loader/tdn/FileMatrix.h"

namespace Loader {

namespace {

constexpr float kStillTolerance = 1e-5f;

bool near(float a, float b) { return std::fabs(a - b) <= kStillTolerance; }
bool near(const Tolm::Vec3& a, const Tolm::Vec3& b) { return near(a.x, b.x) && near(a.y, b.y) && near(a.z, b.z); }
bool near(const Tolm::Quat& a, const Tolm::Quat& b) {
    return near(a.w, b.w) && near(a.x, b.x) && near(a.y, b.y) && near(a.z, b.z);
}

// Collects one key per frame but stores a track that has stayed within tolerance of its first
// key as that key alone, so still nodes in long scenes cost one key instead of one per frame.
// The result is the same as keeping every key and collapsing afterwards.
template <typename T>
class TrackBuilder {
public:
    void add(const T& key) {
        if (keys_.empty()) {
            keys_.push_back(key);
            still_ = 1;
        } else if (still_ > 0 && near(key, keys_.front())) {
            ++still_;
        } else {
            if (still_ > 0) {
                keys_.assign(still_, keys_.front());
                still_ = 0;
            }
            keys_.push_back(key);
        }
    }
    std::vector<T> take() { return std::move(keys_); }

private:
    std::vector<T> keys_;
    size_t still_ = 0;  // > 0 while every key so far matched the first: their number
};

struct NodeTracks {
    TrackBuilder<Tolm::Vec3> translation;
    TrackBuilder<float> scale;
    TrackBuilder<Tolm::Quat> rotation;
};

// Node 0 first, every node before its children, children in list order.
std::vector<int> depthFirstOrder(const Scene3DN& model) {
    std::vector<int> order;
    if (model.nodes.empty())
        return order;
    std::vector<bool> seen(model.nodes.size(), false);
    std::vector<int> stack{0};
    while (!stack.empty()) {
        const int n = stack.back();
        stack.pop_back();
        if (seen[static_cast<size_t>(n)])
            continue;
        seen[static_cast<size_t>(n)] = true;
        order.push_back(n);
        const std::vector<int32_t>& children = model.nodes[static_cast<size_t>(n)].children;
        for (auto c = children.rbegin(); c != children.rend(); ++c)
            stack.push_back(*c);
    }
    return order;
}

}  // namespace

void rebuildKeyTracks(Scene3DN& model, const MessageSink& log) {
    if (model.nodes.empty())
        return;
    const std::vector<int> order = depthFirstOrder(model);
    size_t frameCount = 0;
    for (size_t i = 1; i < model.nodes.size(); ++i) {
        Scene3DN::Node& node = model.nodes[i];
        frameCount = std::max(frameCount, node.matrices.size());
        node.translationKeys.clear();
        node.scaleKeys.clear();
        node.rotationKeys.clear();
        node.translationFrames.clear();
        node.scaleFrames.clear();
        node.rotationFrames.clear();
    }
    if (frameCount > static_cast<size_t>(Scene3DN::kMaxFrames)) {
        if (log)
            log("NODE: " + std::to_string(frameCount) + " frames cut to " + std::to_string(Scene3DN::kMaxFrames) +
                ", the most a key track can number");
        frameCount = Scene3DN::kMaxFrames;
    }

    std::vector<NodeTracks> tracks(model.nodes.size());
    std::vector<Tolm::Matrix34> world(model.nodes.size());
    std::vector<Tolm::Matrix34> inverseWorld(model.nodes.size());
    for (size_t f = 0; f < frameCount; ++f) {
        for (int n : order) {
            if (n == 0)
                continue;
            const Scene3DN::Node& node = model.nodes[static_cast<size_t>(n)];
            Tolm::Matrix34 w;
            if (!node.matrices.empty())
                w = affineColumnForm(node.matrices[f % node.matrices.size()]);
            const size_t parent = static_cast<size_t>(node.parent);
            if (parent != 0)
                w = inverseWorld[parent] * w;
            Tolm::Transform t = Tolm::Transform::fromMatrix34(w);
            world[static_cast<size_t>(n)] = world[parent] * t.toMatrix34();
            if (!node.children.empty())
                inverseWorld[static_cast<size_t>(n)] = Tolm::inverse(world[static_cast<size_t>(n)]);
            Tolm::normalizeQuat(t.rotation);
            NodeTracks& track = tracks[static_cast<size_t>(n)];
            track.translation.add(t.translation);
            track.scale.add(t.scale);
            track.rotation.add(t.rotation);
        }
    }
    for (size_t i = 1; i < model.nodes.size(); ++i) {
        Scene3DN::Node& node = model.nodes[i];
        node.translationKeys = tracks[i].translation.take();
        node.scaleKeys = tracks[i].scale.take();
        node.rotationKeys = tracks[i].rotation.take();
    }
}

namespace {

// Keeps the keys where the track changes, each change preceded by the key held until then,
// plus the first and last frames.
template <typename T>
void thinTrack(std::vector<T>& keys, std::vector<uint16_t>& frames) {
    const size_t n = keys.size();
    if (n < 2 || !frames.empty())
        return;
    std::vector<T> outKeys{keys[0]};
    std::vector<uint16_t> outFrames{0};
    for (size_t i = 1; i < n; ++i) {
        if (near(keys[i], outKeys.back()))
            continue;
        if (i != static_cast<size_t>(outFrames.back()) + 1) {
            outKeys.push_back(outKeys.back());
            outFrames.push_back(static_cast<uint16_t>(i - 1));
        }
        outKeys.push_back(keys[i]);
        outFrames.push_back(static_cast<uint16_t>(i));
    }
    if (outFrames.back() != n - 1) {
        outKeys.push_back(keys[n - 1]);
        outFrames.push_back(static_cast<uint16_t>(n - 1));
    }
    if (outKeys.size() < n) {
        keys = std::move(outKeys);
        frames = std::move(outFrames);
    }
}

}  // namespace

void thinKeyTracks(Scene3DN& model) {
    for (size_t i = 1; i < model.nodes.size(); ++i) {
        Scene3DN::Node& node = model.nodes[i];
        // Tracks longer than the frame numbers can count are left whole (they cannot arise
        // from rebuildKeyTracks, which cuts scenes at that length).
        if (node.rotationKeys.size() <= static_cast<size_t>(Scene3DN::kMaxFrames))
            thinTrack(node.rotationKeys, node.rotationFrames);
        if (node.scaleKeys.size() <= static_cast<size_t>(Scene3DN::kMaxFrames))
            thinTrack(node.scaleKeys, node.scaleFrames);
        if (node.translationKeys.size() <= static_cast<size_t>(Scene3DN::kMaxFrames))
            thinTrack(node.translationKeys, node.translationFrames);
    }
}

}  // namespace Loader
