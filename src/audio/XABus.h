#pragma once
// A bus as an engine submix voice, created on first use, with up to 8 effects. Buses are
// built and changed on the main thread; engine calls go through the current operation set.
#include <cstdint>
#include <FAudio.h>
#include <FAPO.h>
#include <vector>

#include "audio/AudioBus.h"

namespace Tolm {

class XABus final : public AudioBus {
public:
    static constexpr int kEffectCells = 8;

    struct EffectCell {
        FAPO* effect = nullptr;  // null = empty
        int chainIndex = -1;     // its position in the chain last built
        int outputChannels = 0;
    };

    // A bus sending to parents; its processing stage is below every parent's.
    XABus(XABus* const* parents, int parentCount, int channels, int sampleRate);
    // The record that stands for the device output: the mastering voice, no parents.
    XABus(FAudioVoice* masteringVoice, int channels, int stage);

    void release() override;
    void setOutputMatrix(int parentIndex, const float* levels) override;

    // Creates the submix voice when missing (parents first), or applies a changed effect
    // chain to the existing one. Run whenever a voice or a bus is connected to this bus.
    void ensureVoice();

    // An effect joins (with the bus's channels as its output channels) or leaves a cell;
    // the chain is applied when the bus next makes or refreshes its voice. Out-of-range
    // cells are ignored.
    void setEffect(int cell, FAPO* effect);
    void clearEffect(int cell);
    const EffectCell& effectCell(int cell) const { return cells_[cell]; }

    FAudioVoice* voice() const { return voice_; }
    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }
    int processingStage() const { return stage_; }

private:
    ~XABus() override = default;
    std::vector<FAudioEffectDescriptor> buildChain();

    std::vector<XABus*> parents_;
    EffectCell cells_[kEffectCells];
    FAudioVoice* voice_ = nullptr;
    int channels_;
    int sampleRate_;
    int stage_;
    bool chainChanged_ = false;
    bool isRoot_ = false;
};

}  // namespace Tolm
