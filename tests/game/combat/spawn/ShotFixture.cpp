/*
 * Puts a recording combat manager into the level after the base fixture is ready, then adds the
 * concrete material, the ground model and the camera. The ground has no collider until a test
 * calls addGround.
 */
#include "ShotFixture.h"

#include "game/combat/CollisionWorld.h"
#include "game/combat/CombatLists.h"
#include "game/level/Level.h"
#include "game/shell/PlayerControls.h"

namespace SpawnTest {

void ShotFixture::SetUp() {
    AiFixture::SetUp();
    auto owned = std::make_unique<ArmedMechanic>();
    // The raw pointer is taken before the move, which leaves owned null; mechanic must follow it
    // to the level's new manager.
    armed = owned.get();
    mechanic = armed;
    level().setCombat(std::move(owned));
    mechanic->level = &level();
    CollisionMaterial concrete;
    concrete.name = "concrete";
    concrete.particleEffect = "hit_fx";
    combatLists().collisionMaterials.push_back(concrete);
    ground = std::make_unique<CombatTest::LoadedModel>(CombatTest::groundModel(100.0f, 4));
    look({0, 0, 10}, {1, 0, -1});
    aim(0.0f, 0.0f);
}

void ShotFixture::TearDown() {
    PlayerControls* controls = PlayerControls::instance();
    // The controls outlive the test, so a pointer left aimed would carry over into the next one.
    for (Tolm::Vec2& p : controls->pointers) p = {};
    AiFixture::TearDown();
}

WeaponDef& ShotFixture::makeWeapon(const std::string& name) {
    CombatTest::FixtureAssets assets;
    auto archive = CombatTest::makeArchive({});
    weapons.push_back(std::make_unique<WeaponDef>(assets, nullptr, name, *archive));
    return *weapons.back();
}

void ShotFixture::addGround(int material) {
    collisionWorld().addLevelGroup(&ground->object, ground->object.findNode("ground_Colid(concrete)"), 0, material,
                                   false);
}

int ShotFixture::effectsStarted() const { return static_cast<int>(level_->timedEffects.size()); }

void ShotFixture::aim(float x, float y, int player) { PlayerControls::instance()->pointers[player] = {x, y}; }

}  // namespace SpawnTest
