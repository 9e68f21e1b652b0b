// A press already held as the level starts, on real input (the mouse through SDL's events,
// player 1's trigger on one of SDL's virtual pads): it was made for the screen before the level
// (the loading prompt, the briefing, the defeat popup) and fires nothing until it is let go and
// pressed anew, from a fresh start and from a checkpoint alike.
#include <gtest/gtest.h>

#include <string>

#include "WeaponFixture.h"
#include "game/level/Level.h"
#include "game/shell/ScreenResults.h"

namespace WeaponTest {
namespace {

class LevelStartPress : public WeaponFixture {
protected:
    // Shots of the player in the host's record from index `from` on.
    int shotsOf(int player, size_t from) const {
        int count = 0;
        for (size_t i = from; i < host.shots.size(); ++i) count += host.shots[i].player == player ? 1 : 0;
        return count;
    }
};

// The press goes down and is read by two polls before the level starts, as the screen before it
// read it. The level's ticks poll and update the weapon; the press is held for 60 ticks, let go
// for 5, and pressed anew for 10.
TEST_F(LevelStartPress, APressHeldIntoTheStartFiresOnlyOncePressedAnew) {
    const struct {
        const char* name;
        Press input;
        int player;
    } rows[] = {
        {"the left mouse button", Press::LeftButton, 0},
        {"the pad's right trigger", Press::PadTrigger, 1},
    };
    ASSERT_NO_FATAL_FAILURE(armMouseAndPadPlayers());
    for (const auto& row : rows) {
        for (const bool fromCheckpoint : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (fromCheckpoint ? ", from the checkpoint" : ", fresh start"));
            if (fromCheckpoint) level().saveCheckpoint();
            press(row.input);
            pollButtons();
            pollButtons();
            ASSERT_TRUE(PlayerControls::instance()->isDown(row.player, kButtonFire)) << "held before the start";

            const size_t before = host.shots.size();
            int ticks = 0, whileHeld = -1, afterNewPress = -1;
            level_->onUpdate = [&] {
                ++ticks;
                if (ticks == 61) {
                    whileHeld = shotsOf(row.player, before);
                    release(row.input);
                }
                if (ticks == 66) press(row.input);
                tick();
                if (ticks == 76) {
                    afterNewPress = shotsOf(row.player, before) - whileHeld;
                    release(row.input);
                    level_->finish(kResultEnd);
                }
            };
            EXPECT_EQ(level_->play(fromCheckpoint, nullptr), kResultEnd);
            EXPECT_EQ(level().restoredFromCheckpoint, fromCheckpoint);
            EXPECT_EQ(whileHeld, 0) << "rounds fired by the press held into the start";
            EXPECT_GT(afterNewPress, 0) << "a press made in the level fires";
            tick(2);
            Level::Level::forgetCheckpoint();
        }
    }
}

}  // namespace
}  // namespace WeaponTest
