#pragma once
// A key reduction strategy: replaces the per-frame samples of one channel by keys at chosen
// frames so that linear interpolation between consecutive keys reproduces every frame within
// a tolerance. Subclasses choose the keys; pruning, verification and the byte count are common.
#include <cstdint>
#include <vector>

#include "loader/reduce/KeyFit.h"

namespace Tolm {

// Keys of one reduced channel: increasing frame numbers (first 0, last frames - 1) and the
// samples of those frames, keyComponents(channel) floats per key.
struct ReducedKeys {
    std::vector<std::uint16_t> frames;
    std::vector<float> values;
};

class LinearMethod {
public:
    LinearMethod() = default;
    // Weighted: errors are measured against the per-node, per-frame weights (distance mode).
    explicit LinearMethod(const KeyWeights* weights) : weighted_(true), weights_(weights) {}
    virtual ~LinearMethod() = default;
    LinearMethod(const LinearMethod&) = delete;
    LinearMethod& operator=(const LinearMethod&) = delete;

    // Reduces the samples of one channel of node `node` (frames * keyComponents floats) into
    // out and returns the bytes saved. Channels of fewer than 4 frames, or of more frames than
    // 16-bit frame numbers can hold, are not reduced (0). A result that fails verification is
    // logged and gives 0 with out empty. A result below 1 means no gain.
    int reduce(KeyChannel channel, float tolerance, int node, const float* samples, int frames,
               ReducedKeys& out) const;

    bool weighted() const { return weighted_; }

protected:
    // Marks the chosen keys in isKey (one flag per frame; frames 0 and last are set by the
    // caller) and returns the key count that the byte count uses, or -1 for the count left
    // after pruning.
    virtual int chooseKeys(const KeyFit& fit, float tolerance, std::vector<std::uint8_t>& isKey) const = 0;
    // The name in the verification message, e.g. "Method1".
    virtual const char* name() const = 0;

private:
    static void prune(const KeyFit& fit, float tolerance, std::vector<std::uint8_t>& isKey);
    bool verify(const KeyFit& fit, float tolerance, const std::vector<std::uint8_t>& isKey) const;

    bool weighted_ = false;
    const KeyWeights* weights_ = nullptr;
};

// Greedy insertion: starting from the two end keys, the worst reproduced frame becomes a key
// until every frame is within tolerance. Its byte count uses the keys before pruning.
class Method1 final : public LinearMethod {
public:
    using LinearMethod::LinearMethod;

protected:
    int chooseKeys(const KeyFit& fit, float tolerance, std::vector<std::uint8_t>& isKey) const override;
    const char* name() const override { return "Method1"; }
};

// Greedy removal: starting from every frame, the key whose removal costs least is dropped
// while one can be dropped within tolerance.
class Method2 final : public LinearMethod {
public:
    using LinearMethod::LinearMethod;

protected:
    int chooseKeys(const KeyFit& fit, float tolerance, std::vector<std::uint8_t>& isKey) const override;
    const char* name() const override { return "Method2"; }
};

// Recursive halving: a span with a frame out of tolerance is split at its middle frame.
class Method3 final : public LinearMethod {
public:
    using LinearMethod::LinearMethod;

protected:
    int chooseKeys(const KeyFit& fit, float tolerance, std::vector<std::uint8_t>& isKey) const override;
    const char* name() const override { return "Method3"; }
};

}  // namespace Tolm
