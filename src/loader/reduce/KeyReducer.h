#pragma once
// Animation key reduction over a 3DN model after its per-frame tracks are built: every
// translation, scale and rotation channel of every node is handed to each strategy, and the
// one that saves the most bytes replaces the channel's per-frame samples with its keys.
//
// Fixed mode measures errors against one tolerance per channel. Distance mode derives a
// tolerance per node from how many nodes share its depth, and weights errors by how far the
// node's motion reaches (its influence radius times its world scale, per frame).
#include <cstdint>
#include <memory>
#include <vector>

#include "loader/reduce/KeyFit.h"
#include "loader/reduce/LinearMethod.h"

namespace Loader {
class Scene3DN;
}

namespace Tolm {

class KeyReducer {
public:
    // Fixed mode. thirdOnly runs recursive halving alone; quiet drops the progress lines.
    KeyReducer(float scaleTolerance, float rotationTolerance, float translationTolerance, bool thirdOnly, bool quiet,
               Loader::Scene3DN& model);
    // Distance mode: builds the weight table from the model at once.
    KeyReducer(float distanceFactor, bool thirdOnly, bool quiet, Loader::Scene3DN& model);
    KeyReducer(const KeyReducer&) = delete;
    KeyReducer& operator=(const KeyReducer&) = delete;

    // Reduces every node in node order. Only channels still holding one sample per frame (an
    // empty frame list) are touched.
    void run();
    // Reduces one node's channels; depthShare scales the distance-mode tolerance. Returns the
    // bytes saved. An index outside the node list saves nothing.
    int compressNode(int node, float depthShare);

    // Bytes of all translation, scale and rotation samples before the run, and bytes saved.
    std::int64_t keyBytes() const { return keyBytes_; }
    std::int64_t savedBytes() const { return savedBytes_; }
    // Distance mode: per node, one weight per frame.
    const KeyWeights& weights() const { return weights_; }

private:
    void addStrategies(bool thirdOnly, const KeyWeights* weights);
    void buildWeights();
    std::vector<float> influenceRadius(int node, const std::vector<std::vector<float>>& radius,
                                       const std::vector<std::vector<int>>& skinned) const;
    float baseRadius(int node) const;
    int frameCount() const;

    // Runs every strategy on one channel and returns the winner's saving (its keys in best).
    int reduceChannel(KeyChannel channel, float tolerance, int node, const std::vector<float>& samples,
                      ReducedKeys& best) const;

    float scaleTolerance_ = 0.0f;
    float rotationTolerance_ = 0.0f;
    float translationTolerance_ = 0.0f;
    float distanceFactor_ = 0.0f;
    bool distanceMode_ = false;
    bool quiet_ = false;
    Loader::Scene3DN& model_;
    std::vector<std::unique_ptr<LinearMethod>> strategies_;
    KeyWeights weights_;
    std::int64_t keyBytes_ = 0;
    std::int64_t savedBytes_ = 0;
};

}  // namespace Tolm
