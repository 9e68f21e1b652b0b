// The sound manager on the dummy driver with mixing frozen: configuration files, sounds by
// name and reference, limits, category volumes, track channels and the checkpoint copy.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>

#include "audio/AudioCompressor.h"
#include "audio/Sound_Buffer.h"
#include "audio/XAVoice.h"
#include "audio/manager/LanguageFlag.h"
#include "audio/manager/SoundManager.h"
#include "audio/mixer/AudioTestFiles.h"

using namespace Tolm;
using namespace TolmTest;

namespace {

// Starts the audio once for the whole test program, before the first test. Mixing is frozen after
// the start, so that playback does not move on by itself between a test's calls.
class ManagerEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(startAudio());
        freezeMixing();
    }
};
// Registered while statics are initialised, which is before the tests run. Google Test owns the
// object and deletes it, so nothing here may.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ManagerEnvironment);

// Line i holds the number i, so a value read back tells which line of the file it came from.
std::string numberedLines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += std::to_string(i) + "\n";
    return text;
}

// Gives a test its own folder with a standard set of sounds. The manager is not a member here:
// tests write their configuration files first and construct it afterwards, since the constructor
// reads them.
class ManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is named after the running test, which keeps one test's limits.txt or
        // scompressor.txt apart from another's.
        enterScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        for (const char* name : {"shot.wav", "boom.wav", "music_a.wav", "music_b.wav", "wind.wav", "ve_hello.wav",
                                 "jp/ve_hello.wav", "click.wav"})
            writeFile(std::string("data/sounds/") + name, sineWav(440.0f, 0.5f, 1.0f));
        // The language flag lives outside the manager and would otherwise carry over from a test
        // that turned it on.
        setJapaneseLanguage(false);
    }
    // Requests the sound with load flags 0, so not streamed; the caller gets a reference that
    // releaseSound gives back.
    Sound_Buffer* get(SoundManager& m, const std::string& name, int category, bool preloaded = false) {
        return m.getSound({name, category, 0, preloaded});
    }
};

}  // namespace

TEST_F(ManagerTest, CompressorFileNeedsFiveLinesForEffectsAndSeventeenForMaster) {
    struct Case {
        int lines;
        float effectsMakeUp;
        float masterMakeUp;
    } cases[] = {{0, 0.0f, 0.0f}, {4, 0.0f, 0.0f}, {5, 3.0f, 0.0f}, {16, 3.0f, 0.0f}, {17, 3.0f, 15.0f}};
    for (const Case& c : cases) {
        writeText("data/scompressor.txt", numberedLines(c.lines));
        SoundManager m;
        EXPECT_EQ(m.effectsMakeUp(), c.effectsMakeUp) << c.lines << " lines";
        EXPECT_EQ(m.masterMakeUp(), c.masterMakeUp) << c.lines << " lines";
        float level, gain, output;
        m.effectsCompressorMeter(&level, &gain, &output);
        // The meter's output includes the make-up on top of level and gain, also when the make-up
        // is 0.
        EXPECT_FLOAT_EQ(output, level + gain + c.effectsMakeUp);
    }
    // The third line, a tab and then "2 .5", must read as 2.5 and not stop at 2.
    writeText("data/scompressor.txt", " - 1 2 \n0.5\n\t2 .5\n10\n100\n");
    SoundManager spaced;
    EXPECT_EQ(spaced.effectsMakeUp(), 2.5f) << "white space inside a number is dropped";
}

TEST_F(ManagerTest, ConstructionSetsVolumesAndRoutes) {
    SoundManager m;
    EXPECT_EQ(m.voiceCount(), 124);
    EXPECT_EQ(m.slotCount(), 248);
    // Group 2 starts at 1.0 while category 2 reads 0.5 below, because the music group runs at
    // twice its category's volume.
    const struct {
        int group;
        float volume;
        bool route;
    } groups[] = {{0, 0.5f, true}, {1, 0.5f, true}, {2, 1.0f, false}, {4, 0.5f, false}, {8, 1.0f, true}, {16, 0.5f, false}};
    for (const auto& g : groups) {
        EXPECT_EQ(m.group(g.group).volume, g.volume) << "group " << g.group;
        EXPECT_EQ(m.group(g.group).route, g.route) << "group " << g.group;
    }
    for (int category : {1, 2, 4}) EXPECT_EQ(m.categoryVolume(category), 0.5f);
}

TEST_F(ManagerTest, CategoryVolumesSetTheirGroups) {
    SoundManager m;
    // The effect volume drives three groups: 1 and 16 take it as it is, 8 takes it doubled, so 0.3
    // becomes 0.6.
    m.setCategoryVolume(0.3f, kSoundEffect);
    EXPECT_FLOAT_EQ(m.group(1).volume, 0.3f);
    EXPECT_FLOAT_EQ(m.group(16).volume, 0.3f);
    EXPECT_FLOAT_EQ(m.group(8).volume, 0.6f);
    EXPECT_FLOAT_EQ(m.categoryVolume(kSoundEffect), 0.3f);
    // Music is doubled too, and the result is not capped at 1: 0.8 gives 1.6, while the category
    // still reads back as 0.8.
    m.setCategoryVolume(0.8f, kSoundMusic);
    EXPECT_FLOAT_EQ(m.group(2).volume, 1.6f);
    EXPECT_FLOAT_EQ(m.categoryVolume(kSoundMusic), 0.8f);
    // A negative volume is raised to 0. Group 0 goes silent together with the voice group.
    m.setCategoryVolume(-1.0f, kSoundVoice);
    EXPECT_EQ(m.group(4).volume, 0.0f);
    EXPECT_EQ(m.group(0).volume, 0.0f);
    EXPECT_EQ(m.categoryVolume(kSoundVoice), 0.0f);
    // Setting the ambient category must leave group 8 at the 0.6 it got from the effects, and
    // reading the category back gives 0.
    m.setCategoryVolume(0.9f, kSoundAmbient);
    EXPECT_FLOAT_EQ(m.group(8).volume, 0.6f) << "ambient has no volume of its own";
    EXPECT_EQ(m.categoryVolume(kSoundAmbient), 0.0f);
}

TEST_F(ManagerTest, SoundsAreSharedByNameWithinACategory) {
    SoundManager m;
    // A repeated request returns the same buffer and adds a reference to its entry. The key
    // includes the category and the preloaded flag, so the GUI and preloaded requests below get
    // buffers of their own and leave this entry's count at 2.
    Sound_Buffer* a = get(m, "shot.wav", kSoundEffect);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(get(m, "shot.wav", kSoundEffect), a);
    ASSERT_EQ(m.entries(kSoundEffect).size(), 1u);
    EXPECT_EQ(m.entries(kSoundEffect)[0].references, 2);
    Sound_Buffer* preloaded = get(m, "shot.wav", kSoundEffect, true);
    EXPECT_NE(preloaded, a) << "a preloaded effect is a sound of its own";
    EXPECT_NE(get(m, "shot.wav", kSoundGui), a);

    // Two requests need two releases: the first leaves the entry in place, the second removes it.
    // The preloaded entry of the same name sits in a separate list and is untouched.
    m.releaseSound(a, kSoundEffect);
    ASSERT_EQ(m.entries(kSoundEffect).size(), 1u);
    m.releaseSound(a, kSoundEffect);
    EXPECT_TRUE(m.entries(kSoundEffect).empty());
    EXPECT_EQ(m.entries(kSoundEffect, true).size(), 1u);

    // Releasing by category does not wait for references: the GUI entry goes although its single
    // request was never released.
    m.releaseCategories(kSoundAllCategories);
    EXPECT_TRUE(m.entries(kSoundGui).empty());
    EXPECT_EQ(m.entries(kSoundEffect, true).size(), 1u) << "preloaded effects stay";
}

TEST_F(ManagerTest, BadRequestsGiveNull) {
    SoundManager m;
    // A failed load must leave no entry behind, or a later request would find a sound without
    // data.
    EXPECT_EQ(get(m, "missing.wav", kSoundEffect), nullptr);
    EXPECT_TRUE(m.entries(kSoundEffect).empty());
    // A request names exactly one category: 3 has two bits set and 0 has none.
    EXPECT_EQ(get(m, "shot.wav", 3), nullptr);
    EXPECT_EQ(get(m, "shot.wav", 0), nullptr);
    // The file really exists, so the null below comes from the name leaving the sound folder and
    // not from a failed open.
    writeFile("data/outside.wav", sineWav(440.0f, 0.5f, 0.1f));
    EXPECT_EQ(get(m, "../outside.wav", kSoundEffect), nullptr) << "names stay inside the sound folder";
    // Playing a null buffer is allowed and gives handle 0, so callers may pass on the result of a
    // failed request.
    EXPECT_EQ(m.play(nullptr, kSoundEffect, 1.0f, false, 1.0f), 0);
}

TEST_F(ManagerTest, VoiceNamesComeFromTheJapaneseFolderWhileThatLanguageIsOn) {
    writeFile("data/sounds/jp/ve_only_jp.wav", sineWav(440.0f, 0.5f, 0.1f));
    // The manager is built before the language is switched, which shows that the flag is read at
    // the request and not at construction.
    SoundManager m;
    setJapaneseLanguage(true);
    EXPECT_NE(get(m, "ve_only_jp.wav", kSoundVoice), nullptr);
    EXPECT_NE(get(m, "ve_hello.wav", kSoundVoice), nullptr);
    EXPECT_NE(get(m, "click.wav", kSoundVoice), nullptr);
    setJapaneseLanguage(false);
    // With the language off the name is looked for in the plain folder, where this file does not
    // exist. The earlier entry, stored as jp/ve_only_jp.wav, must not match, and the failed
    // request adds no fourth entry.
    EXPECT_EQ(get(m, "ve_only_jp.wav", kSoundVoice), nullptr);
    ASSERT_EQ(m.entries(kSoundVoice).size(), 3u);
    // Entries keep the name with its folder, in the order of the requests. click.wav has no copy
    // under jp and stays under its plain name.
    EXPECT_EQ(m.entries(kSoundVoice)[0].name, "jp/ve_only_jp.wav");
    EXPECT_EQ(m.entries(kSoundVoice)[1].name, "jp/ve_hello.wav");
    EXPECT_EQ(m.entries(kSoundVoice)[2].name, "click.wav");
}

TEST_F(ManagerTest, PreloadListLoadsByCategoryAndStreamFlag) {
    // The second word picks the category and the fourth, if it is exactly "stream", makes the
    // sound streamed; "nostream" does not. Two words are enough for a sound to load, as the wind
    // line shows, while the one-word line is skipped. The FX sound goes to the preloaded list and
    // the others to the ordinary ones.
    writeText("data/preLoadedSound.txt",
              "shot.wav FX x\nmusic_a.wav MUSIC x stream\nwind.wav AMBIENT\nclick.wav GUI x\nlonely\n"
              "ve_hello.wav VOICE x nostream\n");
    SoundManager m;
    m.preloadSounds();
    EXPECT_EQ(m.entries(kSoundEffect, true).size(), 1u);
    ASSERT_EQ(m.entries(kSoundMusic).size(), 1u);
    EXPECT_EQ(m.entries(kSoundMusic)[0].loadFlags, SoundRequest::kStreamed);
    EXPECT_TRUE(m.entries(kSoundMusic)[0].buffer->streams());
    EXPECT_EQ(m.entries(kSoundAmbient).size(), 1u);
    EXPECT_EQ(m.entries(kSoundGui).size(), 1u);
    ASSERT_EQ(m.entries(kSoundVoice).size(), 1u);
    EXPECT_FALSE(m.entries(kSoundVoice)[0].buffer->streams());
}

TEST_F(ManagerTest, AnEffectAtItsLimitDoesNotPlayUntilATickFreesItsCells) {
    // Just one rule comes out of this file: the first line is passed over as a heading, and the "x
    // 9" line and the blank ones give no rule either.
    writeText("data/limits.txt", "name limit\nshot.wav 2\nx 9\n\n\t\n");
    SoundManager m;
    ASSERT_EQ(m.limitRules().size(), 1u);
    Sound_Buffer* shot = get(m, "shot.wav", kSoundEffect);
    ASSERT_NE(m.limitFor(shot), nullptr);
    // Flat and positional plays of a buffer count against the same limit, so these two use up both
    // cells.
    const SoundHandle a = m.play(shot, kSoundEffect, 0.5f, false, 1.0f);
    const SoundHandle b = m.play3D(shot, kSoundEffect, 0.5f, false, 1.0f, 2.0f, 0.0f);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    EXPECT_EQ(m.instance(a)->volume, 0.5f);
    EXPECT_EQ(m.instance(b)->volume, 50.0f) << "positional effects are scaled by 100";
    // A refused play returns 0 and leaves the count at 2.
    EXPECT_EQ(m.play(shot, kSoundEffect, 1.0f, false, 1.0f), 0);
    EXPECT_EQ(m.limitFor(shot)->playing, 2);

    // Stopping ends the sound but keeps its cell until the next tick. After that tick one cell is
    // free, so of the two plays that follow the first succeeds and the second is refused.
    m.instance(a)->stop();
    EXPECT_EQ(m.play(shot, kSoundEffect, 1.0f, false, 1.0f), 0) << "cells are freed on the tick";
    m.tick();
    EXPECT_EQ(m.limitFor(shot)->playing, 1);
    EXPECT_NE(m.play(shot, kSoundEffect, 1.0f, false, 1.0f), 0);
    EXPECT_EQ(m.play(shot, kSoundEffect, 1.0f, false, 1.0f), 0);

    // The reset sets the count to 0 although sounds of this buffer were not stopped.
    m.resetInstanceLimits();
    EXPECT_EQ(m.limitFor(shot)->playing, 0);
    // Other categories have no limits.
    EXPECT_NE(m.play(shot, kSoundGui, 1.0f, false, 1.0f), 0);
}

// A counted effect that no voice could take would keep its cells for ever and never play
// again; one of more than eight channels is refused at its request instead, and an effect of
// eight keeps getting voices round after round.
TEST_F(ManagerTest, ACountedEffectOfMoreChannelsThanAVoiceTakesIsRefusedAndAnEightChannelOneKeepsPlaying) {
    writeText("data/limits.txt", "name limit\nwide.wav 2\neight.wav 2\n");
    writeFile("data/sounds/wide.wav", sineWav(440.0f, 0.5f, 0.1f, 9));
    writeFile("data/sounds/eight.wav", sineWav(440.0f, 0.5f, 0.1f, 8));
    SoundManager m;
    // Goes through both ways of loading, whole and streamed, because each has to refuse the nine
    // channels.
    for (const int category : {kSoundEffect, kSoundMusic}) {
        const int32_t flags = category == kSoundMusic ? SoundRequest::kStreamed : 0;
        // The refusal is reported on standard output, so the capture has to surround the request;
        // it ends before the checks so that their own messages are not swallowed.
        testing::internal::CaptureStdout();
        Sound_Buffer* wide = m.getSound({"wide.wav", category, flags, false});
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(wide, nullptr) << "load flags " << flags;
        EXPECT_NE(log.find("wide.wav refused: 9 channels"), std::string::npos) << log;
        EXPECT_EQ(m.play(wide, category, 1.0f, false, 1.0f), 0);
    }

    Sound_Buffer* eight = get(m, "eight.wav", kSoundEffect);
    ASSERT_NE(eight, nullptr);
    // Four rounds against a limit of 2: a cell that was not given back would make the third play
    // fail.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        const SoundHandle h = m.play(eight, kSoundEffect, 1.0f, false, 1.0f);
        ASSERT_NE(h, 0);
        // The voice is checked after an update, which is where a waiting instance can get one.
        // Stop and tick then return the cell for the next round.
        m.update();
        ASSERT_NE(m.instance(h), nullptr);
        EXPECT_NE(m.instance(h)->voice, nullptr);
        m.instance(h)->stop();
        m.tick();
        EXPECT_EQ(m.limitFor(eight)->playing, 0);
    }
}

TEST_F(ManagerTest, ALimitGoesWithItsBuffer) {
    // The blank first line takes the place of the heading, so the rule on the second line is still
    // read.
    writeText("data/limits.txt", "\nshot.wav 1\n");
    SoundManager m;
    Sound_Buffer* shot = get(m, "shot.wav", kSoundEffect);
    // The looped sound holds the one cell and is never stopped, so the count stands at 1 when the
    // buffer is released.
    ASSERT_NE(m.play(shot, kSoundEffect, 1.0f, true, 1.0f), 0);
    m.releaseSound(shot, kSoundEffect);
    EXPECT_EQ(m.limitFor(shot), nullptr);
    // Whatever address the next sound gets, it carries no old count.
    Sound_Buffer* boom = get(m, "boom.wav", kSoundEffect);
    EXPECT_EQ(m.limitFor(boom), nullptr);
    EXPECT_NE(m.play(boom, kSoundEffect, 1.0f, false, 1.0f), 0);
    // Loading the name again applies the rule afresh: the count starts at 0 and the single cell
    // can be taken, in spite of the sound that was playing at the release.
    Sound_Buffer* again = get(m, "shot.wav", kSoundEffect);
    ASSERT_NE(m.limitFor(again), nullptr);
    EXPECT_EQ(m.limitFor(again)->playing, 0);
    EXPECT_NE(m.play(again, kSoundEffect, 1.0f, false, 1.0f), 0);
}

TEST_F(ManagerTest, MalformedLimitLinesStopTheProgram) {
    // The threadsafe style runs the test program again for the child process instead of just
    // forking, because a fork in a program with running threads copies only the calling one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    writeText("data/limits.txt", "header\nshot.wav 0\n");
    // A limit of 0 is a bad value and a third word is a bad count of parameters; each has its own
    // message, and both end the program inside the constructor.
    EXPECT_DEATH({ SoundManager m; }, "ASSERT: /data/limits.txt : Niepoprawna wartosc parametru LIMITS w linii : shot.wav 0");
    writeText("data/limits.txt", "header\nshot.wav 1 2\n");
    // The pattern is a regular expression: the dot in "Z.a" accepts whatever single character the
    // message has there.
    EXPECT_DEATH({ SoundManager m; }, "ASSERT: /data/limits.txt : Z.a liczba parametrow w linii : shot.wav 1 2");
}

TEST_F(ManagerTest, StoppingPausingAndPitchingGoByCategoryMask) {
    SoundManager m;
    // One buffer is played under three categories; the category given to play, not the one it was
    // requested with, decides the group and whether a track channel is taken.
    Sound_Buffer* s = get(m, "shot.wav", kSoundEffect);
    const SoundHandle effect = m.play(s, kSoundEffect, 1.0f, true, 1.0f);
    const SoundHandle voice = m.play(s, kSoundVoice, 1.0f, true, 1.0f);
    const SoundHandle music = m.play(s, kSoundMusic, 0.7f, true, 1.0f);
    EXPECT_EQ(m.trackHandle(0), music);
    EXPECT_EQ(m.trackVolume(0), 0.7f);
    // 13 is 1 + 4 + 8, so the effect, voice and ambient groups change and the music group, 2,
    // keeps its pitch of 1.
    m.setCategoriesPitch(13, 0.25f);
    EXPECT_EQ(m.group(1).pitch, 0.25f);
    EXPECT_EQ(m.group(4).pitch, 0.25f);
    EXPECT_EQ(m.group(8).pitch, 0.25f);
    EXPECT_EQ(m.group(2).pitch, 1.0f);
    m.pauseCategories(kSoundVoice, true);
    EXPECT_TRUE(m.group(4).paused);
    // Stopping the music must also clear the channel's handle, or track 0 would go on naming a
    // dead instance. The voice is outside the mask and lives on, paused.
    m.stopCategories(kSoundEffect | kSoundMusic);
    EXPECT_EQ(m.instance(effect), nullptr);
    EXPECT_EQ(m.instance(music), nullptr);
    EXPECT_NE(m.instance(voice), nullptr);
    EXPECT_EQ(m.trackHandle(0), 0);
}

// Two pauses of a category need two resumes; a resume with none standing changes nothing
// for a later pause.
TEST_F(ManagerTest, PausesOfACategoryNest) {
    SoundManager m;
    // Counts for music and effects after each step: 0/0, 1/1, 2/2, 1/1, 1/0, 0/0, 1/1, 0/0. If the
    // first resume took the music to -1, the pause after it would bring it just to 0 and the music
    // would not be paused.
    const struct {
        int mask;
        bool pause;
        bool musicPaused;
        bool effectPaused;
    } steps[] = {
        {kSoundMusic, false, false, false}, {15, true, true, true},  {31, true, true, true},
        {31, false, true, true},            {kSoundEffect, false, true, false}, {kSoundMusic, false, false, false},
        {15, true, true, true},             {15, false, false, false},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        m.pauseCategories(steps[i].mask, steps[i].pause);
        EXPECT_EQ(m.group(kSoundMusic).paused, steps[i].musicPaused);
        EXPECT_EQ(m.group(kSoundEffect).paused, steps[i].effectPaused);
    }
}

TEST_F(ManagerTest, ADirectMusicPlayReplacesTheMusicChannel) {
    SoundManager m;
    Sound_Buffer* a = get(m, "music_a.wav", kSoundMusic);
    Sound_Buffer* b = get(m, "music_b.wav", kSoundMusic);
    const SoundHandle first = m.play(a, kSoundMusic, 1.0f, true, 1.0f);
    // Channel 0 holds one sound: the second play stops the first and takes over its handle at
    // once, without a tick.
    const SoundHandle second = m.play(b, kSoundMusic, 0.4f, true, 1.0f);
    EXPECT_EQ(m.instance(first), nullptr);
    EXPECT_EQ(m.trackHandle(0), second);
    EXPECT_EQ(m.instance(second)->volume, 0.4f);
    Sound_Buffer* wind = get(m, "wind.wav", kSoundAmbient);
    // Ambient plays take channel 1, apart from the music on channel 0, and the requested 0.3 does
    // not reach the instance.
    const SoundHandle ambient = m.play(wind, kSoundAmbient, 0.3f, true, 1.0f);
    EXPECT_EQ(m.trackHandle(1), ambient);
    EXPECT_EQ(m.instance(ambient)->volume, 1.0f) << "ambient sounds keep instance volume 1";
}

TEST_F(ManagerTest, TheListenerVelocityComesFromTheTicksBetweenFrames) {
    SoundManager m;
    Matrix34 camera;
    // A tick stands for 10 ms. Moving 1 unit in the two ticks gives 1 / 0.02 = 50 units per
    // second.
    m.tick();
    m.tick();  // 20 ms
    camera.setTranslation({1.0f, 0.0f, 0.0f});
    m.updateListener(camera);
    // A source straight ahead of the new position; listener moving at 50 units/s along x.
    Sound_Buffer* s = get(m, "shot.wav", kSoundEffect);
    const SoundHandle h = m.play3D(s, kSoundEffect, 1.0f, true, 1.0f, 1.0f, 0.0f);
    // play3D takes no position, so the test places the source on the instance before the next
    // listener update.
    m.instance(h)->worldPosition = {11.0f, 0.0f, 0.0f};
    camera.setTranslation({5.0f, 0.0f, 0.0f});
    // No time has passed since the last update, so a velocity from this move would divide by zero.
    // The listener keeps both its place and its 50 units per second.
    m.updateListener(camera);  // same tick: the listener stays where it was
    // The distance is 11 - 1 = 10, which gives 1 / 10. Had the listener moved to 5, the distance
    // would be 6 and the result about 0.167.
    EXPECT_NEAR(m.instance(h)->attenuation, 0.1f, 1e-6f);
    ASSERT_NE(m.instance(h)->voice, nullptr);
    // Doppler shift for a listener approaching a still source, with sound at 340 units per second:
    // (340 + 50) / 340, about 1.147.
    EXPECT_NEAR(static_cast<XAVoice*>(m.instance(h)->voice)->frequencyRatio(), 390.0f / 340.0f, 1e-5f);
}
