// The level's way to the sound manager in its engine form, over the real mixer (no audio device
// here: handles and slots behave the same without one).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "audio/Sound_Buffer.h"
#include "audio/manager/SoundCategory.h"
#include "audio/manager/SoundManager.h"
#include "engine/files/MemFile.h"
#include "game/level/LevelServices.h"

namespace {

// A WAVE of 100 frames of 16-bit mono silence.
std::vector<uint8_t> silentWav() {
    std::vector<uint8_t> wav(44 + 200, 0);
    const auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&wav[at], &v, 4); };
    const auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&wav[at], &v, 2); };
    std::memcpy(&wav[0], "RIFF", 4);
    put32(4, static_cast<uint32_t>(wav.size() - 8));
    std::memcpy(&wav[8], "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 1);
    put32(24, 8000);
    put32(28, 16000);
    put16(32, 2);
    put16(34, 16);
    std::memcpy(&wav[36], "data", 4);
    put32(40, 200);
    return wav;
}

class LevelAudioEngine : public ::testing::Test {
protected:
    void TearDown() override { SoundManager::instance(true); }
};

}  // namespace

// A started sound's handle carries its slot's generation in the high 16 bits, so after enough
// starts and stops it is negative. The level still places, seeks, asks and measures it.
TEST_F(LevelAudioEngine, ASoundWhoseHandleIsNegativeIsStillReachedThroughTheLevel) {
    std::vector<uint8_t> bytes = silentWav();
    Tolm::MemFile file(bytes.data(), static_cast<int32_t>(bytes.size()), Tolm::kFileDisk | Tolm::kFileRead, "s.wav");
    std::unique_ptr<Tolm::Sound_Buffer> sound(Tolm::SoundSystem::loadBuffer(&file));
    ASSERT_NE(sound, nullptr);
    SoundManager& manager = *SoundManager::instance();
    SoundHandle handle = 0;
    for (int start = 0; start < 70000 && handle >= 0; ++start) {
        handle = manager.play3D(sound.get(), kSoundEffect, 1.0f, true, 1.0f, 1.0f, 0.0f);
        if (handle >= 0) manager.instance(handle)->stop();
    }
    ASSERT_LT(handle, 0);
    ASSERT_NE(manager.instance(handle), nullptr);

    Level::LevelAudio audio;
    EXPECT_TRUE(audio.isPlaying(handle));
    audio.place(handle, {3.0f, 4.0f, 5.0f}, {1.0f, 0.0f, 0.0f});
    EXPECT_EQ(manager.instance(handle)->worldPosition.x, 3.0f);
    EXPECT_EQ(manager.instance(handle)->worldVelocity.x, 1.0f);
    audio.seek(handle, 0.005f);
    EXPECT_EQ(audio.playPosition(handle), 0.005f);
    float gain = -1.0f, priority = -1.0f;
    EXPECT_TRUE(audio.voiceLevels(handle, gain, priority));
    EXPECT_FALSE(audio.isPlaying(0));
    EXPECT_FALSE(audio.isPlaying(-1));
}
