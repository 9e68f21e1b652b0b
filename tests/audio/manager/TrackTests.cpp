// The music and ambient track channels: cross-fades on the 10 ms tick and the checkpoint copy.
#include <gtest/gtest.h>

#include <string>

#include "audio/Sound_Buffer.h"
#include "audio/manager/SoundManager.h"
#include "audio/mixer/AudioTestFiles.h"

using namespace Tolm;
using namespace TolmTest;

namespace {

// Starts the audio and writes the sound files once for all tests here, which read them and do not
// change them. Mixing is frozen, so fades move by the ticks a test makes and sounds do not run out
// in the meantime.
class TrackEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(startAudio());
        freezeMixing();
        enterScratchFolder("tracks");
        for (const char* name : {"a.wav", "b.wav", "c.wav", "wind.wav", "rain.wav"})
            writeFile(std::string("data/sounds/") + name, sineWav(440.0f, 0.5f, 2.0f));
    }
};
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new TrackEnvironment);

// Each test gets a new manager, built with the fixture before SetUp, so channels and checkpoint
// copies start empty. The buffers belong to that manager; the tests hold plain pointers to them.
class TrackTest : public ::testing::Test {
protected:
    void SetUp() override {
        a = m.getSound({"a.wav", kSoundMusic, 0, false});
        b = m.getSound({"b.wav", kSoundMusic, 0, false});
        c = m.getSound({"c.wav", kSoundMusic, 0, false});
        wind = m.getSound({"wind.wav", kSoundAmbient, 0, false});
        ASSERT_TRUE(a && b && c && wind);
    }
    // Moves the manager on by n steps of 10 ms; 100 ticks make one second of fade.
    void ticks(int n) {
        for (int i = 0; i < n; ++i) m.tick();
    }
    // Needs a handle whose instance is alive: instance gives null for a stopped sound, and that is
    // not checked here.
    float volumeOf(SoundHandle h) { return m.instance(h)->volume; }
    SoundManager m;
    Sound_Buffer *a = nullptr, *b = nullptr, *c = nullptr, *wind = nullptr;
};

}  // namespace

TEST_F(TrackTest, AZeroFadeSwitchesOnTheNextTick) {
    // The new sound starts at once, silent, as the channel's next track. Even a fade of 0 ms is
    // completed by the tick, which moves the handle over and sets the full volume, so trackHandle
    // still reads 0 before it.
    m.fadeToTrack(a, 0, 0.8f, true, 0);
    const SoundHandle next = m.nextTrackHandle(0);
    ASSERT_NE(m.instance(next), nullptr);
    EXPECT_EQ(volumeOf(next), 0.0f);
    EXPECT_EQ(m.trackHandle(0), 0);
    m.tick();
    EXPECT_EQ(m.trackHandle(0), next);
    EXPECT_EQ(m.nextTrackHandle(0), 0);
    EXPECT_EQ(volumeOf(next), 0.8f);
    EXPECT_EQ(m.trackVolume(0), 0.8f);
    EXPECT_EQ(m.instance(next)->group, kSoundMusic);
}

TEST_F(TrackTest, AOneSecondCrossFadeTakesOneHundredTicks) {
    // Puts a on the channel at full volume without a fade, so the fade measured below has an
    // outgoing sound to turn down.
    m.fadeToTrack(a, 0, 1.0f, true, 0);
    m.tick();
    const SoundHandle old = m.trackHandle(0);
    m.fadeToTrack(b, 1000, 0.5f, true, 0);
    const SoundHandle next = m.nextTrackHandle(0);
    // Half of the 1000 ms has passed: the old track is at 1.0 * 0.5 and the new one at half of its
    // target, 0.5 * 0.5 = 0.25.
    ticks(50);
    EXPECT_FLOAT_EQ(volumeOf(old), 0.5f);
    EXPECT_FLOAT_EQ(volumeOf(next), 0.25f);
    ticks(49);
    // At 990 ms the old track still has 1 - 0.99 = 0.01 of its volume, and the channel has not
    // changed hands.
    EXPECT_NEAR(volumeOf(old), 0.01f, 1e-6f);
    EXPECT_EQ(m.trackHandle(0), old) << "still fading after 99 ticks";
    // The hundredth tick reaches the full time. The old sound is stopped, the next one becomes the
    // current track, and its volume is set to exactly the target.
    m.tick();
    EXPECT_EQ(m.instance(old), nullptr) << "the old track is stopped at 1000 ms";
    EXPECT_EQ(m.trackHandle(0), next);
    EXPECT_EQ(volumeOf(next), 0.5f);
    EXPECT_EQ(m.track(0), b);
}

TEST_F(TrackTest, ANegativeFadeCountsAsZero) {
    // A negative time has to end on the first tick like a fade of 0; taken as it is, it would put
    // a negative length into the volume ratio.
    m.fadeToTrack(wind, -250, 0.6f, true, 2);
    const SoundHandle next = m.nextTrackHandle(2);
    m.tick();
    EXPECT_EQ(m.trackHandle(2), next);
    EXPECT_EQ(m.nextTrackHandle(2), 0);
    EXPECT_EQ(volumeOf(next), 0.6f);
}

TEST_F(TrackTest, ASecondFadeReplacesThePendingSoundAndRestartsTheTimer) {
    m.fadeToTrack(a, 0, 1.0f, true, 0);
    m.tick();
    const SoundHandle current = m.trackHandle(0);
    m.fadeToTrack(b, 1000, 1.0f, true, 0);
    const SoundHandle first = m.nextTrackHandle(0);
    // Leaves the first fade 300 ms in, which is already longer than the 200 ms of the fade that
    // replaces it.
    ticks(30);
    // The pending b is stopped and the time starts again from 0, so a stays through 19 ticks, 190
    // ms, and goes on the twentieth. With the old 300 ms kept, the switch would come on the first
    // tick.
    m.fadeToTrack(c, 200, 1.0f, true, 0);
    EXPECT_EQ(m.instance(first), nullptr);
    ticks(19);
    EXPECT_EQ(m.trackHandle(0), current);
    m.tick();
    EXPECT_EQ(m.instance(current), nullptr);
    EXPECT_EQ(m.track(0), c);
}

TEST_F(TrackTest, AFadeWhoseSoundDidNotStartLeavesTheChannel) {
    m.fadeToTrack(a, 0, 1.0f, true, 0);
    m.tick();
    const SoundHandle current = m.trackHandle(0);
    // A buffer with nothing loaded into it cannot start, so the fade has no incoming sound.
    Sound_Buffer notLoaded;
    m.fadeToTrack(&notLoaded, 100, 1.0f, true, 0);
    EXPECT_EQ(m.nextTrackHandle(0), 0);
    EXPECT_EQ(m.track(0), a);
    // 200 ms is twice the length of the fade that failed; a fade begun in spite of the failure
    // would have stopped the current track by now.
    ticks(20);
    EXPECT_EQ(m.trackHandle(0), current);
    // A null buffer is different from one that fails to start: the channel drops its track at
    // once, without a tick.
    m.fadeToTrack(nullptr, 0, 1.0f, true, 0);
    EXPECT_EQ(m.track(0), nullptr);
    EXPECT_NE(m.instance(current), nullptr) << "forgetting the track leaves the sound playing";
}

TEST_F(TrackTest, ACheckpointRestartsTheSavedTracksAtTheirPositions) {
    m.fadeToTrack(a, 0, 0.7f, true, 0);
    // The second sound goes to channel 1, so one save has to cover two channels; channel 2 stays
    // empty and must still be empty after the restore.
    m.fadeToTrack(wind, 0, 0.4f, true, 1);
    m.tick();
    SoundInstance* music = m.instance(m.trackHandle(0));
    // With mixing frozen the sound does not play on by itself, so the test sets a position by
    // hand. The pending seek marks it as the place to start from, and the save must take it as the
    // current position.
    music->startPosition = 0.5f;
    music->flags |= SoundInstance::kSeekPending;
    m.saveTrackState();

    // The replacement differs from the saved track in buffer, volume and looping, so none of the
    // values checked below can be left over from it.
    m.fadeToTrack(b, 0, 1.0f, false, 0);
    m.tick();
    const SoundHandle later = m.trackHandle(0);
    m.restoreTrackState();
    EXPECT_EQ(m.instance(later), nullptr);
    SoundInstance* restored = m.instance(m.trackHandle(0));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->buffer, a);
    EXPECT_EQ(restored->volume, 0.7f);
    EXPECT_EQ(restored->flags & SoundInstance::kLooped, SoundInstance::kLooped);
    // The restored instance is a new one that has yet to jump to 0.5, which is why the seek must
    // be pending on it.
    EXPECT_EQ(restored->flags & SoundInstance::kSeekPending, SoundInstance::kSeekPending);
    EXPECT_NEAR(restored->startPosition, 0.5f, 1e-4f);
    EXPECT_EQ(m.trackVolume(0), 0.7f);
    SoundInstance* ambient = m.instance(m.trackHandle(1));
    ASSERT_NE(ambient, nullptr);
    EXPECT_EQ(ambient->buffer, wind);
    // The ambient channel comes back with instance volume 1 and keeps the saved 0.4 as its track
    // volume; on the music channel both are 0.7.
    EXPECT_EQ(ambient->volume, 1.0f);
    EXPECT_EQ(m.trackVolume(1), 0.4f);
    EXPECT_EQ(m.trackHandle(2), 0);
}

TEST_F(TrackTest, SavingDuringAFadeKeepsTheIncomingTrack) {
    m.fadeToTrack(a, 0, 1.0f, true, 0);
    m.tick();
    m.fadeToTrack(b, 1000, 0.6f, true, 0);
    // 100 ms into the fade b is heard at 0.06, a tenth of its target.
    ticks(10);
    m.saveTrackState();
    m.restoreTrackState();
    SoundInstance* restored = m.instance(m.trackHandle(0));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->buffer, b);
    // The save takes the target volume and not the momentary 0.06, and the restore plays b at
    // once, with no fade left to finish.
    EXPECT_EQ(restored->volume, 0.6f);
    EXPECT_EQ(m.nextTrackHandle(0), 0);
}

TEST_F(TrackTest, RestoringWithoutASavedTrackForgetsTheSoundWithoutStoppingIt) {
    // Saved before anything plays, so this checkpoint holds no track for the channel.
    m.saveTrackState();
    m.fadeToTrack(a, 0, 1.0f, true, 0);
    m.tick();
    const SoundHandle playing = m.trackHandle(0);
    m.restoreTrackState();
    // The channel lets go of the handle without stopping the sound; whoever wants it silent must
    // stop it through its own handle or category.
    EXPECT_EQ(m.trackHandle(0), 0);
    EXPECT_NE(m.instance(playing), nullptr);
}

TEST_F(TrackTest, TheCheckpointKeepsItsTracksThroughACategoryRelease) {
    m.fadeToTrack(a, 0, 1.0f, true, 0);
    m.tick();
    // The save takes a hold of its own on the buffer. It has to outlast the release below, which
    // empties the manager's list of music entries.
    m.saveTrackState();
    m.stopCategories(kSoundAllCategories);
    m.releaseCategories(kSoundMusic);
    EXPECT_TRUE(m.entries(kSoundMusic).empty());
    // Clears the channels, so the restore has nothing but the checkpoint to work from.
    m.clearTracks();
    m.restoreTrackState();
    SoundInstance* restored = m.instance(m.trackHandle(0));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->buffer, a);
    EXPECT_GT(restored->buffer->frames(), 0) << "the data is still there";
    // The update shows that the restored instance is fit to play, since it gets a voice.
    m.update();
    EXPECT_NE(restored->voice, nullptr);
    // A new checkpoint without the track lets it go (the sanitizer build checks the rest).
    m.stopCategories(kSoundAllCategories);
    m.clearTracks();
    m.saveTrackState();
}

// Each checkpoint copy (one per hot-seat turn) keeps the tracks of its own save, through a
// release of their category too, and a save into one copy leaves the others as they were.
TEST_F(TrackTest, EachCheckpointCopyKeepsTheTracksOfItsOwnSave) {
    // Copy 0 gets a alone, copy 2 gets b with the ambient wind, and copy 1 is saved last, with no
    // tracks at all.
    m.fadeToTrack(a, 0, 0.7f, true, 0);
    m.tick();
    m.saveTrackState(0);
    m.fadeToTrack(b, 0, 0.3f, true, 0);
    m.fadeToTrack(wind, 0, 0.4f, true, 1);
    m.tick();
    m.saveTrackState(2);
    m.stopCategories(kSoundAllCategories);
    m.releaseCategories(kSoundMusic | kSoundAmbient);
    m.clearTracks();
    // Saving the empty channels into copy 1 must not let go of the buffers that copies 0 and 2
    // hold.
    m.saveTrackState(1);
    // Copy 2 is restored twice with copy 0 in between, so a restore that used up or altered a copy
    // would show in the third row. Copy 0 has no ambient track, and restoring it must clear
    // channel 1.
    const struct {
        int copy;
        Sound_Buffer* music;
        float volume;
        Sound_Buffer* ambient;
    } rows[] = {{2, b, 0.3f, wind}, {0, a, 0.7f, nullptr}, {2, b, 0.3f, wind}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.copy);
        m.restoreTrackState(row.copy);
        SoundInstance* music = m.instance(m.trackHandle(0));
        ASSERT_NE(music, nullptr);
        EXPECT_EQ(music->buffer, row.music);
        EXPECT_GT(music->buffer->frames(), 0) << "the data is still there";
        EXPECT_EQ(music->volume, row.volume);
        EXPECT_EQ(m.track(1), row.ambient);
    }
    m.stopCategories(kSoundAllCategories);
    m.clearTracks();
    // Saving the cleared channels over the two filled copies makes them let go of a, b and wind.
    for (int copy : {0, 2}) m.saveTrackState(copy);
}

// A channel that lets go of its sounds in the middle of a cross-fade lets go of the fade too:
// a fade left running would turn down and then stop whatever the channel plays next.
TEST_F(TrackTest, AChannelThatLetsGoOfItsSoundsMidFadeEndsTheFade) {
    // The lambdas capture nothing, so they convert to plain function pointers and get the manager
    // as an argument.
    const struct {
        const char* how;
        void (*letGo)(SoundManager&);
    } cases[] = {
        {"stopping the music", [](SoundManager& s) { s.stopCategories(kSoundMusic); }},
        {"stopping everything", [](SoundManager& s) { s.stopCategories(kSoundAllCategories); }},
        {"clearing the tracks", [](SoundManager& s) { s.clearTracks(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // The direct sound of the previous case is looped and still playing, so it is stopped
        // before the next case starts.
        m.stopCategories(kSoundAllCategories);
        m.fadeToTrack(a, 0, 1.0f, true, 0);
        m.tick();
        m.fadeToTrack(b, 1000, 0.6f, true, 0);
        ticks(10);
        c.letGo(m);
        // The loop variable c hides the fixture's buffer of the same name, hence this->c.
        const SoundHandle direct = m.play(this->c, kSoundMusic, 0.8f, true, 1.0f);
        ASSERT_NE(direct, 0);
        // The fade had 900 ms left when it was cut off. 100 ticks go past that, so a fade still
        // running would have reached its end and stopped the direct sound.
        ticks(100);
        ASSERT_NE(m.instance(direct), nullptr) << "the music played after it still plays";
        EXPECT_EQ(volumeOf(direct), 0.8f);
        EXPECT_EQ(m.trackHandle(0), direct);
    }
}

// A music or ambient sound played directly takes its channel at once, also in the middle of a
// cross-fade: both sounds of the fade stop, and the fade does not go on to turn the new sound
// down and stop it.
TEST_F(TrackTest, ADirectPlayMidFadeEndsTheFadeAndKeepsPlaying) {
    // The kept volume differs by category: music takes the requested 0.8 as its instance volume,
    // while an ambient instance stays at 1. The channel's track volume is 0.8 for both.
    const struct {
        int category;
        int channel;
        float heard;  // the instance volume the direct play keeps
    } cases[] = {{kSoundMusic, 0, 0.8f}, {kSoundAmbient, 1, 1.0f}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.channel);
        m.stopCategories(kSoundAllCategories);
        m.fadeToTrack(k.channel == 0 ? a : wind, 0, 1.0f, true, k.channel);
        m.tick();
        const SoundHandle outgoing = m.trackHandle(k.channel);
        m.fadeToTrack(b, 1000, 0.6f, true, k.channel);
        // Both handles are taken before the direct play, since afterwards the channel no longer
        // gives them.
        const SoundHandle incoming = m.nextTrackHandle(k.channel);
        ticks(10);
        const SoundHandle direct = m.play(c, k.category, 0.8f, true, 1.0f);
        ASSERT_NE(m.instance(direct), nullptr);
        EXPECT_EQ(m.instance(outgoing), nullptr);
        EXPECT_EQ(m.instance(incoming), nullptr) << "the fade's incoming sound is not left playing unheld";
        EXPECT_EQ(m.nextTrackHandle(k.channel), 0);
        ticks(100);
        ASSERT_NE(m.instance(direct), nullptr) << "the direct play still plays once the fade's time is over";
        EXPECT_EQ(volumeOf(direct), k.heard);
        EXPECT_EQ(m.trackHandle(k.channel), direct);
        EXPECT_EQ(m.trackVolume(k.channel), 0.8f);
    }
}

// Restoring the checkpoint in the middle of a cross-fade plays the saved track alone: the
// incoming sound stops with the outgoing one, and the fade does not go on over the restored
// track.
TEST_F(TrackTest, ARestoreMidFadeStopsTheIncomingSoundAndKeepsTheRestoredTrack) {
    // Channel 0 stands for music and 2 for the ambient channels. In the second round channel 0
    // still holds its track, so that save and restore cover both.
    for (const int channel : {0, 2}) {
        SCOPED_TRACE(channel);
        Sound_Buffer* first = channel == 0 ? a : wind;
        m.fadeToTrack(first, 0, 0.9f, true, channel);
        m.tick();
        // Saved before the cross-fade begins, so the checkpoint holds the outgoing track and knows
        // nothing of b.
        m.saveTrackState();
        m.fadeToTrack(b, 1000, 0.6f, true, channel);
        const SoundHandle incoming = m.nextTrackHandle(channel);
        ticks(10);
        m.restoreTrackState();
        const SoundHandle restored = m.trackHandle(channel);
        ASSERT_NE(m.instance(restored), nullptr);
        // Read back and not written as 0.9, because a restored ambient instance need not have the
        // track volume; what counts is that the ticks below leave it unchanged.
        const float restoredVolume = volumeOf(restored);
        EXPECT_EQ(m.instance(incoming), nullptr);
        EXPECT_EQ(m.nextTrackHandle(channel), 0);
        ticks(100);
        ASSERT_NE(m.instance(restored), nullptr) << "the restored track still plays";
        EXPECT_EQ(volumeOf(restored), restoredVolume);
        EXPECT_EQ(m.instance(restored)->buffer, first);
        EXPECT_EQ(m.trackHandle(channel), restored);
        EXPECT_EQ(m.trackVolume(channel), 0.9f);
    }
}

// A restored channel names the track it restored, so the next checkpoint saves that track and
// not the one the restore replaced; a channel restored to no track names none.
TEST_F(TrackTest, ARestoredChannelNamesTheRestoredTrackForTheNextCheckpoint) {
    m.fadeToTrack(a, 0, 0.7f, true, 0);
    m.tick();
    m.saveTrackState();
    m.fadeToTrack(b, 0, 1.0f, true, 0);
    m.tick();
    m.restoreTrackState();
    // The handle alone would not show the fault this guards against: the channel could play a and
    // still name b.
    EXPECT_EQ(m.track(0), a);

    // Saves straight after a restore. If the channel still named b, this checkpoint would hold b,
    // and the restore after c would bring back the wrong track.
    m.saveTrackState();
    m.fadeToTrack(c, 0, 1.0f, true, 0);
    m.tick();
    m.restoreTrackState();
    SoundInstance* restored = m.instance(m.trackHandle(0));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->buffer, a);
    EXPECT_EQ(m.track(0), a);

    // Channel 3 was empty at the last save. The restore must drop its name along with its handle,
    // or the next save would record wind and the restore after it would start it again.
    m.fadeToTrack(wind, 0, 1.0f, true, 3);
    m.tick();
    m.restoreTrackState();
    EXPECT_EQ(m.track(3), nullptr) << "the checkpoint had no track on this channel";
    m.saveTrackState();
    m.restoreTrackState();
    EXPECT_EQ(m.trackHandle(3), 0);
}

// A channel saved while none of its sounds plays has no position to keep: its track restarts
// from the beginning, not at the position an earlier checkpoint kept for another track.
TEST_F(TrackTest, ATrackSavedWhileSilentDoesNotTakeAnotherTracksPosition) {
    m.fadeToTrack(a, 0, 1.0f, true, 0);
    m.tick();
    SoundInstance* music = m.instance(m.trackHandle(0));
    // Gives the first checkpoint a position other than 0, which the second save then has to
    // replace.
    music->startPosition = 0.5f;
    music->flags |= SoundInstance::kSeekPending;
    m.saveTrackState();
    m.fadeToTrack(b, 0, 1.0f, true, 0);
    m.tick();
    // Stopping the category ends the instance, but the channel goes on naming b. The save
    // therefore has a track to record and no playing sound to ask for its position.
    m.stopCategories(kSoundMusic);
    ASSERT_EQ(m.track(0), b);
    m.saveTrackState();
    m.restoreTrackState();
    SoundInstance* restored = m.instance(m.trackHandle(0));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->buffer, b);
    // A save that skipped the position for want of an instance would leave the 0.5 of a in the
    // copy, and b would start half a second in.
    EXPECT_EQ(restored->startPosition, 0.0f);
}
