#include "audio/SpeakerFold.h"

namespace Tolm {

void foldToSpeakers(int sources, int destinations, const float* levels, float* matrix) {
    if (destinations < 1) return;
    constexpr float kFolded = 0.70710678f;
    const int left = 0, right = destinations >= 2 ? 1 : 0;
    for (int s = 0; s < sources; ++s) {
        float* column = matrix + s;
        const bool ownSpeaker = s < destinations && (s < 2 || levels[s] != 0.0f);
        if (ownSpeaker) {
            column[s * sources] = 1.0f;
        } else if (s == 1) {
            column[left * sources] += 1.0f;  // a one-channel output: the right joins the left
        } else if (s == 2 || s == 3) {
            // Centre and LFE: half the power to each side, or all of it on a one-channel output.
            const float share = left == right ? 1.0f : kFolded;
            column[left * sources] += share;
            if (right != left) column[right * sources] += share;
        } else {
            column[(s % 2 == 0 ? left : right) * sources] += kFolded;
        }
    }
}

}  // namespace Tolm
