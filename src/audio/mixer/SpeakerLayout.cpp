/*
 * Supplies the fixed speaker tables from which SoundSystem::setSpeakerLayout builds its panning
 * order; angles are in degrees, 0 ahead, negative left and positive right, and channels not
 * assigned keep their defaults.
 */
#include "audio/mixer/SpeakerLayout.h"

namespace Tolm {

SpeakerLayout SpeakerLayout::stereo() {
    SpeakerLayout layout;
    layout.channels[0] = {true, true, -90.0f};
    layout.channels[1] = {true, true, 90.0f};
    return layout;
}

SpeakerLayout SpeakerLayout::surround51() {
    SpeakerLayout layout;
    layout.channels[0] = {true, true, -45.0f};
    layout.channels[1] = {true, true, 45.0f};
    layout.channels[2] = {false, true, 0.0f};
    layout.channels[4] = {true, false, -135.0f};
    layout.channels[5] = {true, false, 135.0f};
    return layout;
}

SpeakerLayout SpeakerLayout::surround71() {
    SpeakerLayout layout;
    layout.channels[0] = {true, true, -45.0f};
    layout.channels[1] = {true, true, 45.0f};
    layout.channels[2] = {false, true, 0.0f};
    layout.channels[4] = {true, false, -90.0f};
    layout.channels[5] = {true, false, 90.0f};
    layout.channels[6] = {true, false, -135.0f};
    layout.channels[7] = {true, false, 135.0f};
    return layout;
}

// Modes 3 and 4 select the surround tables; every other value, including 0 and negative ones,
// falls back to stereo.
SpeakerLayout SpeakerLayout::forSpeakerMode(int mode) {
    if (mode == 3) return surround51();
    if (mode == 4) return surround71();
    return stereo();
}

}  // namespace Tolm
