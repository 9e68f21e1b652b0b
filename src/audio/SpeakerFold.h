#pragma once
// Where the channels of a sound go on a set of speakers: each on the speaker it is meant for
// where there is one, otherwise folded into the nearest ones there are, and never louder in
// sum on one speaker than the loudest channel it takes.
#include "audio/ChannelOrder.h"

namespace Tolm {

// Fills matrix (destinations rows of sources gains) for source channels meant for the
// speakers from, onto destination speakers to, of which only those marked present take part.
// A channel goes to its own speaker, a back surround standing in for the side one of its side
// and the other way round; otherwise it folds at -3 dB: the back centre into the back pair
// (or the side pair), the centre and LFE into the front pair, a surround into the front
// speaker of its side; a front channel with no front pair goes to the centre, and a channel
// with nowhere else to go to the first present speaker. When the gains of a speaker add up to
// more than 1, all gains are scaled down alike until the largest sum is 1: no speaker is
// driven above the loudest channel it takes, and the channels keep their balance.
void placeChannels(const Speaker* from, int sources, const Speaker* to, const bool* present, int destinations,
                   float* matrix);

// For a source of 3 to 8 channels in the WAVE order, onto the output's channels in the order
// the buses keep their speakers: front left, front right, centre, LFE, side left, side right,
// back left, back right. The output lacks a speaker past its channel count, and past the front
// pair one that levels (one per destination) leave at 0: the mixer gives a level only to the
// speakers its layout has, and a speaker level 0 would drop that channel's sound.
void foldToSpeakers(int sources, int destinations, const float* levels, float* matrix);

}  // namespace Tolm
