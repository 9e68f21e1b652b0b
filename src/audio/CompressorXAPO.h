#pragma once
// The compressor as an engine effect. The engine holds the effect object by reference count
// and may keep using it after the bus lets it go (until the bus's voice is destroyed), so the
// processing state lives in that counted object; this class is the bus-owned handle on it.
#include <FAPOBase.h>

#include "audio/AudioCompressor.h"

namespace Tolm {

struct CompressorProcessor;

class CompressorXAPO final : public AudioCompressor {
public:
    CompressorXAPO(XABus* bus, int cell);
    ~CompressorXAPO() override;

    void setParameters(float thresholdDb, float slope, float makeUpDb, float attackMs, float releaseMs,
                       int peakDetection) override;
    void meters(float* levelDb, float* gainDb) override;

    // The engine-facing effect (its reference is the bus's).
    FAPO* effect();

private:
    CompressorProcessor* processor_;
    XABus* bus_;
    int cell_;
};

}  // namespace Tolm
