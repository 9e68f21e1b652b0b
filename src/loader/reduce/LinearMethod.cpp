/*
 * Runs one channel through a subclass's key choice, drops the keys that turn out to be redundant,
 * and checks the result frame by frame. The steps share the isKey flags, whose two end frames are
 * set beforehand because interpolation needs a key on either side of each inner frame. Output is
 * filled only after the check passes, so a failure leaves it empty.
 */
#include "loader/reduce/LinearMethod.h"

#include "engine/core/Log.h"

namespace Tolm {

namespace {

constexpr int kMinFrames = 4;
// The last index of 65536 frames is 65535, the largest value a 16-bit frame number holds.
constexpr int kMaxFrames = 65536;

}  // namespace

int LinearMethod::reduce(KeyChannel channel, float tolerance, int node, const float* samples, int frames,
                         ReducedKeys& out) const {
    out.frames.clear();
    out.values.clear();
    if (frames < kMinFrames || frames > kMaxFrames || samples == nullptr) return 0;

    const KeyFit fit(channel, samples, frames, node, weighted_ ? weights_ : nullptr);
    std::vector<std::uint8_t> isKey(static_cast<std::size_t>(frames), 0);
    isKey.front() = 1;
    isKey.back() = 1;
    const int chosen = chooseKeys(fit, tolerance, isKey);
    prune(fit, tolerance, isKey);
    if (!verify(fit, tolerance, isKey)) return 0;

    const int components = fit.components();
    for (int f = 0; f < frames; ++f) {
        if (!isKey[static_cast<std::size_t>(f)]) continue;
        out.frames.push_back(static_cast<std::uint16_t>(f));
        out.values.insert(out.values.end(), fit.sample(f), fit.sample(f) + components);
    }
    const int keys = chosen >= 0 ? chosen : static_cast<int>(out.frames.size());
    const int elementSize = components * 4;
    // Each key costs its sample plus a 2-byte frame number: 100 frames of 3 floats with 10 keys
    // save 1200 - 10 * 14 = 1060 bytes.
    return frames * elementSize - keys * (elementSize + 2);
}

// A dropped key leaves the anchor where it was, so the next test covers the whole widened gap and
// not just its last piece. The loop bounds keep both end keys.
void LinearMethod::prune(const KeyFit& fit, float tolerance, std::vector<std::uint8_t>& isKey) {
    std::vector<int> keys;
    for (int f = 0; f < fit.frames(); ++f)
        if (isKey[static_cast<std::size_t>(f)]) keys.push_back(f);
    int anchor = keys.front();
    for (std::size_t i = 1; i + 1 < keys.size(); ++i) {
        if (fit.spanWithin(anchor, keys[i + 1], tolerance))
            isKey[static_cast<std::size_t>(keys[i])] = 0;
        else
            anchor = keys[i];
    }
}

bool LinearMethod::verify(const KeyFit& fit, float tolerance, const std::vector<std::uint8_t>& isKey) const {
    float value[KeyFit::kMaxComponents];
    int lo = 0;
    for (int hi = 1; hi < fit.frames(); ++hi) {
        if (!isKey[static_cast<std::size_t>(hi)]) continue;
        for (int f = lo + 1; f < hi; ++f) {
            fit.interpolate(lo, hi, f, value);
            const float error = fit.error(f, value);
            if (error > tolerance) {
                logWarning(engineLog, "i: %d error: %.7f, scal: %.7f\n", f, static_cast<double>(tolerance),
                           static_cast<double>(error));
                logWarning(engineLog, "%s: correctness error!\n", name());
                return false;
            }
        }
        lo = hi;
    }
    return true;
}

}  // namespace Tolm
