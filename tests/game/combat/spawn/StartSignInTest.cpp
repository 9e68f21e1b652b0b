// A player whose pad the last poll before a level's start saw, and whom nothing signed in yet
// (the pad came in under the defeat popup, say), signs in above the level. The long steps of
// the start keep the window alive, and that keep-alive may look at the players: it must leave
// the sign-in to the level's own tick, when the level is whole, rather than open it above a
// level half rebuilt, which the sign-in draws behind itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "SpawnFixture.h"
#include "game/combat/CollisionWorld.h"
#include "game/shell/Modul.h"
#include "game/shell/PushedInput.h"
#include "game/shell/ScreenResults.h"
#include "game/shell/ShellClock.h"
#include "game/state/PlayerSignIn.h"

namespace SpawnTest {

namespace {

int64_t clockNow = 0;
int64_t readClock() { return clockNow; }
void onPass() { clockNow += 10000; }

// Stands in for the sign-in screen: notes what the level was like when it opened and lets
// the player in as a guest.
class WatchingSignIn : public PlayerSignIn {
public:
    struct Opened {
        int player;
        Modul* parent;
        int levelTicks;
        bool collidersWhole;
    };

    Tolm::WString signIn(int player, int& slot, Modul* parent) override {
        opened.push_back({player, parent, level->ticks, collidersWhole()});
        parent->renderChain();  // behind itself, as the sign-in screen does
        slot = -1;
        return kResultDone;
    }
    void releaseProfileSlot(int) override {}

    // Every live spawn point holds a collider that the collision world holds.
    bool collidersWhole() const {
        for (const SpawnPoint& s : mechanic->spawnPoints) {
            if (!s.live()) continue;
            const auto& held = collisionWorld().colliders(s.typeIndex);
            if (std::none_of(held.begin(), held.end(), [&](const auto& c) { return c.get() == s.collider; }))
                return false;
        }
        return true;
    }

    LevelTest::TestLevel* level = nullptr;
    const Mechanic* mechanic = nullptr;
    std::vector<Opened> opened;
};

}  // namespace

class StartSignInTest : public SpawnFixture {
protected:
    static void SetUpTestSuite() { ControlsTest::PushedInput::open(); }
    static void TearDownTestSuite() { ControlsTest::PushedInput::close(); }

    void SetUp() override {
        SpawnFixture::SetUp();
        clockNow = 0;
        Tolm::setShellClockForTests(&readClock);
        Tolm::setPassHookForTests(&onPass);
        input.begin();
        signIn.level = level_.get();
        signIn.mechanic = mechanic;
        setPlayerSignIn(&signIn);
    }
    void TearDown() override {
        setPlayerSignIn(nullptr);
        input.end();
        SpawnFixture::TearDown();
    }

    ControlsTest::PushedInput input;
    WatchingSignIn signIn;
};

TEST_F(StartSignInTest, AWaitingPadSignsInOnceTheLevelIsWhole) {
    addType("grunt");
    level().state = Level::RunState::Stage;
    addSpawn("walk", {"grunt", "idle", "a"}, 1);
    addSpawn("still", {"grunt", "idle", "b"}, 1);
    mechanic->startStage(1, 1.0f);
    tick();
    level().saveCheckpoint();
    tick(3);

    input.attachPad();
    ControlsTest::PushedInput::pollControls();
    ASSERT_EQ(PlayerControls::instance()->deviceType(1), kControlsPad);

    level_->realTick = true;
    level_->onUpdate = [this] { level_->finish(kResultDefeat); };
    // From the checkpoint first: the fresh start builds the spawn points anew from the map.
    for (const bool fromCheckpoint : {true, false}) {
        SCOPED_TRACE(fromCheckpoint ? "from the checkpoint" : "fresh start");
        activatePlayers({0});
        signIn.opened.clear();
        level_->ticks = 0;
        // Long enough since the last keep-alive that the start's first one looks at the players.
        clockNow += 1000000;
        EXPECT_EQ(level_->play(fromCheckpoint, nullptr), kResultDefeat);
        ASSERT_EQ(signIn.opened.size(), 1u);
        const WatchingSignIn::Opened& opened = signIn.opened[0];
        EXPECT_EQ(opened.player, 1);
        EXPECT_EQ(opened.parent, &level());
        EXPECT_EQ(opened.levelTicks, 1) << "the sign-in opened inside the level's start";
        EXPECT_TRUE(opened.collidersWhole);
        EXPECT_EQ(level().restoredFromCheckpoint, fromCheckpoint);
        EXPECT_TRUE(GameState::instance()->isPlaying(1));
    }
}

}  // namespace SpawnTest
