/*
 * Mixes many started sounds onto a limited number of hardware voices. Starting a sound only fills
 * a slot and returns a handle; the voice is obtained later, when update() ranks the slots, strips
 * the losers of their voices and lets mixSlot push levels, pitch and state for the winners. The
 * sorted order_ links the two halves: update() serves it from the front, while new starts take
 * slots from its back. Slots never move, and a changed generation is what makes an old handle stop
 * resolving. Voices are touched under the audio lock, but new streams are started after it is
 * released.
 */
#include "audio/mixer/SoundSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "audio/AudioCompressor.h"
#include "audio/AudioDevice.h"
#include "audio/HWVoice.h"
#include "audio/Sound_Buffer.h"
#include "audio/XABus.h"
#include "engine/core/Log.h"

namespace Tolm {
namespace {

constexpr int kBusChannels = 8;
constexpr int kBusRate = 48000;
constexpr int kSilentSlots = 8;
// The speaker-mode query of this platform always answers stereo.
constexpr int kSpeakerMode = 0;

// Ties the audio lock to a scope, so that it is released on every way out. A copy would unlock a
// second time, hence the deleted copy operations.
class AudioLockScope {
public:
    AudioLockScope() { lockAudio(); }
    ~AudioLockScope() { unlockAudio(); }
    AudioLockScope(const AudioLockScope&) = delete;
    AudioLockScope& operator=(const AudioLockScope&) = delete;
};

bool validGroup(int group) { return group >= 0 && group < SoundSystem::kGroups; }

}  // namespace

// Builds the bus chain from the output end, because each bus names its destination when it is
// created. Without a root bus, voiceCount_ stays 0 and the silent slots are used.
SoundSystem::SoundSystem(int voices, int extraPercent) {
    XABus* root = rootBus();
    int slots = kSilentSlots;
    if (root != nullptr) {
        masterBus_ = createBus(kBusChannels, kBusRate, &root, 1);
        masterCompressor_ = createCompressor(masterBus_, 0);
        effectsBus_ = createBus(kBusChannels, kBusRate, &masterBus_, 1);
        effectsCompressor_ = createCompressor(effectsBus_, 0);
        // The free function needs its namespace here, since the member of the same name hides it.
        voiceCount_ = voices < 0 ? Tolm::voiceCount() + voices : std::min(voices, Tolm::voiceCount());
        voiceCount_ = std::max(voiceCount_, 0);
        // 64 voices with extraPercent 50 give 150 * 64 / 100 = 96 slots. The product is taken in
        // 64 bits so that a large percentage cannot overflow it.
        slots = static_cast<int>(static_cast<int64_t>(extraPercent + 100) * voiceCount_ / 100);
        // Handles carry the slot index in 16 bits.
        slots = std::clamp(slots, 0, 0xFFFF);
    }
    slots_.resize(static_cast<size_t>(slots));
    order_.resize(static_cast<size_t>(slots));
    for (int i = 0; i < slots; ++i) {
        SoundInstance& s = slots_[static_cast<size_t>(i)];
        s.owner_ = this;
        s.generation = nextGeneration();
        order_[static_cast<size_t>(i)] = static_cast<uint16_t>(i);
    }
    takeCount_ = slots;
    setSpeakerLayout(SpeakerLayout::forSpeakerMode(kSpeakerMode));
}

// Tears down in the reverse direction of the sound: voices stop first, then the compressors go,
// then the effects bus before the master bus it feeds.
SoundSystem::~SoundSystem() {
    {
        AudioLockScope lock;
        for (SoundInstance& s : slots_) {
            stopVoice(s);
            s.group = -1;
            s.buffer = nullptr;
        }
    }
    // The compressors leave their bus cells before the buses go.
    delete effectsCompressor_;
    delete masterCompressor_;
    if (effectsBus_ != nullptr) effectsBus_->release();
    if (masterBus_ != nullptr) masterBus_->release();
}

// Counts through the 32-bit range, skipping values whose low half is 0: after 0xFFFF comes
// 0x10001, not 0x10000.
int32_t SoundSystem::nextGeneration() {
    // A generation whose low 16 bits are 0 could make handle 0 ("nothing started") for slot 0.
    if ((generationCounter_ & 0xFFFFu) == 0) ++generationCounter_;
    return static_cast<int32_t>(generationCounter_++);
}

// Hands out slots from the worst-ranked end. With 8 slots the first start after an update gets
// order_[7], the next order_[6], and after order_[0] it begins again at the end. A sound still in
// the slot is replaced. The slot list must not be empty, which start() checks.
int SoundSystem::takeSlot() {
    if (takeCount_ == 0) takeCount_ = slotCount();
    --takeCount_;
    return order_[static_cast<size_t>(takeCount_)];
}

// The stored pointer alone proves nothing, because the pool can reuse a voice; the handle must
// still lead to the same one.
bool SoundSystem::voiceStillOurs(const SoundInstance& slot) {
    if (slot.voice == nullptr) return false;
    int index = -1;
    return voiceByHandle(slot.voiceHandle, &index) == slot.voice;
}

// Callers hold the audio lock. The slot keeps its sound, so a looped one can get a voice again
// later.
void SoundSystem::stopVoice(SoundInstance& slot) {
    if (slot.voice == nullptr) return;
    // A voice whose sound ended may already serve another slot: only our own chain is stopped.
    if (voiceStillOurs(slot)) slot.voice->setState(0);
    slot.voice = nullptr;
    slot.voiceHandle = -1;
}

// Ends the sound for good. The new generation invalidates its handle at once, and group -1 is what
// isFree() tests. Callers hold the audio lock.
void SoundSystem::freeSlot(SoundInstance& slot) {
    stopVoice(slot);
    slot.generation = nextGeneration();
    slot.group = -1;
    slot.buffer = nullptr;
}

// Shared by play and play3D. It claims a slot and resets it but asks for no voice, so nothing is
// heard before an update ranks the slot high enough.
SoundHandle SoundSystem::start(Sound_Buffer* buffer, bool loop, int group, float priorityWeight, int32_t extraFlags) {
    if (buffer == nullptr || !validGroup(group) || slots_.empty()) return 0;
    // A streamed sound is playable as soon as its loader is open.
    if (!buffer->isReady() && !buffer->streams()) return 0;
    const int index = takeSlot();
    SoundInstance& s = slots_[static_cast<size_t>(index)];
    if (s.voice != nullptr) {
        AudioLockScope lock;
        stopVoice(s);
    }
    // Every start is a new sound: handles of the slot's previous sound stop resolving.
    s.generation = nextGeneration();
    s.volume = 1.0f;
    s.pitch = 1.0f;
    s.startPosition = -1.0f;
    s.priorityWeight = priorityWeight;
    s.group = group;
    s.buffer = buffer;
    s.nonFiniteLogged = false;
    // Clears the previous sound's pause, seek, loop and positional bits, then sets those of the
    // new one; bits outside the mask survive.
    s.flags = (s.flags & ~SoundInstance::kMixerFlags) | extraFlags | (loop ? SoundInstance::kLooped : 0);
    // Slot 5 with generation 3 gives 0x00030005; higher bits of the generation are shifted out.
    return static_cast<SoundHandle>(static_cast<uint32_t>(index) | (static_cast<uint32_t>(s.generation) << 16));
}

SoundHandle SoundSystem::play(Sound_Buffer* buffer, bool loop, int group, float priorityWeight) {
    return start(buffer, loop, group, priorityWeight, 0);
}

// The sound sits at the world origin at rest until the caller writes its position. A failed start
// gives handle 0, for which instance() returns null, so no slot is written.
SoundHandle SoundSystem::play3D(Sound_Buffer* buffer, float minDistance, float maxDistance, bool loop, int group,
                                float priorityWeight) {
    const SoundHandle handle = start(buffer, loop, group, priorityWeight, SoundInstance::kPositional);
    if (SoundInstance* s = instance(handle)) {
        s->worldPosition = {};
        s->worldVelocity = {};
        s->minDistance = minDistance;
        s->maxDistance = maxDistance;
    }
    return handle;
}

// Works in unsigned bits, so a generation half of 0x8000 or more is not sign-extended by the
// shift. Look the slot up again for each use: the pointer stays valid memory, but a later start
// may put another sound there.
SoundInstance* SoundSystem::instance(SoundHandle handle) {
    const uint32_t bits = static_cast<uint32_t>(handle);
    const uint32_t index = bits & 0xFFFFu;
    if (handle == 0 || index >= slots_.size()) return nullptr;
    SoundInstance& s = slots_[index];
    if ((static_cast<uint32_t>(s.generation) & 0xFFFFu) != (bits >> 16)) return nullptr;
    return &s;
}

void SoundSystem::stopGroup(int group) {
    if (!validGroup(group)) return;
    AudioLockScope lock;
    for (SoundInstance& s : slots_) {
        if (s.group == group) freeSlot(s);
    }
}

// Call this before deleting a buffer; slots hold plain pointers to it, and the next update would
// follow them.
void SoundSystem::forgetBuffer(const Sound_Buffer* buffer) {
    if (buffer == nullptr) return;
    AudioLockScope lock;
    for (SoundInstance& s : slots_) {
        if (s.buffer == buffer) freeSlot(s);
    }
}

void SoundSystem::setGroupVolume(int group, float volume) {
    if (validGroup(group)) groups_[group].volume = volume;
}

void SoundSystem::setGroupPitch(int group, float pitch) {
    if (validGroup(group)) groups_[group].pitch = pitch;
}

void SoundSystem::setGroupPaused(int group, bool paused) {
    if (validGroup(group)) groups_[group].paused = paused;
}

void SoundSystem::setGroupRoute(int group, bool throughEffectsBus) {
    if (validGroup(group)) groups_[group].route = throughEffectsBus;
}

void SoundSystem::setListener(const Matrix34& listener, const Vec3& velocity) {
    listener_ = listener;
    listenerVelocity_ = velocity;
}

// Sorts the panning speakers by angle into entries 1 to n and adds a wrapped copy at each end, so
// every direction lies between two neighbours. Stereo at -90 and 90 degrees becomes -270, -90, 90,
// 270. In speakerFlags_, bit 1 marks a panning channel and bit 2 a direct one.
void SoundSystem::setSpeakerLayout(const SpeakerLayout& layout) {
    int n = 0;
    for (int c = 0; c < SpeakerLayout::kChannels; ++c) {
        const SpeakerChannel& ch = layout.channels[c];
        speakerFlags_[c] = (ch.direct ? 2 : 0) | (ch.pans ? 1 : 0);
        if (ch.pans) speakers_[1 + n++] = {c, ch.angle * std::numbers::pi_v<float> / 180.0f};
    }
    panningChannels_ = n;
    if (n == 0) return;
    std::sort(speakers_ + 1, speakers_ + 1 + n,
              [](const SpeakerEntry& a, const SpeakerEntry& b) { return a.angle < b.angle; });
    constexpr float kTurn = 2.0f * std::numbers::pi_v<float>;
    speakers_[0] = {speakers_[n].channel, speakers_[n].angle - kTurn};
    speakers_[n + 1] = {speakers_[1].channel, speakers_[1].angle + kTurn};
}

void SoundSystem::panToSpeakers(const Vec3& d, float h, float g, float levels[SpeakerLayout::kChannels]) const {
    float shares[SpeakerLayout::kChannels] = {};
    const int n = panningChannels_;
    if (n > 0) {
        // Angle 0 is straight ahead along -z, and positive angles turn towards +x.
        const float angle = std::atan2(d.x, -d.z);
        // The negated comparison below also moves on for a NaN angle and so ends at i = n, still
        // inside the table.
        int i = 0;
        while (i < n && !(angle < speakers_[i + 1].angle)) ++i;
        const SpeakerEntry& left = speakers_[i];
        const SpeakerEntry& right = speakers_[i + 1];
        const float a = angle - left.angle;
        const float b = right.angle - angle;
        for (int c = 0; c < SpeakerLayout::kChannels; ++c) {
            if (speakerFlags_[c] & 1) shares[c] = (1.0f - h) / static_cast<float>(n);
        }
        if (a + b > 0.0f) {
            shares[left.channel] += h * b / (a + b);
            shares[right.channel] += h * a / (a + b);
        } else {
            shares[left.channel] += h;
        }
    }
    for (int c = 0; c < SpeakerLayout::kChannels; ++c) levels[c] = g * std::sqrt(std::max(shares[c], 0.0f));
}

// u points from listener to source, so a receding source has positive vs and sounds lower. At
// speed of sound 340 and factor 1, a source approaching at 34 gives 340 / 306, about 1.11; one
// receding at 34 gives 340 / 374, about 0.91.
float SoundSystem::dopplerRatio(const Vec3& sourcePosition, const Vec3& sourceVelocity, const Vec3& listenerPosition,
                                const Vec3& listenerVelocity) const {
    Vec3 u = sourcePosition - listenerPosition;
    // A source at the listener has no direction to move along.
    if (u.normalize() == 0.0f) return 1.0f;
    const float c = speedOfSound_;
    const float vs = std::clamp(dot(sourceVelocity, u) * dopplerFactor_, -c, c);
    const float vl = std::clamp(dot(listenerVelocity, u) * dopplerFactor_, -c, c);
    // A source closing in at the speed of sound would divide by zero: the highest pitch.
    if (c + vs <= 0.0f) return kMaxPitch;
    return (c + vl) / (c + vs);
}

// Computes gain and priority for every slot and sorts the indices, best first. mixSlot reuses the
// gain and attenuation found here, so it must run after this.
void SoundSystem::rank() {
    const Vec3 listenerPosition = listener_.translation();
    for (SoundInstance& s : slots_) {
        // Empty slots rank below every sound, whatever its priority: a sound of negative
        // priority would otherwise lose a free voice to them, and its slot would be taken
        // before theirs.
        if (s.isFree()) {
            s.priority = -std::numeric_limits<float>::infinity();
            continue;
        }
        float gain = groups_[s.group].volume * s.volume;
        if (s.flags & SoundInstance::kPositional) {
            const float dist = (listenerPosition - s.worldPosition).length();
            // Closer than minDistance the gain stops rising: with minDistance 4 the attenuation
            // never exceeds 0.25. At distance 5 it is 0.2, and a roll-off of 2 makes the gain
            // factor 0.04.
            const float r = std::max({dist, s.minDistance, kDistanceFloor});
            s.attenuation = 1.0f / r;
            gain *= rollOff_ == 1.0f ? s.attenuation : std::pow(s.attenuation, rollOff_);
        }
        s.gain = gain;
        float priority = gain * s.priorityWeight;
        if (s.flags & SoundInstance::kPaused) priority /= 10.0f;
        // A NaN would break the ordering of the sort; -infinity would tie with the empty slots.
        s.priority = std::isnan(priority) ? 0.0f : std::max(priority, std::numeric_limits<float>::lowest());
    }
    std::sort(order_.begin(), order_.end(),
              [this](uint16_t a, uint16_t b) { return slots_[a].priority > slots_[b].priority; });
    // Starts made after this pass begin again with the worst-ranked slot.
    takeCount_ = slotCount();
}

// Brings one ranked slot's voice up to date, obtaining one if needed; runs under the audio lock.
// False means that nothing was sent to a voice.
bool SoundSystem::mixSlot(SoundInstance& s, const Matrix34& toListener, const Vec3& listenerPosition,
                          int* streamStarts) {
    const bool looped = (s.flags & SoundInstance::kLooped) != 0;
    // The voice has ended or now belongs to another sound. A looped sound drops it and asks for a
    // new one just below; any other sound is over.
    if (s.voice != nullptr && (!voiceStillOurs(s) || s.voice->state() == 0)) {
        stopVoice(s);
        if (!looped) {
            freeSlot(s);
            return false;
        }
    }
    bool justStarted = false;
    if (s.buffer != nullptr && s.voice == nullptr) {
        const bool streams = s.buffer->streams();
        // A stream beyond the limit keeps its slot and tries again next update. The check also
        // keeps startedStreams_ within its bounds.
        if (streams && *streamStarts >= kMaxStreamStartsPerUpdate) return false;
        s.voice = s.buffer->play(kMixerPriority, &s.voiceHandle, looped);
        // A new voice counts as playing into the root bus, so the comparison further down
        // redirects it to the group's bus.
        s.outputBus = rootBus();
        s.sendBus = nullptr;
        if (s.voice == nullptr) {
            s.voiceHandle = -1;
            return false;
        }
        justStarted = true;
        if (streams) startedStreams_[(*streamStarts)++] = static_cast<int>(&s - slots_.data());
    }
    if (s.voice == nullptr) return false;

    const SoundGroup& group = groups_[s.group];
    float pitch = group.pitch * s.pitch;
    AudioBus* output = group.route ? static_cast<AudioBus*>(effectsBus_) : static_cast<AudioBus*>(masterBus_);
    float levels[SpeakerLayout::kChannels] = {};
    if (s.flags & SoundInstance::kPositional) {
        // Scaling by the attenuation gives a length of 1 beyond minDistance and less inside it.
        // With an unscaled listener, a source 5 to the side with minDistance 10 has h 0.5, so half
        // its power is spread evenly. Height does not count towards h: a sound straight overhead
        // gets 0.
        const Vec3 d = toListener.transformPoint(s.worldPosition) * s.attenuation;
        const float h = std::min(std::sqrt(d.x * d.x + d.z * d.z), directionalityLimit_);
        panToSpeakers(d, h, s.gain, levels);
        pitch *= dopplerRatio(s.worldPosition, s.worldVelocity, listenerPosition, listenerVelocity_);
    } else if ((speakerFlags_[2] & 2) && s.buffer->channels() == 1) {
        levels[2] = s.gain;
    } else {
        // 0.7 is close to the root of one half, so the two channels together carry about the power
        // of one at full gain.
        levels[0] = levels[1] = 0.7f * s.gain;
    }
    // One non-finite level would fill the whole device mix with NaN: this sound goes silent
    // instead and the others play on.
    if (!std::all_of(levels, levels + SpeakerLayout::kChannels, [](float l) { return std::isfinite(l); })) {
        std::fill(levels, levels + SpeakerLayout::kChannels, 0.0f);
        if (!s.nonFiniteLogged) {
            logWarning(engineLog, "Sound muted: its position, gain or level is not finite\n");
            s.nonFiniteLogged = true;
        }
    }
    pitch = std::isnan(pitch) ? 1.0f : std::clamp(pitch, kMinPitch, kMaxPitch);

    if (output != s.outputBus && output != nullptr) {
        AudioBus* outputs[] = {output};
        s.voice->setOutputs(outputs, 1);
        s.outputBus = output;
    }
    s.voice->setFrequencyRatio(pitch);
    s.voice->setOutputMatrix(levels, 0);
    s.voice->setState(((s.flags & SoundInstance::kPaused) || group.paused) ? 1 : 2);

    // Reached only with a voice, so a seek on a waiting sound stays pending. For a stream that has
    // just started, startPosition is left set, because update() passes it to startStream.
    if (s.flags & SoundInstance::kSeekPending) {
        if (!s.buffer->streams()) {
            s.voice->seek(s.startPosition);
            s.startPosition = -1.0f;
        } else if (!justStarted) {
            s.buffer->seekStream(&s.voiceHandle, s.startPosition);
            s.startPosition = -1.0f;
        }
        s.flags &= ~SoundInstance::kSeekPending;
    }
    return true;
}

// Runs in a fixed order: rank, take voices from the losers, serve the winners, start the new
// streams. Losers go first so that their voices are back in the pool when winners ask for one.
// With voiceCount_ 0 every slot is a loser, so sounds that do not loop end at the first update.
void SoundSystem::update() {
    Matrix34 toListener = listener_;
    (void)toListener.invert();  // a singular listener is used as it stands
    const Vec3 listenerPosition = listener_.translation();
    rank();

    int streamStarts = 0;
    {
        AudioLockScope lock;
        const int slots = slotCount();
        const int voiced = std::min(voiceCount_, slots);
        for (int r = voiced; r < slots; ++r) {
            SoundInstance& s = slots_[order_[static_cast<size_t>(r)]];
            if (s.isFree()) continue;
            stopVoice(s);
            if (!(s.flags & SoundInstance::kLooped)) freeSlot(s);
        }
        for (int r = 0; r < voiced; ++r) {
            SoundInstance& s = slots_[order_[static_cast<size_t>(r)]];
            if (s.isFree()) continue;
            mixSlot(s, toListener, listenerPosition, &streamStarts);
        }
    }
    // The stream threads start after the commit, so their first fetch sees this frame's voices.
    for (int i = 0; i < streamStarts; ++i) {
        SoundInstance& s = slots_[static_cast<size_t>(startedStreams_[i])];
        if (s.voice == nullptr || s.buffer == nullptr) continue;
        // Without a seek startPosition is -1, which the maximum turns into a start at 0 seconds.
        s.buffer->startStream(s.voiceHandle, std::max(0.0f, s.startPosition), (s.flags & SoundInstance::kLooped) != 0);
        s.startPosition = -1.0f;
    }
}

// The caller owns the returned buffer and must delete it.
Sound_Buffer* SoundSystem::loadBuffer(IFile* file) {
    auto* buffer = new Sound_Buffer();
    if (buffer->load(file)) return buffer;
    delete buffer;
    return nullptr;
}

Sound_Buffer* SoundSystem::openStreamBuffer(IFile* file) {
    auto* buffer = new Sound_Buffer();
    if (buffer->openStream(file)) return buffer;
    delete buffer;
    return nullptr;
}

// A slot that belongs to no mixer has no owner and is left alone.
void SoundInstance::stop() {
    if (owner_ == nullptr) return;
    lockAudio();
    owner_->freeSlot(*this);
    unlockAudio();
}

// A pending seek wins over the voice, which has not jumped yet. The buffer gets a copy of the
// handle, so anything it writes there does not reach the slot.
float SoundInstance::position() {
    if (startPosition >= 0.0f) return startPosition;
    if (voice == nullptr || buffer == nullptr) return 0.0f;
    VoiceHandle handle = voiceHandle;
    return buffer->position(&handle);
}

}  // namespace Tolm
