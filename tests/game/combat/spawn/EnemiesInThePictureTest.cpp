// Whether an enemy counts as on the screen, and so shoots at the hero and warns before it does,
// on screens of several shapes. The world fills the width of a screen narrower than 16:9 and
// shows between letterbox bands above and below it: an enemy standing behind a band is out of
// the player's sight and reach, and must hold its fire as one beyond the screen's edge does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "SpawnFixture.h"
#include "engine/math/Screen.h"
#include "game/state/GameState.h"

namespace SpawnTest {
namespace {

Tolm::Sound_Buffer* warningSound(int n) {
    return reinterpret_cast<Tolm::Sound_Buffer*>(static_cast<uintptr_t>(0x2000 + n));
}

class EnemiesInThePicture : public SpawnFixture {
protected:
    void TearDown() override {
        Tolm::screenAspect = 16.0f / 9.0f;
        SpawnFixture::TearDown();
    }

    // Raises or lowers the camera, still looking down +x, until the enemy's hit node (which
    // the type's warning node names too) shows at the screen height y.
    void placeOnScreenAt(int s, float y) {
        float low = -20.0f, high = 20.0f;  // the camera's height: higher shows the enemy lower
        for (int i = 0; i < 60; ++i) {
            const float z = (low + high) / 2.0f;
            look({0, 0, z}, {1, 0, 0});
            (spawn(s).warningScreenPos(level()).position.y < y ? low : high) = z;
        }
        ASSERT_NEAR(spawn(s).warningScreenPos(level()).position.y, y, 1e-4f);
    }

    // The warning sounds played since the given count of sounds.
    int warningsPlayedSince(size_t from) const {
        int n = 0;
        for (size_t i = from; i < audio.played.size(); ++i)
            n += audio.played[i].sound == warningSound(0) || audio.played[i].sound == warningSound(1) ? 1 : 0;
        return n;
    }
};

// Each screen's picture reaches down to `half` and up to -half; the test's margin of 0.15
// around it still counts. An enemy in normal fire with its aim spent hits at once; one firing
// bursts warns for three ticks and hits on the fourteenth.
TEST_F(EnemiesInThePicture, OnlyEnemiesInThePictureOrItsMarginShootAndWarn) {
    const struct {
        int width, height;
        float y;
        bool seen;
    } rows[] = {
        {1280, 720, 0.9f, true},
        {1280, 720, 1.1f, true},
        {1280, 720, -1.1f, true},
        {1280, 720, 1.2f, false},
        // half 0.75: the bands are 96 pixels high.
        {1024, 768, 0.7f, true},
        {1024, 768, 0.85f, true},
        {1024, 768, 0.95f, false},
        {1024, 768, -0.95f, false},
        // half 0.5625: the bands are 175 pixels high.
        {800, 800, 0.5f, true},
        {800, 800, -0.65f, true},
        {800, 800, 0.8f, false},
        {800, 800, -0.8f, false},
    };
    EnemyType& grunt = addType("grunt");
    grunt.warningNodeName = grunt.hitNodeName;
    level().state = Level::RunState::Stage;
    level().sounds.warning[0] = warningSound(0);
    level().sounds.warning[1] = warningSound(1);
    const int normal = addSpawn("still", {"grunt", "idle", "a"}, 1);
    const int burst = addSpawn("hold", {"grunt", "idle", "b"}, 1);
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + " x " + std::to_string(row.height) + " at y " +
                     std::to_string(row.y));
        Tolm::screenAspect = static_cast<float>(row.width) / static_cast<float>(row.height);
        GameState::instance()->players[0].damage = 0;
        mechanic->enemyHoldMs = 0;
        level().warningCooldownMs = 0;
        const size_t soundsBefore = audio.played.size();
        mechanic->startStage(1, 1.0f);
        mechanic->activate(normal, level(), -1, -1, 1.0f);
        mechanic->activate(burst, level(), 100, 40, 1.0f);
        placeOnScreenAt(normal, row.y);
        spawn(normal).shooting = spawn(burst).shooting = 1;
        spawn(normal).aimBudget = -1.0f;
        tick();
        EXPECT_EQ(heroDamage(), row.seen ? 1 : 0) << "the normal fire";
        // The normal enemy has hit: it aims again from the start, which takes it long, and the
        // hold on the enemies' fire after a hit is lifted for the burst.
        mechanic->enemyHoldMs = 0;
        int highestWarning = -1;
        for (int i = 0; i < 13; ++i) {
            tick();
            highestWarning = std::max(highestWarning, spawn(burst).warningLevel);
        }
        EXPECT_EQ(heroDamage(), row.seen ? 2 : 0) << "the burst";
        EXPECT_EQ(highestWarning, row.seen ? 2 : -1);
        EXPECT_EQ(warningsPlayedSince(soundsBefore) > 0, row.seen);
        mechanic->endStage();
        mechanic->resetStageSpawns(1);
    }
}

}  // namespace
}  // namespace SpawnTest
