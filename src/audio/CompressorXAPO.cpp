/*
 * Runs a compressor inside the engine's effect chain. Each pass measures the level of its block,
 * derives a target gain from threshold and slope, and moves the current gain towards it frame by
 * frame. The handle on the bus writes settings and reads meters through atomics in the counted
 * processor, which lives until both handle and engine have released it. The engine must lock the
 * format before processing, because the channel count and rate come from there.
 */
#include "audio/CompressorXAPO.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

#include "audio/XABus.h"

namespace Tolm {

// The counted engine object. The engine sees `base` (first member) and passes its address
// back to every call. Parameters and meters are atomics: the main thread writes the former
// and reads the latter while the engine's thread processes.
struct CompressorProcessor {
    FAPOBase base;
    // Starts at 1 for the handle's own reference, which its destructor gives back.
    std::atomic<int32_t> references{1};
    std::atomic<int32_t> channels{0};
    std::atomic<int32_t> bytesPerSample{0};
    std::atomic<int32_t> sampleRate{0};
    std::atomic<float> threshold{0.0f};
    std::atomic<float> slope{1.0f};
    std::atomic<float> reserved{0.0f};
    std::atomic<float> attack{1.0f};
    std::atomic<float> release{1000.0f};
    std::atomic<float> makeUp{0.0f};
    std::atomic<int32_t> peakDetection{0};
    // In dB and without the make-up gain. It is both the meter value and the envelope state that
    // one pass hands to the next.
    std::atomic<float> gain{0.0f};
    std::atomic<float> level{-100.0f};
};

namespace {

constexpr float kSilenceDb = -100.0f;
// A full-scale sine has an RMS of about -3.01 dB, so with this offset it reads close to 0 dB, as
// it does in peak detection.
constexpr float kRmsOffsetDb = 3.03f;

// The cast holds only while base stays the first member, and the FAPO the first member of base, so
// that all share one address.
CompressorProcessor* self(void* fapo) { return reinterpret_cast<CompressorProcessor*>(fapo); }

FAPORegistrationProperties makeProperties() {
    FAPORegistrationProperties p;
    std::memset(&p, 0, sizeof p);
    p.clsid = {0x00000001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
    const char* name = "fafafa";
    const char* info = "LALALA";
    // The name fields hold 16-bit units, so the characters are widened one by one; the zero fill
    // above leaves the strings terminated.
    for (int i = 0; name[i] != 0; ++i) p.FriendlyName[i] = name[i];
    for (int i = 0; info[i] != 0; ++i) p.CopyrightInfo[i] = info[i];
    p.MajorVersion = 1;
    p.MinorVersion = 0;
    p.Flags = FAPO_FLAG_CHANNELS_MUST_MATCH | FAPO_FLAG_FRAMERATE_MUST_MATCH | FAPO_FLAG_BITSPERSAMPLE_MUST_MATCH |
              FAPO_FLAG_BUFFERCOUNT_MUST_MATCH | FAPO_FLAG_INPLACE_SUPPORTED;
    p.MinInputBufferCount = p.MaxInputBufferCount = 1;
    p.MinOutputBufferCount = p.MaxOutputBufferCount = 1;
    return p;
}

const FAPORegistrationProperties kProperties = makeProperties();

int32_t addRef(void* fapo) { return self(fapo)->references.fetch_add(1) + 1; }

int32_t release(void* fapo) {
    // fetch_sub returns the count before the decrement, so exactly one caller sees 0 left and
    // deletes the object.
    const int32_t left = self(fapo)->references.fetch_sub(1) - 1;
    if (left == 0) delete self(fapo);
    return left;
}

uint32_t initialize(void*, const void*, uint32_t) { return 0; }
void reset(void*) {}
uint32_t sameFrames(void*, uint32_t frames) { return frames; }
void ignoreParameters(void*, const void*, uint32_t) {}
void noParameters(void*, void*, uint32_t) {}

uint32_t lockForProcess(void* fapo, uint32_t inputCount, const FAPOLockForProcessBufferParameters* inputs,
                        uint32_t outputCount, const FAPOLockForProcessBufferParameters* outputs) {
    CompressorProcessor* p = self(fapo);
    // The format is taken down before the base locks. Until a lock has supplied a channel count it
    // is 0, and process treats its input as silent.
    if (inputCount >= 1 && inputs != nullptr && inputs->pFormat != nullptr) {
        p->channels.store(inputs->pFormat->nChannels);
        p->bytesPerSample.store(inputs->pFormat->wBitsPerSample / 8);
        p->sampleRate.store(static_cast<int32_t>(inputs->pFormat->nSamplesPerSec));
    }
    return FAPOBase_LockForProcess(&p->base, inputCount, inputs, outputCount, outputs);
}

// Returns the block's level in dB. Peak mode takes the largest magnitude over all channels; RMS
// mode takes the loudest single channel, so a quiet channel does not dilute a loud one. Silence
// gives -100 in peak mode and -96.97 in RMS mode, where the offset is added as well.
float detectLevel(const float* samples, uint32_t frames, int channels, bool peak) {
    if (peak) {
        float highest = 0.0f;
        const size_t count = static_cast<size_t>(frames) * channels;
        for (size_t i = 0; i < count; ++i) highest = std::max(highest, std::fabs(samples[i]));
        return highest > 0.0f ? 20.0f * std::log10(highest) : kSilenceDb;
    }
    double loudest = 0.0;
    for (int c = 0; c < channels; ++c) {
        double sum = 0.0;
        for (uint32_t f = 0; f < frames; ++f) {
            const double x = samples[static_cast<size_t>(f) * channels + c];
            sum += x * x;
        }
        loudest = std::max(loudest, sum);
    }
    const double r = frames > 0 ? std::sqrt(loudest / frames) : 0.0;
    return (r > 0.0 ? static_cast<float>(20.0 * std::log10(r)) : kSilenceDb) + kRmsOffsetDb;
}

// The per-frame smoothing factor: the gain moves e^-2 of the way in `ms` milliseconds. A time
// of 0 or less (or no known rate) follows the target at once instead of dividing by zero.
double smoothing(float ms, int rate) {
    // Written as a negated comparison so that a time that is not a number also lands here.
    if (!(ms > 0.0f) || rate <= 0) return 0.0;
    // For 100 ms at 48000 Hz the exponent is -2/4800, so after 4800 frames about 0.135 of the
    // distance to the target remains.
    return std::exp(-2.0 / (static_cast<double>(ms) / 1000.0 * rate));
}

// A linear gain the samples can be multiplied by in float: finite and not above the largest float.
bool isFloatGain(double gain) { return gain >= 0.0 && gain <= std::numeric_limits<float>::max(); }

// When input and output share a buffer the samples are already in place and no copy is made. A
// channel count of 0 passes on only the flags and the frame count.
void passThrough(const FAPOProcessBufferParameters* inputs, FAPOProcessBufferParameters* outputs, uint32_t frames,
                 int channels) {
    if (channels > 0 && outputs->pBuffer != nullptr && outputs->pBuffer != inputs->pBuffer) {
        std::memcpy(outputs->pBuffer, inputs->pBuffer, static_cast<size_t>(frames) * channels * sizeof(float));
    }
    outputs->BufferFlags = inputs->BufferFlags;
    outputs->ValidFrameCount = inputs->ValidFrameCount;
}

void process(void* fapo, uint32_t inputCount, const FAPOProcessBufferParameters* inputs, uint32_t outputCount,
             FAPOProcessBufferParameters* outputs, int32_t) {
    if (inputCount < 1 || outputCount < 1 || inputs == nullptr || outputs == nullptr) return;
    CompressorProcessor* p = self(fapo);
    const int channels = p->channels.load();
    const uint32_t frames = inputs->ValidFrameCount;
    const bool valid = inputs->BufferFlags == FAPO_BUFFER_VALID && inputs->pBuffer != nullptr && channels > 0;
    const float threshold = p->threshold.load();
    const float slope = p->slope.load();
    const float makeUp = p->makeUp.load();

    const auto* in = static_cast<const float*>(inputs->pBuffer);
    const float level = valid ? detectLevel(in, frames, channels, p->peakDetection.load() != 0) : kSilenceDb;
    p->level.store(level);

    const float over = level - threshold;
    // Level -10 dB, threshold -20 and slope 0.25 give a target level of -17.5, a gain of -7.5 dB
    // or about 0.42 before make-up. Slope 1 leaves the level alone and slope 0 holds it at the
    // threshold.
    const float targetLevel = over <= 0.0f ? level : threshold + over * slope;
    const double target = std::pow(10.0, (targetLevel - level + makeUp) / 20.0);
    // The stored gain excludes make-up and the present make-up is added here, so a change of
    // make-up applies at once instead of being smoothed.
    const double current = std::pow(10.0, (p->gain.load() + makeUp) / 20.0);
    // Settings that give no finite gain (a parameter that is not a number, or one so large that
    // a gain overflows) would put NaN into every sample of the bus and so into the whole device
    // mix: the pass lets the samples through as they came and the envelope starts again at 0 dB.
    if (!isFloatGain(target) || !isFloatGain(current)) {
        passThrough(inputs, outputs, frames, valid ? channels : 0);
        p->gain.store(0.0f);
        return;
    }
    double d = current - target;
    // A gain above its target has to fall, which uses the attack time; otherwise it rises with the
    // release time.
    const double c = smoothing(d > 0.0 ? p->attack.load() : p->release.load(), p->sampleRate.load());

    if (valid) {
        auto* out = static_cast<float*>(outputs->pBuffer != nullptr ? outputs->pBuffer : inputs->pBuffer);
        for (uint32_t f = 0; f < frames; ++f) {
            d *= c;
            const float g = static_cast<float>(target + d);
            for (int ch = 0; ch < channels; ++ch) {
                const size_t i = static_cast<size_t>(f) * channels + ch;
                // Each sample is read before its place is written, so input and output may be the
                // same buffer.
                out[i] = in[i] * g;
            }
        }
    } else {
        // A silent block has no samples to scale, but the envelope must still move as far as it
        // would have over the same number of frames.
        d *= std::pow(c, static_cast<double>(frames));
    }
    const double total = target + d;
    const double totalDb = total > 0.0 ? 20.0 * std::log10(total) : kSilenceDb;
    p->gain.store(static_cast<float>(totalDb - makeUp));
    outputs->BufferFlags = inputs->BufferFlags;
    outputs->ValidFrameCount = inputs->ValidFrameCount;
}

CompressorProcessor* makeProcessor() {
    auto* p = new CompressorProcessor();
    // This fills the function table with the base's defaults, so the replacements below must come
    // after it. No parameter blocks are given, since the settings travel through the atomics.
    CreateFAPOBase(&p->base, &kProperties, nullptr, 0, 0);
    FAPO& v = p->base.base;
    v.AddRef = addRef;
    v.Release = release;
    v.Initialize = initialize;
    v.Reset = reset;
    v.LockForProcess = lockForProcess;
    v.Process = process;
    v.CalcInputFrames = sameFrames;
    v.CalcOutputFrames = sameFrames;
    v.SetParameters = ignoreParameters;
    v.GetParameters = noParameters;
    p->base.Destructor = [](void* fapo) { delete self(fapo); };
    return p;
}

}  // namespace

// processor_ is initialised before the body runs, as effect() needs it. A null bus gives a
// compressor attached to nothing.
CompressorXAPO::CompressorXAPO(XABus* bus, int cell) : processor_(makeProcessor()), bus_(bus), cell_(cell) {
    if (bus_ != nullptr) bus_->setEffect(cell_, effect());
}

// The bus lets go of the effect before the handle's reference is dropped. If the engine still
// holds a reference, the processor outlives this object.
CompressorXAPO::~CompressorXAPO() {
    if (bus_ != nullptr) bus_->clearEffect(cell_);
    release(processor_);
}

FAPO* CompressorXAPO::effect() { return &processor_->base.base; }

void CompressorXAPO::setParameters(float thresholdDb, float slope, float makeUpDb, float attackMs, float releaseMs,
                                   int peakDetection) {
    processor_->threshold.store(thresholdDb);
    processor_->slope.store(slope);
    processor_->makeUp.store(makeUpDb);
    processor_->attack.store(attackMs);
    processor_->release.store(releaseMs);
    processor_->peakDetection.store(peakDetection);
    processor_->reserved.store(0.0f);
}

// The gain reported leaves out the make-up gain.
void CompressorXAPO::meters(float* levelDb, float* gainDb) {
    *levelDb = processor_->level.load();
    *gainDb = processor_->gain.load();
}

AudioCompressor* createCompressor(XABus* bus, int cell) { return new CompressorXAPO(bus, cell); }

}  // namespace Tolm
