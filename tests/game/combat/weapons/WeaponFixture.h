#pragma once
// Weapons in a live level over the level's fakes, with a combat manager stand-in that records
// the shots and launches. The buttons are the player controls' own state, set tick by tick as
// the controls' poll leaves them (this tick's buttons, the last tick's moved aside).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CombatFixtures.h"
#include "RecordingHost.h"
#include "LevelFakes.h"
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

class WeaponFixture : public LevelTest::LevelFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A definition read from the ".gun" text; "gun.3DN" and "throw.3DN" name the fixture models.
    WeaponDef& define(const std::string& name, const std::string& text);
    // An instance of the definition's logic for the player, raised and ready.
    WeaponInstance& arm(WeaponDef& def, int player = 0);
    // The player's buttons for the next ticks (as their numbers); the rest are up.
    void hold(std::initializer_list<int> buttons, int player = 0);
    // Ticks of the armed weapons: the controls' buttons age, then every weapon updates.
    void tick(int count = 1);
    // The controls' poll as a tick sees it: the buttons move to the last poll's, the held
    // ones are down.
    void pollButtons();
    PlayerInfo& info(int player = 0);

    RecordingHost host;
    ModelAssets assets;
    std::unique_ptr<CombatTest::LoadedModel> gun;
    std::unique_ptr<CombatTest::LoadedModel> thrower;
    std::vector<std::unique_ptr<WeaponDef>> defs;
    std::vector<std::unique_ptr<WeaponInstance>> weapons;
    Tolm::Matrix44 camera;
    bool holdFire = false;
    bool bob = false;
    std::vector<int> held[4];
};

}  // namespace WeaponTest
