#pragma once
// Where the channels of a sound of 3 to 8 channels go. Channel c of such a sound is meant for
// the output's channel c, in the order the buses keep their speakers: front left, front
// right, centre, LFE, then pairs of left and right surrounds.
namespace Tolm {

// Fills matrix (destinations rows of sources levels) for a source of 3 to 8 channels. Each
// channel goes to its own speaker where the output has it, and folds into the front pair
// where it lacks it: centre and LFE into both, left surrounds into the left and right ones
// into the right, at -3 dB. The output lacks a speaker past its channel count, and past the
// front pair one that levels (one per destination) leave at 0: the mixer gives a level only
// to the speakers its layout has, and a speaker level 0 would drop that channel's sound.
void foldToSpeakers(int sources, int destinations, const float* levels, float* matrix);

}  // namespace Tolm
