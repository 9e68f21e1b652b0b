#pragma once
// Linear interpolation between the per-frame samples of one animation channel, and the error
// of an interpolated value against the sample it stands for. The key reduction strategies
// measure every candidate key set through this.
#include <cstdint>
#include <vector>

namespace Tolm {

enum class KeyChannel { Scale, Translation, Rotation };

// Per node, one weight per frame (distance mode of the key reducer).
using KeyWeights = std::vector<std::vector<float>>;

// Floats per sample of a channel: 1 scale, 3 translation, 4 rotation (w, x, y, z).
int keyComponents(KeyChannel channel);

class KeyFit {
public:
    static constexpr int kMaxComponents = 4;

    // samples holds frames * keyComponents(channel) floats and must outlive the fit. With
    // weights (not null), errors are measured the weighted way with the weights of node.
    KeyFit(KeyChannel channel, const float* samples, int frames, int node, const KeyWeights* weights);

    KeyChannel channel() const { return channel_; }
    int frames() const { return frames_; }
    int components() const { return components_; }
    const float* sample(int frame) const { return samples_ + frame * components_; }

    // The value at frame f reproduced from the samples of key frames lo < hi.
    void interpolate(int lo, int hi, int f, float out[kMaxComponents]) const;
    // Error of value against the sample of frame f; weighted errors use the weight of
    // weightFrame (normally f itself).
    float error(int f, const float value[kMaxComponents], int weightFrame) const;
    float error(int f, const float value[kMaxComponents]) const { return error(f, value, f); }
    // True when every frame strictly between lo and hi is reproduced within tolerance.
    bool spanWithin(int lo, int hi, float tolerance) const;

private:
    float weight(int frame) const;

    KeyChannel channel_;
    const float* samples_;
    int frames_;
    int components_;
    bool weighted_ = false;
    const std::vector<float>* weights_ = nullptr;  // the node's row; null counts as weight 1
};

}  // namespace Tolm
