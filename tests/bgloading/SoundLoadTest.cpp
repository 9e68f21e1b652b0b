// Sounds through the loader, alone and as the sound manager's load flag 2, and the failed
// loads of every resource type.
#include <gtest/gtest.h>

#include <string>

#include "LoaderFixture.h"
#include "audio/Sound_Buffer.h"
#include "audio/manager/SoundManager.h"

using namespace TolmTest;

namespace {

// A failed start returns from SetUp at the assertion, so mixing is frozen only on a device that
// did start.
class AudioEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(startAudio());
        freezeMixing();
    }
};
// Registered while statics are initialised, ahead of the run, so the audio is up before the first
// test. GoogleTest owns the environment and deletes it; the variable exists only to make the call
// happen.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new AudioEnvironment);

// Routes background sounds through the fixture's loader for the length of each test.
class SoundLoadTest : public LoaderFixture {
protected:
    void SetUp() override {
        LoaderFixture::SetUp();
        Tolm::setBackgroundSounds(&loader);
    }
    // The loader is a member of the fixture and is destroyed after TearDown, so the global pointer
    // to it has to be cleared here.
    void TearDown() override {
        Tolm::setBackgroundSounds(nullptr);
        LoaderFixture::TearDown();
    }
};

}  // namespace

TEST_F(SoundLoadTest, FailedLoadsFinishFailedLoggedAndLeaveTheLoaderIdle) {
    // Six bytes are enough for the five-byte header read, so it is the wrong letters that make the
    // reload fail and not the length.
    writeFile("data/textures/bad.tex", {'P', 'N', 'G', 0, 0, 1});
    // The file ends two bytes into the four-byte size of its fmt chunk, and its RIFF size promises
    // 36 bytes where only 10 follow.
    writeFile("data/sounds/bad.wav", {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 200, 0});
    // Texture names are joined to the data root while sound names are already paths; the log is
    // expected to give the joined path for both.
    const struct {
        bool texture;
        const char* name;
        const char* path;
    } cases[] = {
        {true, "/textures/missing.tex", "data/textures/missing.tex"},
        {true, "/textures/bad.tex", "data/textures/bad.tex"},
        {false, "data/sounds/missing.wav", "data/sounds/missing.wav"},
        {false, "data/sounds/bad.wav", "data/sounds/bad.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        loader.setPaused(true);
        // Capture starts before the request and ends after the load has finished, so the line
        // logged for the failure falls inside it whichever thread prints it.
        testing::internal::CaptureStdout();
        Tolm_render::IRenderTexture* texture = c.texture ? loader.getTexture(c.name, 0) : nullptr;
        Tolm::Sound_Buffer* sound = c.texture ? nullptr : loader.loadSound(c.name, ZQ_BGLauncher::makeKey(9, 0));
        const void* payload = c.texture ? static_cast<const void*>(texture) : sound;
        loader.setPaused(false);
        // The result is kept and asserted only after the capture has ended: an assertion returning
        // from here would leave stdout captured.
        const bool finished = eventually([&] { return payload != nullptr && loader.payloadFinished(payload); });
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(finished);
        // A failed load counts as finished too, so waiting for the finish alone does not tell
        // success from failure.
        EXPECT_TRUE(loader.payloadFailed(payload));
        EXPECT_NE(out.find(std::string("Failed to load ") + c.path + "\n"), std::string::npos) << out;
        EXPECT_TRUE(loader.isIdle());
        if (texture != nullptr) {
            EXPECT_EQ(texture->getWidth(), 8);  // the placeholder stays
            loader.releaseTexture(texture);
        } else {
            EXPECT_FALSE(sound->isReady());
            loader.releaseSound(sound);
            // Releasing a sound clears the caller's pointer, which the texture release above does
            // not do.
            EXPECT_EQ(sound, nullptr);
        }
        EXPECT_EQ(loader.resourceCount(), 0u);
    }
}

// The worker stays paused through the first half, so the buffer is known to be unloaded when the
// first play is refused.
TEST_F(SoundLoadTest, BackgroundSoundPlaysOnlyOnceLoadedAndGoesBackThroughTheLoader) {
    writeFile("data/sounds/shot.wav", sineWav(440.0f, 0.5f, 0.25f));
    SoundManager manager;
    Tolm::Sound_Buffer* buffer = manager.getSound({"shot.wav", kSoundEffect, SoundRequest::kBackground, false});
    ASSERT_NE(buffer, nullptr);
    EXPECT_TRUE(loader.holdsSound(buffer));
    EXPECT_EQ(manager.entries(kSoundEffect).at(0).loadFlags, SoundRequest::kBackground);
    // Asking again returns the same buffer but adds a hold, which is why it takes two releases
    // below to empty the loader.
    EXPECT_EQ(manager.getSound({"shot.wav", kSoundEffect, SoundRequest::kBackground, false}), buffer);
    // Handle 0 means nothing was started.
    EXPECT_EQ(manager.play(buffer, kSoundEffect, 1.0f, false, 1.0f), 0);

    loader.setPaused(false);
    ASSERT_TRUE(eventually([&] { return loader.payloadFinished(buffer); }));
    EXPECT_FALSE(loader.payloadFailed(buffer));
    const SoundHandle handle = manager.play(buffer, kSoundEffect, 1.0f, false, 1.0f);
    EXPECT_NE(handle, 0);

    // The first release drops one of the two holds, so the loader still has its one resource; the
    // second takes it to zero.
    manager.releaseSound(buffer, kSoundEffect);
    EXPECT_EQ(loader.resourceCount(), 1u);
    manager.releaseSound(buffer, kSoundEffect);
    EXPECT_EQ(loader.resourceCount(), 0u);
    EXPECT_EQ(manager.instance(handle), nullptr);  // silenced before it went
}

// The game asks to play a background sound every frame until its decode has run; the loader's
// thread starts that decode meanwhile. Under ThreadSanitizer this shows any field of the
// sound the two threads share unguarded.
TEST_F(SoundLoadTest, PlayingABackgroundSoundWhileItDecodesSharesNothingUnguarded) {
    writeFile("data/sounds/long.wav", sineWav(440.0f, 0.5f, 1.0f, 2));
    SoundManager manager;
    loader.setPaused(false);
    // Each round ends with the loader empty, so the next getSound starts a new decode instead of
    // finding the last one finished. Twenty rounds give the two threads varied timings.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        Tolm::Sound_Buffer* buffer = manager.getSound({"long.wav", kSoundEffect, SoundRequest::kBackground, false});
        ASSERT_NE(buffer, nullptr);
        SoundHandle handle = 0;
        // Play itself is the poll. Waiting on payloadFinished first would order the threads and
        // hide the overlap this test is after.
        ASSERT_TRUE(eventually([&] {
            handle = manager.play(buffer, kSoundEffect, 1.0f, false, 1.0f);
            return handle != 0;
        }));
        EXPECT_TRUE(buffer->isReady());
        EXPECT_FALSE(buffer->streams());
        // Released straight after it starts, so the sound has to be stopped along with its buffer;
        // the handle finds nothing afterwards.
        manager.releaseSound(buffer, kSoundEffect);
        EXPECT_EQ(manager.instance(handle), nullptr);
        EXPECT_EQ(loader.resourceCount(), 0u);
    }
}

TEST_F(SoundLoadTest, MissingBackgroundSoundNeverPlaysAndCategoriesGiveItBack) {
    writeFile("data/sounds/wind.wav", sineWav(220.0f, 0.5f, 0.25f));
    SoundManager manager;
    Tolm::Sound_Buffer* missing = manager.getSound({"gone.wav", kSoundAmbient, SoundRequest::kBackground, false});
    Tolm::Sound_Buffer* wind = manager.getSound({"wind.wav", kSoundAmbient, SoundRequest::kBackground, false});
    // Streaming wins over the loader.
    Tolm::Sound_Buffer* streamed =
        manager.getSound({"wind.wav", kSoundMusic, SoundRequest::kBackground | SoundRequest::kStreamed, false});
    ASSERT_NE(missing, nullptr);
    ASSERT_NE(streamed, nullptr);
    // The streamed buffer is separate from the loader's copy of the same file, so it is not part
    // of the resource counts below.
    EXPECT_FALSE(loader.holdsSound(streamed));
    // The request carried both flags, but the entry records only the one that took effect.
    EXPECT_EQ(manager.entries(kSoundMusic).at(0).loadFlags, SoundRequest::kStreamed);

    loader.setPaused(false);
    // One wait serves both sounds, since the missing file ends as finished and failed.
    ASSERT_TRUE(eventually([&] { return loader.payloadFinished(missing) && loader.payloadFinished(wind); }));
    EXPECT_TRUE(loader.payloadFailed(missing));
    EXPECT_EQ(manager.play(missing, kSoundAmbient, 1.0f, false, 1.0f), 0);
    EXPECT_NE(manager.play(wind, kSoundAmbient, 1.0f, true, 1.0f), 0);

    // Gives back the failed sound as well as the playable one. The music entry is in another
    // category and stays.
    manager.releaseCategories(kSoundAmbient);
    EXPECT_EQ(loader.resourceCount(), 0u);
    EXPECT_TRUE(manager.entries(kSoundMusic).size() == 1);
}

TEST_F(SoundLoadTest, WithoutALoaderBackgroundSoundsDecodeAtOnce) {
    // Takes away the loader that SetUp installed; TearDown clearing it once more changes nothing.
    Tolm::setBackgroundSounds(nullptr);
    writeFile("data/sounds/shot.wav", sineWav(440.0f, 0.5f, 0.25f));
    SoundManager manager;
    Tolm::Sound_Buffer* buffer = manager.getSound({"shot.wav", kSoundEffect, SoundRequest::kBackground, false});
    ASSERT_NE(buffer, nullptr);
    // Recorded as 0 although background loading was asked for: the entry tells how the sound was
    // loaded, not how it was requested.
    EXPECT_EQ(manager.entries(kSoundEffect).at(0).loadFlags, 0);
    // Plays with no wait in between, while the fixture's loader is still paused, so the decode was
    // done by the time getSound returned.
    EXPECT_NE(manager.play(buffer, kSoundEffect, 1.0f, false, 1.0f), 0);
    EXPECT_EQ(loader.resourceCount(), 0u);
}

// The orderly exit deletes what holds device objects before the device goes; a sound stays for
// its manager, which gives it back through the loader once (not deleting it a second time).
TEST_F(SoundLoadTest, DeviceResourcesGoAtTheExitWhileSoundsStayForTheirManager) {
    writeFile("data/sounds/shot.wav", sineWav(440.0f, 0.5f, 0.25f));
    writeFile("data/t/wall.tex", {'T', 'E', 'X', 2, 2});
    SoundManager manager;
    Tolm::Sound_Buffer* buffer = manager.getSound({"shot.wav", kSoundEffect, SoundRequest::kBackground, false});
    // The pointer is not kept because the test never releases this texture: deleteDeviceResources
    // has to delete it although it is still held.
    ASSERT_NE(loader.getTexture("/t/wall.tex", 0), nullptr);
    loader.setPaused(false);
    ASSERT_TRUE(eventually([&] { return loader.payloadFinished(buffer); }));
    const int destroyedBefore = render.destroyed;

    loader.deleteDeviceResources();
    EXPECT_EQ(render.destroyed - destroyedBefore, 1) << "the texture went";
    // Two resources went in and only the sound is left, still known to the loader, so the
    // manager's release below has something to give back.
    EXPECT_EQ(loader.resourceCount(), 1u);
    EXPECT_TRUE(loader.holdsSound(buffer));
    manager.releaseSound(buffer, kSoundEffect);
    EXPECT_EQ(loader.resourceCount(), 0u);
}

// The loader gives one buffer per file, so a file asked for in two categories is one buffer
// under two entries: letting go of it in one category silences that category's sounds of it
// and keeps the other's playing until its own entry goes.
TEST_F(SoundLoadTest, ASoundSharedByTwoCategoriesKeepsPlayingInTheOneThatStillHoldsIt) {
    writeFile("data/sounds/engine.wav", sineWav(110.0f, 0.5f, 0.25f));
    // Both ways of letting go of a category's entry must leave the other category alone.
    const struct {
        const char* name;
        bool wholeCategory;
    } cases[] = {{"releaseSound", false}, {"releaseCategories", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new manager for each case, so entries and handles from the first case cannot affect
        // the second.
        SoundManager manager;
        Tolm::Sound_Buffer* effect = manager.getSound({"engine.wav", kSoundEffect, SoundRequest::kBackground, false});
        Tolm::Sound_Buffer* ambient = manager.getSound({"engine.wav", kSoundAmbient, SoundRequest::kBackground, false});
        ASSERT_NE(effect, nullptr);
        // The rest of the test depends on both categories sharing one buffer; with two buffers it
        // would pass without showing anything.
        ASSERT_EQ(ambient, effect);
        loader.setPaused(false);
        ASSERT_TRUE(eventually([&] { return loader.payloadFinished(effect); }));
        const SoundHandle effectHandle = manager.play(effect, kSoundEffect, 1.0f, true, 1.0f);
        const SoundHandle ambientHandle = manager.play(ambient, kSoundAmbient, 1.0f, true, 1.0f);
        ASSERT_NE(effectHandle, 0);
        ASSERT_NE(ambientHandle, 0);

        if (c.wholeCategory) {
            manager.releaseCategories(kSoundEffect);
        } else {
            manager.releaseSound(effect, kSoundEffect);
        }
        // The handles are looked up after an update, so the ambient sound has to survive that as
        // well as the release.
        manager.update();
        EXPECT_EQ(manager.instance(effectHandle), nullptr);
        EXPECT_NE(manager.instance(ambientHandle), nullptr);
        EXPECT_TRUE(loader.holdsSound(ambient));
        // One file is one resource, however many entries hold it: the count is 1 before and after
        // the effect entry goes, and 0 only after the ambient one.
        EXPECT_EQ(loader.resourceCount(), 1u);
        EXPECT_NE(manager.play(ambient, kSoundAmbient, 1.0f, false, 1.0f), 0);

        manager.releaseSound(ambient, kSoundAmbient);
        EXPECT_EQ(manager.instance(ambientHandle), nullptr);
        EXPECT_EQ(loader.resourceCount(), 0u);
    }
}

// A level's preload list and a weapon may both ask for one effect, preloaded and not: the
// loader gives both entries its one buffer, and each release lets go of one entry only.
TEST_F(SoundLoadTest, AnEffectAlsoPreloadedLosesOneEntryPerRelease) {
    writeFile("data/sounds/blast.wav", sineWav(220.0f, 0.5f, 0.25f));
    SoundManager manager;
    Tolm::Sound_Buffer* preloaded = manager.getSound({"blast.wav", kSoundEffect, SoundRequest::kBackground, true});
    Tolm::Sound_Buffer* effect = manager.getSound({"blast.wav", kSoundEffect, SoundRequest::kBackground, false});
    ASSERT_NE(preloaded, nullptr);
    ASSERT_EQ(effect, preloaded);
    loader.setPaused(false);
    ASSERT_TRUE(eventually([&] { return loader.payloadFinished(effect); }));
    // Preloaded entries are listed apart from the others. Adding both lists up makes the test
    // independent of which entry a release takes first: the total goes 2, 1, 0.
    const auto entryCount = [&] {
        return manager.entries(kSoundEffect).size() + manager.entries(kSoundEffect, true).size();
    };

    // Both pointers are equal, so the buffer and category passed here cannot say which of the two
    // entries is meant. Exactly one must go, and the buffer has to stay playable for the other.
    manager.releaseSound(effect, kSoundEffect);
    EXPECT_EQ(entryCount(), 1u);
    EXPECT_TRUE(loader.holdsSound(preloaded));
    EXPECT_EQ(loader.resourceCount(), 1u);
    EXPECT_NE(manager.play(preloaded, kSoundEffect, 1.0f, false, 1.0f), 0);

    manager.releaseSound(preloaded, kSoundEffect);
    EXPECT_EQ(entryCount(), 0u);
    EXPECT_EQ(loader.resourceCount(), 0u);
}
