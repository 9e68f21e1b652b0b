#pragma once
// The audio engine calls the device layer makes, as a table. The engine's own functions fill
// it by default; a test installs a table of its own to watch the layer without a device.
#include <FAudio.h>

namespace Tolm {

struct AudioBackend {
    decltype(&FAudio_CreateSourceVoice) createSourceVoice;
    decltype(&FAudio_CreateSubmixVoice) createSubmixVoice;
    decltype(&FAudioVoice_DestroyVoice) destroyVoice;
    decltype(&FAudioSourceVoice_Start) start;
    decltype(&FAudioSourceVoice_Stop) stop;
    decltype(&FAudioSourceVoice_SubmitSourceBuffer) submitSourceBuffer;
    decltype(&FAudioSourceVoice_FlushSourceBuffers) flushSourceBuffers;
    decltype(&FAudioSourceVoice_Discontinuity) discontinuity;
    decltype(&FAudioSourceVoice_GetState) getState;
    decltype(&FAudioSourceVoice_SetFrequencyRatio) setFrequencyRatio;
    decltype(&FAudioVoice_SetOutputVoices) setOutputVoices;
    decltype(&FAudioVoice_SetOutputMatrix) setOutputMatrix;
    decltype(&FAudioVoice_SetEffectChain) setEffectChain;
    decltype(&FAudio_CommitOperationSet) commitOperationSet;
};

// The table of the real engine.
const AudioBackend& engineBackend();

// Starts the device layer on another backend in place of initAudio: engine and master are the
// values that backend hands to its calls. The voice count becomes 128 and the root bus gets
// the master voice, as after a successful start. Call once, before any other audio call.
void startAudioWithBackend(const AudioBackend& backend, FAudio* engine, FAudioMasteringVoice* master);

}  // namespace Tolm
