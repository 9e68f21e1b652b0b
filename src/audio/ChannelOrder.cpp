/*
 * Two constant tables give the speaker of each channel, one row per channel count, so a loader can
 * match a Vorbis channel to its WAVE place. With three channels, for instance, FrontRight is
 * channel 2 in Vorbis order but channel 1 in WAVE order.
 */
#include "audio/ChannelOrder.h"

namespace Tolm {
namespace {

using enum Speaker;

// Row n - 1 serves n channels. The unused tail of a row is zero-filled, which reads as FrontLeft,
// so a caller must stop after the count it asked for.
constexpr Speaker kWave[kMaxOrderedChannels][kMaxOrderedChannels] = {
    {FrontCentre},
    {FrontLeft, FrontRight},
    {FrontLeft, FrontRight, FrontCentre},
    {FrontLeft, FrontRight, BackLeft, BackRight},
    {FrontLeft, FrontRight, FrontCentre, BackLeft, BackRight},
    {FrontLeft, FrontRight, FrontCentre, LowFrequency, BackLeft, BackRight},
    {FrontLeft, FrontRight, FrontCentre, LowFrequency, BackCentre, SideLeft, SideRight},
    {FrontLeft, FrontRight, FrontCentre, LowFrequency, BackLeft, BackRight, SideLeft, SideRight},
};

constexpr Speaker kVorbis[kMaxOrderedChannels][kMaxOrderedChannels] = {
    {FrontCentre},
    {FrontLeft, FrontRight},
    {FrontLeft, FrontCentre, FrontRight},
    {FrontLeft, FrontRight, BackLeft, BackRight},
    {FrontLeft, FrontCentre, FrontRight, BackLeft, BackRight},
    {FrontLeft, FrontCentre, FrontRight, BackLeft, BackRight, LowFrequency},
    {FrontLeft, FrontCentre, FrontRight, SideLeft, SideRight, BackCentre, LowFrequency},
    {FrontLeft, FrontCentre, FrontRight, SideLeft, SideRight, BackLeft, BackRight, LowFrequency},
};

}  // namespace

const Speaker* waveChannelOrder(int channels) {
    return channels >= 1 && channels <= kMaxOrderedChannels ? kWave[channels - 1] : nullptr;
}

const Speaker* vorbisChannelOrder(int channels) {
    return channels >= 1 && channels <= kMaxOrderedChannels ? kVorbis[channels - 1] : nullptr;
}

}  // namespace Tolm
