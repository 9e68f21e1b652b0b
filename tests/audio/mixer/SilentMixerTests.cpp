// Without an audio device the mixer keeps its bookkeeping and gives out no voices.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "AudioTestFiles.h"
#include "audio/AudioDevice.h"
#include "audio/Sound_Buffer.h"
#include "audio/mixer/SoundSystem.h"
#include "engine/files/FileSystem.h"

using namespace Tolm;
using namespace TolmTest;

TEST(SilentMixer, HandlesResolveButNothingGetsAVoice) {
    // SDL reads this variable when its audio starts, so it must be set before startAudio(); the
    // final 1 replaces a value already in the environment.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    ASSERT_FALSE(startAudio());
    enterScratchFolder("silent-mixer");
    writeFile("data/sounds/tone.wav", sineWav(440.0f, 0.5f, 0.1f));
    std::unique_ptr<IFile> file(FileSystem::instance().open("data/sounds/tone.wav", 3));
    std::unique_ptr<Sound_Buffer> tone(SoundSystem::loadBuffer(file.get()));
    ASSERT_NE(tone, nullptr);

    SoundSystem mixer(-4, 100);
    EXPECT_EQ(mixer.voiceCount(), 0);
    // An extra share of 100 doubles the voices elsewhere (124 give 248 slots), but doubling none
    // would leave no slot to start a sound in; eight remain.
    EXPECT_EQ(mixer.slotCount(), 8);
    EXPECT_EQ(mixer.effectsCompressor(), nullptr);
    const SoundHandle once = mixer.play(tone.get(), false, 1, 1.0f);
    const SoundHandle loop = mixer.play3D(tone.get(), 1.0f, 10.0f, true, 8, 1.0f);
    ASSERT_NE(mixer.instance(once), nullptr);
    ASSERT_NE(mixer.instance(loop), nullptr);
    // Both handles resolve until this ranking pass: with no voice to give, it ends the one-shot,
    // while the loop keeps its slot and waits.
    mixer.update();
    EXPECT_EQ(mixer.instance(once), nullptr);
    ASSERT_NE(mixer.instance(loop), nullptr);
    EXPECT_EQ(mixer.instance(loop)->voice, nullptr);
}
