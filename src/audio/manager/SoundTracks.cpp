// The music and ambient track channels of the sound manager, their cross-fades and their
// checkpoint copy.
#include <algorithm>
#include <cassert>

#include "audio/manager/SoundManager.h"

using namespace Tolm;

// Starts buffer silent as the channel's incoming sound and arms a cross-fade that tickFade carries
// out. Play comes before any change to the channel, so when it yields no sound the current track
// and a running fade stay as they were. A null buffer only clears the track; handles and fade are
// not touched.
void SoundManager::fadeToTrack(Sound_Buffer* buffer, int fadeMilliseconds, float volume, bool loop, int channel) {
    if (channel < 0 || channel >= kTrackChannels) return;
    TrackChannel& c = tracks_[channel];
    if (buffer == nullptr) {
        c.track = nullptr;
        dropRetainedTracks();
        return;
    }
    const SoundHandle handle = SoundSystem::play(buffer, loop, channel == 0 ? kSoundMusic : kSoundAmbient, 1.0f);
    SoundInstance* s = SoundSystem::instance(handle);
    if (s == nullptr) return;
    s->volume = 0.0f;
    c.track = buffer;
    c.loop = loop;
    // An earlier fade may still be running: its incoming sound is stopped before the channel loses
    // the handle to it.
    stopIfPlaying(c.next);
    c.next = handle;
    c.fade.nextVolume = volume;
    c.fade.elapsed = 0;
    // A negative duration would leave the channel mid-fade for ever.
    c.fade.duration = std::max(fadeMilliseconds, 0);
    dropRetainedTracks();
}

// The duration is the state: below 0 no fade runs, 0 switches at once, above 0 both volumes move
// linearly. With volume 0.8, nextVolume 0.5 and 250 of 1000 ms elapsed, t is 0.25: the old sound
// gets 0.6, the new one 0.125.
void SoundManager::tickFade(TrackChannel& c) {
    Fade& fade = c.fade;
    if (fade.duration < 0) return;
    if (fade.duration > 0) {
        fade.elapsed += kTickMilliseconds;
        const float t = static_cast<float>(fade.elapsed) / static_cast<float>(fade.duration);
        setInstanceVolume(c.handle, fade.volume - fade.volume * t);
        setInstanceVolume(c.next, fade.nextVolume * t);
        if (fade.elapsed < fade.duration) return;
    }
    // The last tick can carry t past 1; the stop and the exact target volume override what was
    // just written.
    stopIfPlaying(c.handle);
    setInstanceVolume(c.next, fade.nextVolume);
    c.handle = c.next;
    fade.volume = fade.nextVolume;
    fade.elapsed = 0;
    fade.duration = -1;
    c.next = 0;
}

void SoundManager::clearTracks() {
    for (TrackChannel& c : tracks_) {
        c.track = nullptr;
        c.handle = c.next = 0;
        c.fade.end();
    }
    dropRetainedTracks();
}

// In mid-fade the incoming sound and its target volume are saved, so a restore yields the finished
// fade.
void SoundManager::saveChannel(TrackChannel& c, int copy) {
    SavedTrack& saved = c.saved[copy];
    // Compared before saved.track is overwritten, or the test below would always find the same
    // track.
    const bool sameTrack = saved.track == c.track;
    saved.track = c.track;
    saved.loop = c.loop;
    const bool pending = c.next != 0;
    saved.volume = pending ? c.fade.nextVolume : c.fade.volume;
    if (SoundInstance* s = SoundSystem::instance(pending ? c.next : c.handle)) {
        saved.position = s->position();
    } else if (!sameTrack) {
        // Nothing of the channel plays: a position kept for another track means nothing here.
        saved.position = 0.0f;
    }
}

void SoundManager::saveTrackState(int copy) {
    assert(copy >= 0 && copy < kTrackCopies && "SoundManager: track copy out of range");
    update();
    for (TrackChannel& c : tracks_) saveChannel(c, copy);
    dropRetainedTracks();
}

void SoundManager::forgetTrackStates() {
    for (TrackChannel& c : tracks_) {
        for (SavedTrack& saved : c.saved) saved = SavedTrack{};
    }
    dropRetainedTracks();
}

void SoundManager::restoreChannel(TrackChannel& c, int copy, int group, bool applyVolume) {
    const SavedTrack& saved = c.saved[copy];
    const SoundHandle incoming = c.next;
    c.next = 0;
    c.fade.end();
    // The channel names what it restores: the next checkpoint saves this track, not the one
    // the restore replaced.
    c.track = saved.track;
    SoundHandle handle = 0;
    if (saved.track != nullptr) {
        handle = SoundSystem::play(saved.track, saved.loop, group, 1.0f);
        if (SoundInstance* s = SoundSystem::instance(handle)) {
            // The saved track replaces both sides of a cross-fade.
            stopIfPlaying(c.handle);
            stopIfPlaying(incoming);
            c.fade.volume = saved.volume;
            c.loop = saved.loop;
            if (applyVolume) s->volume = saved.volume;
        }
    }
    c.handle = handle;
    // The mixer carries out the seek in a later update; until then position() already answers with
    // it, so a save made in between keeps the position.
    if (SoundInstance* s = SoundSystem::instance(handle)) {
        s->flags |= SoundInstance::kSeekPending;
        s->startPosition = saved.position;
    }
}

// Only channel 0 writes the saved volume to its new sound; the others start at the mixer's 1.0 and
// keep the saved value in fade.volume.
void SoundManager::restoreTrackState(int copy) {
    assert(copy >= 0 && copy < kTrackCopies && "SoundManager: track copy out of range");
    update();
    restoreChannel(tracks_[0], copy, kSoundMusic, true);
    for (int i = 1; i < kTrackChannels; ++i) restoreChannel(tracks_[i], copy, kSoundAmbient, false);
}
