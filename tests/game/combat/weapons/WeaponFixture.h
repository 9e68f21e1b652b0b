#pragma once
// Weapons in a live level over the level's fakes, with a combat manager stand-in that records
// the shots and launches. The players' buttons come from real input: SDL events for player 0's
// mouse and keyboard, a virtual pad for player 1, read by one controls poll per tick.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CombatFixtures.h"
#include "RecordingHost.h"
#include "LevelFakes.h"
#include "PushedInput.h"
#include "game/combat/weapons/ProjectileDef.h"
#include "game/combat/weapons/Weapon.h"
#include "game/combat/weapons/WeaponDef.h"

namespace WeaponTest {

// Hands out the registered objects by path; no sounds, so nothing plays.
class ModelAssets final : public CombatAssets, public ThrowModelCache {
public:
    Tolm::Object* loadObject(const std::string& path) override;
    Tolm::Image* loadImage(const std::string&) override { return nullptr; }
    Tolm::Sound_Buffer* getSound(const std::string&) override { return nullptr; }
    void keepAlive() override {}
    Tolm::Object* getModel(const std::string& path) override { return loadObject(path); }

    std::map<std::string, Tolm::Object*> objects;
};

// The gun model: 100 fps, 60 frames, one box per layer 0 to 12 and a node "muzzle" at
// (0, 2, 0). The throw model: 100 fps, 20 frames, "ExpEmiter" at (0, 1, 0) moving up 0.1 a frame.
Loader::Scene3DN gunModel();
Loader::Scene3DN throwModel();

// What the tests press. Logical button 1 (alternative fire) comes from no device, so it alone
// is written into the controls' block, after each poll.
enum class Press {
    LeftButton,      // player 0: fire (and select)
    RightButton,     // player 0: reload
    MiddleButton,    // player 0: throw
    KeyG,            // player 0: throw
    PadTrigger,      // player 1: fire (right trigger)
    PadLeftTrigger,  // player 1: throw
    PadShoulder,     // player 1: reload (right shoulder)
    AltButton,       // player 0: logical button 1
};

class WeaponFixture : public LevelTest::LevelFixture, public ControlsTest::PushedInput {
protected:
    static void SetUpTestSuite() { open(); }
    static void TearDownTestSuite() { close(); }
    void SetUp() override;
    void TearDown() override;

    // A definition read from the ".gun" text; "gun.3DN", "throw.3DN" and "missing.3DN" name the
    // fixture models.
    WeaponDef& define(const std::string& name, const std::string& text);
    // An instance of the definition's logic for the player, raised and ready.
    WeaponInstance& arm(WeaponDef& def, int player = 0);
    // Player 1's pad; the next poll finds it.
    ControlsTest::VirtualPad& plugPad();
    // Player 0 on the mouse and player 1 on a plugged pad, the pad found by a poll, each with a
    // rifle raised.
    void armMouseAndPadPlayers();
    void press(Press input);
    void release(Press input);
    // Player 0's logical buttons held for the next ticks (fire, alternative, throw, reload as
    // 0 to 3, through the left button, button 1, G and the right button); the others let go.
    void hold(std::initializer_list<int> buttons);
    // Ticks of the armed weapons: the controls' poll, then every weapon updates.
    void tick(int count = 1);
    // The controls' poll of one tick.
    void pollButtons();
    PlayerInfo& info(int player = 0);

    RecordingHost host;
    ModelAssets assets;
    std::unique_ptr<CombatTest::LoadedModel> gun;
    std::unique_ptr<CombatTest::LoadedModel> thrower;
    // "missing.3DN": a model that never becomes ready, as the loader gives for a missing file.
    Tolm::Object missing;
    std::vector<std::unique_ptr<WeaponDef>> defs;
    std::vector<std::unique_ptr<WeaponInstance>> weapons;
    Tolm::Matrix44 camera;
    bool holdFire = false;
    bool bob = false;

private:
    void send(Press input, bool down);

    std::set<Press> down_;
};

}  // namespace WeaponTest
