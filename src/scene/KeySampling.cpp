/*
 * Checks a track's listed frames, so that reducedPosition can pair them with keys and divide by
 * nonzero gaps.
 */
#include "scene/KeySampling.h"

namespace Tolm {

bool validKeyFrames(std::size_t keyCount, std::span<const std::uint16_t> frames) {
    if (frames.empty()) return true;
    if (frames.size() != keyCount) return false;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        if (frames[i] <= frames[i - 1]) return false;
    }
    return true;
}

}  // namespace Tolm
