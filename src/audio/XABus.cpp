/*
 * Represents a mixing bus whose engine voice is made late: changing effects only marks the chain,
 * and ensureVoice later creates the voice or applies the new chain. Creation climbs to the parents
 * first, because the send list needs their voices. Release works the other way: senders are
 * detached, the voice is queued for destruction, and the object deletes itself. The root wraps a
 * voice it does not own, so it is neither destroyed nor deleted here.
 */
#include "audio/XABus.h"

#include <algorithm>

#include "audio/AudioBackend.h"
#include "audio/AudioDevice.h"
#include "audio/VoiceDestructor.h"
#include "audio/VoicePool.h"

namespace Tolm {
namespace {
constexpr int kBusStage = 10000;
}

XABus::XABus(XABus* const* parents, int parentCount, int channels, int sampleRate)
    : channels_(channels), sampleRate_(sampleRate), stage_(kBusStage) {
    for (int i = 0; i < parentCount; ++i) {
        if (parents[i] == nullptr) continue;
        // Null parents are dropped, so the index setOutputMatrix takes counts the kept ones: {A,
        // null, B} puts B at 1.
        parents_.push_back(parents[i]);
        // The engine needs a send to go to a higher stage, so the lowest parent decides: parents
        // at 10000 and 9998 give 9997.
        stage_ = std::min(stage_, parents[i]->stage_ - 1);
    }
}

XABus::XABus(FAudioVoice* masteringVoice, int channels, int stage)
    : voice_(masteringVoice), channels_(channels), sampleRate_(0), stage_(stage), isRoot_(true) {}

void XABus::release() {
    if (voice_ != nullptr && !isRoot_) {
        // The engine destroys a voice only once nothing sends to it: the voices that do are
        // queued for destruction first.
        detachVoicesFrom(this);
        // The job captures copies, not this, because the bus may already be deleted when it runs.
        FAudioVoice* voice = voice_;
        auto destroy = audioBackend().destroyVoice;
        voiceDestructor().post([voice, destroy] { destroy(voice); });
    }
    voice_ = nullptr;
    if (!isRoot_) delete this;
}

std::vector<FAudioEffectDescriptor> XABus::buildChain() {
    std::vector<FAudioEffectDescriptor> chain;
    for (EffectCell& cell : cells_) {
        if (cell.effect == nullptr) continue;
        // Empty cells take no place in the chain: with cells 0 and 3 filled, their chain indexes
        // are 0 and 1.
        cell.chainIndex = static_cast<int>(chain.size());
        chain.push_back({cell.effect, 1, static_cast<uint32_t>(cell.outputChannels)});
    }
    return chain;
}

void XABus::ensureVoice() {
    if (isRoot_ || audioEngine() == nullptr) return;
    if (voice_ != nullptr && !chainChanged_) return;
    chainChanged_ = false;
    std::vector<FAudioEffectDescriptor> chain = buildChain();
    FAudioEffectChain effects = {static_cast<uint32_t>(chain.size()), chain.data()};
    const FAudioEffectChain* effectsOrNone = chain.empty() ? nullptr : &effects;
    const AudioBackend& backend = audioBackend();
    if (voice_ != nullptr) {
        backend.setEffectChain(voice_, effectsOrNone);
        return;
    }
    std::vector<FAudioSendDescriptor> sends;
    for (XABus* parent : parents_) {
        parent->ensureVoice();
        if (parent->voice_ != nullptr) sends.push_back({0, parent->voice_});
    }
    // A null send list makes the engine route the voice to the mastering voice, which is what a
    // bus without usable parents gets.
    FAudioVoiceSends sendList = {static_cast<uint32_t>(sends.size()), sends.data()};
    FAudioSubmixVoice* voice = nullptr;
    if (backend.createSubmixVoice(audioEngine(), &voice, static_cast<uint32_t>(channels_),
                                  static_cast<uint32_t>(sampleRate_), 0, static_cast<uint32_t>(stage_),
                                  sends.empty() ? nullptr : &sendList, effectsOrNone) == 0) {
        // If creation fails voice_ stays null, so the next ensureVoice tries again.
        voice_ = voice;
    }
}

void XABus::setOutputMatrix(int parentIndex, const float* levels) {
    if (parentIndex < 0 || parentIndex >= static_cast<int>(parents_.size())) return;
    ensureVoice();
    XABus* parent = parents_[static_cast<size_t>(parentIndex)];
    if (voice_ == nullptr || parent->voice_ == nullptr) return;
    audioBackend().setOutputMatrix(voice_, parent->voice_, static_cast<uint32_t>(channels_),
                                   static_cast<uint32_t>(parent->channels_), levels, currentOperationSet());
}

void XABus::setEffect(int cell, FAPO* effect) {
    if (cell < 0 || cell >= kEffectCells) return;
    cells_[cell].effect = effect;
    cells_[cell].outputChannels = channels_;
    chainChanged_ = true;
}

void XABus::clearEffect(int cell) {
    if (cell < 0 || cell >= kEffectCells) return;
    cells_[cell] = EffectCell{};
    chainChanged_ = true;
}

}  // namespace Tolm
