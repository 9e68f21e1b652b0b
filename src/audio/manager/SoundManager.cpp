/*
 * Turns sound names into counted buffers and plays them through the inherited mixer. getSound
 * finds or loads an entry in its category's list; play and play3D check the effect's limit, start
 * the sound and note its handle, which tick clears once it no longer resolves. An entry that loses
 * its last reference leaves its list first and then goes through unload, which stops one
 * category's sounds, parks the buffer in retainedTracks_ or destroys it. tick also gathers the
 * time that updateListener divides by, so both have to be called regularly.
 */
#include "audio/manager/SoundManager.h"

#include <algorithm>
#include <memory>

#include "audio/AudioCompressor.h"
#include "audio/Sound_Buffer.h"
#include "audio/manager/BackgroundSounds.h"
#include "audio/manager/LanguageFlag.h"
#include "engine/bgloader/ZQ_BGLoader_base.h"
#include "engine/core/Log.h"
#include "engine/core/MissedLookup.h"
#include "engine/files/FileSystem.h"
#include "engine/files/PathLookup.h"

using namespace Tolm;

namespace {

constexpr int kCategories[] = {kSoundEffect, kSoundMusic, kSoundVoice, kSoundAmbient, kSoundGui};
constexpr float kMaximumDistance = 10000.0f;
const std::string kSoundFolder = "data/sounds/";
// Load class of sounds decoded by the background loader: after models and textures.
constexpr int kBackgroundSoundClass = 9;

std::unique_ptr<SoundManager>& theManager() {
    static std::unique_ptr<SoundManager> manager;
    return manager;
}

}  // namespace

SoundManager* SoundManager::instance(bool destroy) {
    std::unique_ptr<SoundManager>& manager = theManager();
    if (destroy) {
        manager.reset();
        return nullptr;
    }
    if (!manager) manager = std::make_unique<SoundManager>();
    return manager.get();
}

SoundManager::SoundManager() : SoundSystem(-4, 100) {
    // These match setCategoryVolume at 0.5, which is what the stored defaults of 1.0 read back as:
    // effects, GUI, voice and group 0 at 0.5, ambient and music at 1.0.
    setGroupVolume(kSoundEffect, 0.5f);
    setGroupVolume(kSoundGui, 0.5f);
    setGroupVolume(kSoundAmbient, 1.0f);
    setGroupVolume(kSoundMusic, 1.0f);
    setGroupVolume(kSoundVoice, 0.5f);
    setGroupVolume(0, 0.5f);
    readCompressorSettings();
    // Music, GUI and voice skip the effects bus and meet only the master's peak compressor.
    setGroupRoute(kSoundMusic, false);
    setGroupRoute(kSoundGui, false);
    setGroupRoute(kSoundVoice, false);
    setSpeakerLayout(SpeakerLayout::stereo());
    readLimitRules();
}

// The order matters: sounds stop before their buffers go, and retainedTracks_ is emptied last
// because unload adds to it while a channel or checkpoint copy still names a track. Preloaded
// effects need their own loop, since releaseCategories leaves them.
SoundManager::~SoundManager() {
    stopCategories(kSoundAllCategories);
    update();
    releaseCategories(kSoundAllCategories);
    while (!preloadedEffects_.empty()) {
        const SoundEntry entry = preloadedEffects_.back();
        preloadedEffects_.pop_back();
        unload(entry, kSoundEffect);
    }
    limits_.clear();
    for (Sound_Buffer* buffer : retainedTracks_) destroy(buffer);
    retainedTracks_.clear();
}

// Only effects have a second list for preloaded sounds; the other categories ignore the flag. A
// mask of several categories or an unknown value gives null.
std::vector<SoundManager::SoundEntry>* SoundManager::listFor(int category, bool preloaded) {
    switch (category) {
        case kSoundEffect: return preloaded ? &preloadedEffects_ : &effects_;
        case kSoundMusic: return &music_;
        case kSoundVoice: return &voice_;
        case kSoundAmbient: return &ambient_;
        case kSoundGui: return &gui_;
        default: return nullptr;
    }
}

const std::vector<SoundManager::SoundEntry>& SoundManager::entries(int category, bool preloaded) const {
    static const std::vector<SoundEntry> none;
    const std::vector<SoundEntry>* list = const_cast<SoundManager*>(this)->listFor(category, preloaded);
    return list != nullptr ? *list : none;
}

Sound_Buffer* SoundManager::getSound(const SoundRequest& request) {
    std::string name = request.name;
    // The folder becomes part of the stored name, so the two languages' recordings are separate
    // entries. With the flag set, "ve_intro.ogg" is looked up as "jp/ve_intro.ogg".
    if (isJapaneseLanguage() && name.find("ve_") != std::string::npos) name = "jp/" + name;
    std::vector<SoundEntry>* list = listFor(request.category, request.preloaded);
    if (list == nullptr) return nullptr;
    for (SoundEntry& entry : *list) {
        if (entry.name == name) {
            ++entry.references;
            return entry.buffer;
        }
    }
    if (!acceptDataPath(name)) return nullptr;

    int32_t flags = request.loadFlags;
    // Streaming wins over background decoding. The background flag is also cleared when no loader
    // is installed, so the entry records how the sound was really loaded.
    if (flags & SoundRequest::kStreamed) flags &= ~SoundRequest::kBackground;
    BackgroundSounds* background = (flags & SoundRequest::kBackground) ? backgroundSounds() : nullptr;
    if (background == nullptr) flags &= ~SoundRequest::kBackground;
    const std::string path = kSoundFolder + name;
    Sound_Buffer* buffer = nullptr;
    if (background != nullptr) {
        // Empty until the loader has decoded it: play starts nothing before then.
        buffer = background->loadSound(path, ZQ_BGLoader_base::priorityKey(path.c_str(), kBackgroundSoundClass));
    } else if (std::unique_ptr<IFile> file{FileSystem::instance().open(path, 3)}) {
        buffer = (flags & SoundRequest::kStreamed) ? openStreamBuffer(file.get()) : loadBuffer(file.get());
    } else {
        logMissedLookup("the data folder", path);
    }
    if (buffer == nullptr) {
        logWarning(engineLog, "Sound %s could not be loaded\n", name.c_str());
        return nullptr;
    }
    // One record per buffer: the loader may hand the same buffer to a preloaded and an ordinary
    // effect, which then share a single count. Rules match the exact name, and the first match
    // wins.
    if (request.category == kSoundEffect && findLimit(buffer) == nullptr) {
        for (const SoundLimitRule& rule : limitRules_) {
            if (rule.name != name) continue;
            auto limit = std::make_unique<SoundLimit>();
            limit->buffer = buffer;
            limit->maximum = rule.limit;
            // More copies than slots can never resolve at once.
            limit->handles.assign(static_cast<size_t>(std::min(rule.limit, std::max(slotCount(), 1))), 0);
            limits_.push_back(std::move(limit));
            break;
        }
    }
    list->push_back({buffer, name, 1, flags, request.preloaded});
    return buffer;
}

bool SoundManager::namedByTracks(const Sound_Buffer* buffer) const {
    for (const TrackChannel& channel : tracks_) {
        if (channel.track == buffer) return true;
        for (const SavedTrack& saved : channel.saved)
            if (saved.track == buffer) return true;
    }
    return false;
}

bool SoundManager::sounding(const Sound_Buffer* buffer) {
    for (int i = 0; i < slotCount(); ++i) {
        if (slot(i).buffer == buffer) return true;
    }
    return false;
}

// unload asks this after the entry has left its list, so a count above 0 means another entry still
// needs the buffer.
int SoundManager::holders(const Sound_Buffer* buffer) const {
    int count = 0;
    for (const std::vector<SoundEntry>* list : {&effects_, &preloadedEffects_, &music_, &voice_, &ambient_, &gui_}) {
        count += static_cast<int>(std::ranges::count(*list, buffer, &SoundEntry::buffer));
    }
    return count;
}

void SoundManager::silence(const Sound_Buffer* buffer, int category) {
    for (int i = 0; i < slotCount(); ++i) {
        SoundInstance& s = slot(i);
        if (s.buffer == buffer && s.group == category) s.stop();
    }
}

// The entry has left its list already.
void SoundManager::unload(const SoundEntry& entry, int category) {
    Sound_Buffer* buffer = entry.buffer;
    // The loader gives one buffer per file, so another category may hold this one too: only
    // this category's sounds of it stop, and the loader keeps it for the other.
    BackgroundSounds* background = backgroundSounds();
    // Take a file held both as an effect and as a GUI sound. Releasing the effect leaves one
    // holder, so only group 1 stops and one loader reference goes back; releasing the GUI sound
    // then finds no holder and takes the full unload below.
    if (background != nullptr && background->holdsSound(buffer) && holders(buffer) > 0) {
        silence(buffer, category);
        background->releaseSound(buffer);
        return;
    }
    // Unloading silences the sound even when its data has to stay.
    forgetBuffer(buffer);
    // The record is keyed by the buffer's address, so it must not outlive it: a later buffer at
    // the same address would inherit its limit and count.
    std::erase_if(limits_, [buffer](const std::unique_ptr<SoundLimit>& limit) { return limit->buffer == buffer; });
    // A track that a channel or the checkpoint copy names stays loaded until they let go.
    if (namedByTracks(buffer)) {
        retainedTracks_.push_back(buffer);
        return;
    }
    destroy(buffer);
}

// A buffer of the loader only loses one reference here, since the loader owns it; any other is
// released and deleted. Callers must not use the pointer afterwards.
void SoundManager::destroy(Sound_Buffer* buffer) {
    // Nothing may play a buffer that is about to go.
    forgetBuffer(buffer);
    BackgroundSounds* background = backgroundSounds();
    if (background != nullptr && background->holdsSound(buffer)) {
        background->releaseSound(buffer);
        return;
    }
    buffer->release();
    delete buffer;
}

void SoundManager::dropRetainedTracks() {
    std::erase_if(retainedTracks_, [this](Sound_Buffer* buffer) {
        // A track that nothing names may still be in a slot; destroy would cut it off, so it stays
        // for a later call.
        if (namedByTracks(buffer) || sounding(buffer)) return false;
        destroy(buffer);
        return true;
    });
}

void SoundManager::releaseSound(Sound_Buffer* buffer, int category) {
    auto releaseFrom = [this, buffer, category](std::vector<SoundEntry>& list) {
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].buffer != buffer) continue;
            if (--list[i].references <= 0) {
                // The copy is needed because the last entry overwrites this one; list order
                // carries no meaning. The entry must be gone before unload counts the holders.
                const SoundEntry entry = list[i];
                list[i] = list.back();
                list.pop_back();
                unload(entry, category);
            }
            return true;
        }
        return false;
    };
    std::vector<SoundEntry>* list = listFor(category, false);
    if (list == nullptr) return;
    // The loader's one buffer per file can be both a preloaded and an ordinary effect: one
    // release is one reference of one entry.
    if (!releaseFrom(*list) && category == kSoundEffect) releaseFrom(preloadedEffects_);
}

void SoundManager::releaseCategories(int mask) {
    for (int category : {kSoundEffect, kSoundVoice, kSoundMusic, kSoundGui, kSoundAmbient}) {
        if (!(mask & category)) continue;
        std::vector<SoundEntry>* list = listFor(category, false);
        while (!list->empty()) {
            const SoundEntry entry = list->back();
            list->pop_back();
            unload(entry, category);
        }
    }
}

SoundLimit* SoundManager::findLimit(const Sound_Buffer* buffer) {
    for (const std::unique_ptr<SoundLimit>& limit : limits_) {
        if (limit->buffer == buffer) return limit.get();
    }
    return nullptr;
}

const SoundLimit* SoundManager::limitFor(const Sound_Buffer* buffer) const {
    return const_cast<SoundManager*>(this)->findLimit(buffer);
}

// Effects without a rule have no record and no limit. With a maximum of 3, a fourth start is
// refused until tick finds one of the three over.
bool SoundManager::limitReached(Sound_Buffer* buffer, int category) {
    if (category != kSoundEffect) return false;
    const SoundLimit* limit = findLimit(buffer);
    return limit != nullptr && limit->playing >= limit->maximum;
}

// Keeps playing equal to the number of cells in use. A failed start (handle 0) is not counted, and
// with every cell taken the sound plays uncounted.
void SoundManager::countStart(Sound_Buffer* buffer, int category, SoundHandle handle) {
    if (category != kSoundEffect || handle == 0) return;
    SoundLimit* limit = findLimit(buffer);
    if (limit == nullptr) return;
    for (SoundHandle& cell : limit->handles) {
        if (cell == 0) {
            cell = handle;
            ++limit->playing;
            return;
        }
    }
}

void SoundManager::stopIfPlaying(SoundHandle handle) {
    if (SoundInstance* s = SoundSystem::instance(handle)) s->stop();
}

void SoundManager::setInstanceVolume(SoundHandle handle, float volume) {
    if (SoundInstance* s = SoundSystem::instance(handle)) s->volume = volume;
}

SoundHandle SoundManager::play(Sound_Buffer* buffer, int category, float volume, bool loop, float priorityWeight) {
    if (buffer == nullptr || limitReached(buffer, category)) return 0;
    const SoundHandle handle = SoundSystem::play(buffer, loop, category, priorityWeight);
    countStart(buffer, category, handle);
    // When nothing started, the channel keeps its old sound and fade; they are given up only once
    // the new sound has a slot.
    if (SoundSystem::instance(handle) == nullptr) return handle;
    if (category == kSoundMusic || category == kSoundAmbient) {
        TrackChannel& channel = tracks_[category == kSoundMusic ? 0 : 1];
        // The new sound takes the channel at once: a cross-fade under way would turn it down
        // and stop it, and would leave its own incoming sound playing unheld.
        stopIfPlaying(channel.handle);
        stopIfPlaying(channel.next);
        channel.next = 0;
        channel.fade.end();
        channel.handle = handle;
        channel.fade.volume = volume;
        channel.loop = loop;
    }
    if (category == kSoundEffect || category == kSoundMusic || category == kSoundVoice) {
        setInstanceVolume(handle, volume);
    }
    return handle;
}

// Shares the limit and count with play but takes no track channel, so music or ambient started
// here leaves the channel's sound alone.
SoundHandle SoundManager::play3D(Sound_Buffer* buffer, int category, float volume, bool loop, float priorityWeight,
                                 float minimumDistance, float) {
    if (buffer == nullptr || limitReached(buffer, category)) return 0;
    const SoundHandle handle =
        SoundSystem::play3D(buffer, minimumDistance, kMaximumDistance, loop, category, priorityWeight);
    countStart(buffer, category, handle);
    if (category == kSoundEffect || category == kSoundVoice) {
        // Effects and voice get a hundredfold volume in 3D, so 0.5 becomes 50; music keeps the
        // plain value.
        setInstanceVolume(handle, volume * 100.0f);
    } else if (category == kSoundMusic) {
        setInstanceVolume(handle, volume);
    }
    return handle;
}

void SoundManager::stopCategories(int mask) {
    for (int category : kCategories) {
        if (mask & category) stopGroup(category);
    }
    // Otherwise the stopped effects would hold their cells until the next tick, and starts before
    // it could be refused.
    if (mask & kSoundEffect) resetInstanceLimits();
    for (int i = 0; i < kTrackChannels; ++i) {
        if (!(mask & (i == 0 ? kSoundMusic : kSoundAmbient))) continue;
        // The track pointer stays, so the channel still keeps its buffer loaded. Ambient covers
        // channels 1 to 3.
        tracks_[i].handle = tracks_[i].next = 0;
        tracks_[i].fade.end();
    }
}

void SoundManager::pauseCategories(int mask, bool paused) {
    for (int category : kCategories) {
        if (!(mask & category)) continue;
        // Holds never fall below 0. Two pauses and one resume leave one hold and the group paused;
        // the second resume lifts it.
        int& holds = pauseHolds_[category];
        if (paused)
            ++holds;
        else if (holds > 0)
            --holds;
        setGroupPaused(category, holds > 0);
    }
}

void SoundManager::setCategoriesPitch(int mask, float pitch) {
    for (int category : kCategories) {
        if (mask & category) setGroupPitch(category, pitch);
    }
}

// The fields keep double the given value and categoryVolume halves it again. Setting effects to
// 0.4 stores 0.8, gives effects and GUI 0.4 and ambient 0.8, and reads back as 0.4. Group 0
// follows voice.
void SoundManager::setCategoryVolume(float volume, int category) {
    const float v = std::max(volume, 0.0f);
    switch (category) {
        case kSoundEffect:
            effectsVolume_ = 2.0f * v;
            setGroupVolume(kSoundEffect, v);
            setGroupVolume(kSoundGui, v);
            setGroupVolume(kSoundAmbient, 2.0f * v);
            break;
        case kSoundMusic:
            musicVolume_ = 2.0f * v;
            setGroupVolume(kSoundMusic, 2.0f * v);
            break;
        case kSoundVoice:
            voiceVolume_ = 2.0f * v;
            setGroupVolume(kSoundVoice, v);
            setGroupVolume(0, v);
            break;
        default:
            break;
    }
}

float SoundManager::categoryVolume(int category) const {
    switch (category) {
        case kSoundEffect: return effectsVolume_ / 2.0f;
        case kSoundMusic: return musicVolume_ / 2.0f;
        case kSoundVoice: return voiceVolume_ / 2.0f;
        default: return 0.0f;
    }
}

// Clears count and cells together, as they must agree. A sound still playing is no longer counted
// afterwards.
void SoundManager::resetInstanceLimits() {
    for (const std::unique_ptr<SoundLimit>& limit : limits_) {
        limit->playing = 0;
        std::fill(limit->handles.begin(), limit->handles.end(), 0);
    }
}

void SoundManager::updateListener(const Matrix34& camera) {
    // Without a tick since the last change the listener stays as it was, which also avoids
    // dividing by zero. After three ticks (30 ms) a camera move of 0.6 units gives 20 units per
    // second.
    if (listenerMilliseconds_ > 0) {
        const Vec3 velocity =
            (camera.translation() - lastListener_.translation()) / (static_cast<float>(listenerMilliseconds_) * 0.001f);
        listenerMilliseconds_ = 0;
        lastListener_ = camera;
        setListener(camera, velocity);
    }
    update();
}

void SoundManager::tick() {
    listenerMilliseconds_ += kTickMilliseconds;
    for (TrackChannel& channel : tracks_) tickFade(channel);
    for (const std::unique_ptr<SoundLimit>& limit : limits_) {
        for (SoundHandle& cell : limit->handles) {
            if (cell == 0) continue;
            // A cell of -1 is freed like a handle that no longer resolves, and the count drops
            // with it.
            if (cell == -1 || SoundSystem::instance(cell) == nullptr) {
                cell = 0;
                --limit->playing;
            }
        }
    }
}

// Zeroes the outputs first, so a null compressor still leaves defined values. A level of -10 dB, a
// gain of -3 dB and a make-up of 4 dB give an output of -9 dB.
void SoundManager::meter(const AudioCompressor* compressor, float makeUp, float* level, float* gain,
                         float* output) const {
    *level = *gain = *output = 0.0f;
    if (compressor == nullptr) return;
    const_cast<AudioCompressor*>(compressor)->meters(level, gain);
    *output = *level + *gain + makeUp;
}

void SoundManager::effectsCompressorMeter(float* level, float* gain, float* output) const {
    meter(effectsCompressor(), effectsMakeUp_, level, gain, output);
}

void SoundManager::masterCompressorMeter(float* level, float* gain, float* output) const {
    meter(masterCompressor(), masterMakeUp_, level, gain, output);
}
