#pragma once
// Which output channels take part in positional panning and which carry non-positional mono
// sounds, with each panning channel's direction (degrees, 0 straight ahead, negative left).
namespace Tolm {

struct SpeakerChannel {
    bool pans = false;
    bool direct = false;
    float angle = 0.0f;
};

struct SpeakerLayout {
    static constexpr int kChannels = 8;
    SpeakerChannel channels[kChannels];

    // Left and right at -90 and +90 degrees.
    static SpeakerLayout stereo();
    // Front pair at -45/+45, centre direct only, rear pair at -135/+135 (channels 4, 5).
    static SpeakerLayout surround51();
    // As 5.1 with sides at -90/+90 (4, 5) and rears at -135/+135 (6, 7).
    static SpeakerLayout surround71();
    // 3 gives 5.1, 4 gives 7.1, anything else stereo.
    static SpeakerLayout forSpeakerMode(int mode);
};

}  // namespace Tolm
