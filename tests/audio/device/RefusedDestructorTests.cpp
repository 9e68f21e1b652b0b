// Without its voice-destructor thread the audio system runs silent: no voice would ever be
// freed, and nothing posted to the thread would ever run.
#include <gtest/gtest.h>

#include <cstdlib>

#include "audio/AudioDevice.h"
#include "audio/VoiceDestructor.h"
#include "audio/VoicePool.h"
#include "engine/core/Thread.h"

using namespace Tolm;

TEST(RefusedVoiceDestructor, AudioRunsSilentAndPostedWorkRunsAtOnce) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    refuseThreadStarts("voice destructor");
    const uint32_t result = initAudio();
    refuseThreadStarts(nullptr);
    EXPECT_NE(result, 0u);
    EXPECT_EQ(rootBus(), nullptr);
    EXPECT_EQ(voiceCount(), 0);
    bool ran = false;
    voiceDestructor().post([&ran] { ran = true; });
    EXPECT_TRUE(ran) << "queued for a thread that never started";
}
