#pragma once
// Which speaker each channel of a sound is meant for. A WAVE file without a channel mask keeps
// the default layouts of its channel count; Vorbis I fixes an order of its own for each count.
// The sound loaders hand every sound on in the WAVE order, so a channel count alone names the
// speakers of a sound's channels from there on.
namespace Tolm {

enum class Speaker : unsigned char {
    FrontLeft,
    FrontRight,
    FrontCentre,
    LowFrequency,
    BackLeft,
    BackRight,
    BackCentre,
    SideLeft,
    SideRight,
};

constexpr int kMaxOrderedChannels = 8;

// The speakers of channels 0 to channels - 1; null for a count outside 1 to 8.
//   WAVE:   FC | FL FR | FL FR FC | FL FR BL BR | FL FR FC BL BR | FL FR FC LFE BL BR |
//           FL FR FC LFE BC SL SR | FL FR FC LFE BL BR SL SR
//   Vorbis: FC | FL FR | FL FC FR | FL FR BL BR | FL FC FR BL BR | FL FC FR BL BR LFE |
//           FL FC FR SL SR BC LFE | FL FC FR SL SR BL BR LFE
const Speaker* waveChannelOrder(int channels);
const Speaker* vorbisChannelOrder(int channels);

}  // namespace Tolm
