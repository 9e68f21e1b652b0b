#pragma once
// A dynamic-range compressor on a bus: a level detector (RMS or peak), a static curve above a
// threshold with make-up gain, and attack and release smoothing of the gain. Parameters may
// change from the main thread at any time while the engine processes; a pass may see a mix
// of old and new values, never a torn one.
#include "audio/AudioEffect.h"

namespace Tolm {

class XABus;

class AudioCompressor : public AudioEffect {
public:
    // threshold and makeUp in dB; slope 1 = no compression, 0.5 = 2:1; attack and release in
    // ms (0 or less: the gain follows at once); peakDetection 0 = RMS. Settings that give no
    // finite gain (NaN, infinities, or values so large that a gain overflows) let the samples
    // through unchanged while they hold.
    virtual void setParameters(float thresholdDb, float slope, float makeUpDb, float attackMs, float releaseMs,
                               int peakDetection) = 0;
    // The last detected input level and the current gain without make-up, both in dB.
    virtual void meters(float* levelDb, float* gainDb) = 0;
};

// A compressor in effect cell `cell` of bus (the bus's channels as its output channels); the
// bus applies it when it next makes or refreshes its voice. Deleting it empties the cell.
AudioCompressor* createCompressor(XABus* bus, int cell);

}  // namespace Tolm
