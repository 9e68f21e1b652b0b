#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <climits>
#include <fstream>
#include <string>

#include "SpawnFixture.h"
#include "engine/core/Log.h"
#include "game/combat/CollisionWorld.h"
#include "game/combat/CombatLists.h"
#include "game/level/map/MapSettings.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/StartupSettings.h"
#include "game/state/GameState.h"

namespace SpawnTest {

class MechanicTest : public SpawnFixture {};

TEST_F(MechanicTest, EnemyHoldRunsDownToZero) {
    mechanic->holdEnemyShots(5);
    mechanic->holdEnemyShots(3);  // only ever raised
    EXPECT_EQ(mechanic->enemyHoldMs, 5);
    tick();
    EXPECT_EQ(mechanic->enemyHoldMs, -5);
    tick();
    EXPECT_EQ(mechanic->enemyHoldMs, 0);
}

TEST_F(MechanicTest, CoverBlendStaysInRange) {
    mechanic->setWeaponCover(true, 0.02f);  // a step of 0.5 per tick
    tick(3);
    EXPECT_EQ(mechanic->coverBlend, 1.0f);
    mechanic->setWeaponCover(false, 0.04f);
    tick();
    EXPECT_EQ(mechanic->coverBlend, 0.75f);
    // A jump keeps the earlier step, which goes on from the jump.
    mechanic->setWeaponCover(true, 0.0f);
    EXPECT_EQ(mechanic->coverBlend, 1.0f);
    EXPECT_EQ(mechanic->coverStep, -0.25f);
    tick(5);
    EXPECT_EQ(mechanic->coverBlend, 0.0f);
}

TEST_F(MechanicTest, CameraTravelDrivesTheWalkPhaseButACutDoesNot) {
    tick();
    look({1.5f, 0, 0}, {1, 0, 0});
    tick();
    EXPECT_FLOAT_EQ(mechanic->walkPhase, 1.5f);
    look({1.5f, 100.0f, 0}, {1, 0, 0});
    tick();
    EXPECT_FLOAT_EQ(mechanic->walkPhase, 1.5f);
    for (int i = 1; i <= 4; ++i) {
        look({1.5f + 1.5f * static_cast<float>(i), 100.0f, 0}, {1, 0, 0});
        tick();
    }
    EXPECT_NEAR(mechanic->walkPhase, 7.5f - 6.2831853f, 1e-5f);
}

TEST_F(MechanicTest, DecalsHoldWholeSecondsThenFade) {
    writeTuning("15:2.9\n");
    CollisionMaterial material;
    material.decals = {reinterpret_cast<Tolm::Image*>(&material)};
    combatLists().collisionMaterials.push_back(material);
    // A 0.5 decal in the middle of a big triangle on the plane x = 5, facing the camera.
    const Tolm::Matrix34 hit(0, 0, -1, 5, 1, 0, 0, 0, 0, 1, 0, 0);
    mechanic->placeDecal(hit, 0.5f, 0, {5, -10, -10}, {5, 10, -10}, {5, 0, 10});
    // One over the triangle's edge is not placed.
    mechanic->placeDecal(hit, 0.5f, 0, {5, -0.1f, -10}, {5, 10, -10}, {5, 0, 10});
    ASSERT_EQ(mechanic->decals.list().size(), 1u);
    tick(199);
    EXPECT_EQ(mechanic->decals.list()[0].alpha, 1.0f);
    tick(200);
    ASSERT_EQ(mechanic->decals.list().size(), 1u);
    EXPECT_NEAR(mechanic->decals.list()[0].alpha, 0.0f, 1e-4f);
    tick(2);
    EXPECT_TRUE(mechanic->decals.list().empty());
}

TEST_F(MechanicTest, QueuedSpawnIsLiveOnTheNextTick) {
    addType("grunt");
    SpawnRequest request;
    request.node = nodeRef("run");
    request.typeList = "grunt";
    request.aiScript = "idle";
    request.startFrame = 3.0f;
    request.endFrame = 8.0f;
    mechanic->queueSpawn(request);
    EXPECT_TRUE(mechanic->spawnPoints.empty());
    tick();
    ASSERT_EQ(mechanic->spawnPoints.size(), 1u);
    const SpawnPoint& s = mechanic->spawnPoints[0];
    EXPECT_TRUE(s.live());
    EXPECT_EQ(s.stageKey, kStageNever);
    EXPECT_EQ(s.spawnName, kAutoSpawnName);
    EXPECT_EQ(s.queuedSpawn, 1);
    EXPECT_EQ(s.pathStart, 3.0f);
    EXPECT_EQ(s.pathEnd, 8.0f);
    EXPECT_EQ(s.pathPos, 3.0f);
    EXPECT_TRUE(mechanic->spawnQueue.empty());
    EXPECT_NEAR(s.worldMatrix(level().map).translation().x, 13.0f, 1e-4f);
}

// The smoke the lost run's last shots left at the weapon is not drawn again at the start of
// the next run, fresh or from the checkpoint.
TEST_F(MechanicTest, ALevelStartAndARetryShowNoShotEffectOfTheLostRun) {
    level().saveCheckpoint();
    const auto shoot = [this] {
        for (int i = 0; i < 10; ++i) mechanic->shotEffects.tick();  // an entry every 0.1 s at most
        mechanic->addShotEffect(Tolm::Matrix34(), nullptr);
        ASSERT_EQ(mechanic->shotEffects.liveCount(), 1);
    };
    shoot();
    level().restoreCheckpoint();
    EXPECT_EQ(mechanic->shotEffects.liveCount(), 0) << "a retry from the checkpoint";
    shoot();
    mechanic->initLayers({}, level().map, "", level());
    EXPECT_EQ(mechanic->shotEffects.liveCount(), 0) << "a level start";
}

// A spawn asked for in a run's last tick waits in the queue; the next level start drops it (its
// node belongs to the map before), while a checkpoint keeps the queue it was saved with.
TEST_F(MechanicTest, ALevelStartDropsTheLastRunsQueuedSpawnsAndACheckpointKeepsThem) {
    addType("grunt");
    mechanic->queueSpawn({nodeRef("hold"), {}, "grunt", "idle", 0.0f, 0.0f, {}});
    level().saveCheckpoint();
    level().restoreCheckpoint();
    tick();
    ASSERT_EQ(mechanic->spawnPoints.size(), 1u);
    EXPECT_TRUE(spawn(0).live());

    mechanic->queueSpawn({nodeRef("hold"), {}, "grunt", "idle", 0.0f, 0.0f, {}});
    level().start();
    tick();
    EXPECT_TRUE(mechanic->spawnPoints.empty());
    EXPECT_TRUE(mechanic->spawnQueue.empty());
}

TEST_F(MechanicTest, StagesCountDelaysAndEndIntoTheLastStage) {
    addType("grunt");
    const int a = addSpawn("still", {"grunt", "idle", "a"}, 4);
    const int b = addSpawn("hold", {"grunt", "idle", "b"}, 5);
    mechanic->startStage(4, 0.5f);
    EXPECT_EQ(mechanic->stageFactor, 0.5f);
    EXPECT_TRUE(mechanic->isStageBusy(4));
    tick();
    EXPECT_TRUE(spawn(a).live());
    EXPECT_FALSE(spawn(b).live());
    EXPECT_EQ(mechanic->endStage(), 4);
    EXPECT_EQ(mechanic->lastStageKey, 4);
    EXPECT_EQ(mechanic->endStage(), kNoStage);
    EXPECT_EQ(mechanic->lastStageKey, 4);
    EXPECT_FALSE(mechanic->isStageBusy(4));
    mechanic->resetStageSpawns(4);
    EXPECT_FALSE(spawn(a).live());
    mechanic->activateByName("b", level(), -1, -1, 1.0f);
    EXPECT_TRUE(spawn(b).live());
    mechanic->resetSpawnsByName("b");
    EXPECT_FALSE(spawn(b).live());
}

TEST_F(MechanicTest, CheckpointBringsTheCombatStateBack) {
    addType("grunt");
    level().state = Level::RunState::Stage;
    const int a = addSpawn("walk", {"grunt", "idle", "a"}, 1);
    addSpawn("still", {"grunt", "idle", "b"}, 1);
    mechanic->startStage(1, 1.0f);
    tick();
    spawn(a).moveMode = 1;
    spawn(a).moveFpm = -1.0f;
    spawn(a).anim.switchClip(5, 0);
    tick(3);
    level().saveCheckpoint();
    const SpawnPoint saved = spawn(a);
    const float savedWalk = mechanic->walkPhase;

    tick(4);
    look({2, 0, 0}, {1, 0, 0});
    tick();
    spawn(1).reset();
    mechanic->queueSpawn({nodeRef("hold"), {}, "grunt", "idle", 0.0f, 0.0f, {}});
    tick();
    ASSERT_EQ(mechanic->spawnPoints.size(), 3u);
    EXPECT_NE(spawn(a).pathPos, saved.pathPos);

    level().restoreCheckpoint();
    ASSERT_EQ(mechanic->spawnPoints.size(), 2u);
    EXPECT_EQ(spawn(a).pathPos, saved.pathPos);
    EXPECT_EQ(spawn(a).walked, saved.walked);
    EXPECT_EQ(spawn(a).liveMs, saved.liveMs);
    EXPECT_EQ(spawn(a).anim.current(), saved.anim.current());
    EXPECT_EQ(spawn(a).anim.window(), saved.anim.window());
    EXPECT_EQ(mechanic->walkPhase, savedWalk);
    EXPECT_TRUE(spawn(1).live());
    // One collider per live spawn point, and none left over from the run.
    EXPECT_EQ(collisionWorld().colliders(0).size(), 2u);
    EXPECT_NE(spawn(a).collider, spawn(1).collider);
    mechanic->refreshColliders();
    tick();
    EXPECT_EQ(spawn(a).collider->world, spawn(a).worldMatrix(level().map));
}

// Each hot-seat turn's checkpoint keeps the combat of that turn: a turn's save leaves the
// other turn's spawn points, queue and weapon hold as they were, and each restore brings back
// its own.
TEST_F(MechanicTest, EachHotSeatTurnRestoresTheCombatOfItsOwnCheckpoint) {
    addType("grunt");
    level().map.sequenced = true;
    const int spawnsOf[3] = {1, 0, 3};
    for (int turn : {0, 2}) {
        level().turnPlayer = turn;
        mechanic->spawnPoints.clear();
        for (int i = 0; i < spawnsOf[turn]; ++i) addSpawn("still", {"grunt", "idle", "s" + std::to_string(i)});
        mechanic->enemyHoldMs = 100 * (turn + 1);
        level().saveCheckpoint();
    }
    for (int turn : {0, 2, 0}) {
        SCOPED_TRACE(turn);
        level().turnPlayer = turn;
        level().restoreCheckpoint();
        EXPECT_EQ(mechanic->spawnPoints.size(), static_cast<size_t>(spawnsOf[turn]));
        EXPECT_EQ(mechanic->enemyHoldMs, 100 * (turn + 1));
        EXPECT_EQ(level().turnPlayer, turn);
    }
}

// The script goes on while the hero's death plays out; a checkpoint it reaches then is not
// taken, so that a retry starts from the one before rather than from inside the defeat.
TEST_F(MechanicTest, ACheckpointReachedAfterTheHeroWasKilledIsNotTaken) {
    level_->realScript = true;
    addType("boss").stageStopper = 1;
    mechanic->activate(addSpawn("still", {"boss", "idle", "boss"}), level(), -1, -1, 1.0f);
    ASSERT_TRUE(mechanic->holdsStage("boss"));
    const auto run = [this](float time, int32_t type) {
        Level::LevelScriptEvent event(time, type, 0);
        std::snprintf(event.name.name, sizeof event.name.name, "boss");
        level().levelClock = time;
        (void)level().runScriptEvent(event);
    };
    run(1.0f, Level::kEventCheckPoint);
    ASSERT_TRUE(Level::Level::checkpointSaved());
    run(2.0f, Level::kEventKillHero);
    ASSERT_TRUE(level().fadeActive && level().endAfterFade);
    run(3.0f, Level::kEventCheckPoint);
    EXPECT_FLOAT_EQ(Level::levelCheckpoint().state.levelClock, 1.0f);

    level().continueFromCheckpoint = true;
    level().start();
    EXPECT_FLOAT_EQ(level().levelClock, 1.0f);
    EXPECT_FALSE(level().fadeActive);
    EXPECT_FALSE(level().endAfterFade);
    EXPECT_FALSE(level().deathCamActive);
}

TEST_F(MechanicTest, KillChainsRunOutForPlayersInTheLevel) {
    GameState& game = *GameState::instance();
    game.players[0].killChainTimerMs = 15;
    game.players[0].killChainCount = 3;
    game.players[1].killChainTimerMs = 500;
    game.players[1].killChainCount = 2;
    level().addExcepPlayers[1] = true;
    tick();
    EXPECT_EQ(game.players[0].killChainTimerMs, 5);
    EXPECT_EQ(game.players[0].killChainCount, 3);
    EXPECT_EQ(game.players[1].killChainCount, 0);
    tick();
    EXPECT_EQ(game.players[0].killChainTimerMs, 0);
    EXPECT_EQ(game.players[0].killChainCount, 0);
}

TEST_F(MechanicTest, LoadReplacesTheLastLevelsTypesAndMaterials) {
    addType("old");
    combatLists().collisionMaterials.push_back({});
    writeTuning("");
    std::filesystem::create_directories("data/assets/decals");
    std::ofstream("data/assets/decals/CollisionParticles.dat")
        << "stone:\nsparks\n[NULL,1]\n\n\nmetal:\nsparks\n[NULL,1]\n\n\n";
    const auto archive = CombatTest::makeArchive(
        {{"assets/enemies/grunt.enm", "HP: 10\n"}, {"assets/projectiles/frag.txt", "\n"}});
    ASSERT_NE(archive, nullptr);
    CombatTest::FixtureAssets assets;
    testing::internal::CaptureStdout();
    mechanic->load(*archive, {u"MUTED grunt"}, assets, "data/levels/x/x");
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(combatLists().enemyTypes.size(), 1u);
    EXPECT_EQ(combatLists().enemyTypes[0].hitPoints, 10.0f);
    EXPECT_EQ(combatLists().collisionMaterials.size(), 2u);
    EXPECT_EQ(mechanic->levelPath, "data/levels/x/x");
    ASSERT_EQ(mechanic->projectileDefs.size(), 1u);
    EXPECT_EQ(mechanic->projectileDefs[0].name, "frag");
    size_t at = 0;
    for (const char* step : {"load - 1", "load - 2", "load - 3", "enemy: 0 - before", "enemy: 0 - after", "load - 4",
                             "load - 5"}) {
        const size_t found = out.find(step, at);
        ASSERT_NE(found, std::string::npos) << step;
        at = found;
    }
    EXPECT_EQ(out.find("load - 4"), out.rfind("load - 4")) << "one progress line per step";
}

TEST_F(MechanicTest, DetailFactorsScaleTheSquaredDistanceByTheirReciprocal) {
    writeTuning("199:2\n200:4\n");
    const int kept = Tolm::startupSettings.levelOfDetail;
    const float expected[3] = {1.0f, 0.25f, 0.0625f};
    for (int lod = 0; lod < 3; ++lod) {
        Tolm::startupSettings.levelOfDetail = lod;
        EXPECT_EQ(Level::MapSettings::fromShell().lodDistanceScale(), expected[lod]) << "detail setting " << lod;
    }
    Tolm::startupSettings.levelOfDetail = kept;
}

// The script's LOD_MAX_DIST_MUL stretches the enemies' farthest level of detail as it does the
// map's LOD objects': with levels at 10 and 20 units, an enemy 30 units away is drawn with the
// far level, and with the factor 2 (20 x 2 = 40 units) with the near one.
TEST_F(MechanicTest, TheLevelsLodFactorStretchesTheEnemiesFarthestLevel) {
    EnemyType& type = addType("grunt");
    type.lodDistances = {10.0f, 20.0f};
    const Tolm::Vec3 eye{0.0f, 0.0f, 0.0f};
    const Tolm::Vec3 enemy{30.0f, 0.0f, 0.0f};
    EXPECT_EQ(mechanic->detailLevel(type, enemy, level(), eye), 1);
    level_->realScript = true;
    Level::LevelScriptEvent lodFactor(0.0f, Level::kEventLodDistance, 0);
    lodFactor.value.value = 2.0f;
    level().runScriptEvent(lodFactor);
    EXPECT_EQ(mechanic->detailLevel(type, enemy, level(), eye), 0);
    EXPECT_EQ(mechanic->detailLevel(type, {41.0f, 0.0f, 0.0f}, level(), eye), 1);
}

}  // namespace SpawnTest

namespace SpawnTest {

// The players' weapons as the combat manager loads, asks, resets and keeps them.
class MechanicWeaponsTest : public SpawnFixture {
protected:
    void SetUp() override {
        SpawnFixture::SetUp();
        std::filesystem::create_directories("levels");
        std::ofstream("levels/l1_usedavatars") << "shotgun\n";
        mechanic->levelPath = "levels/l1";
        auto archive = CombatTest::makeArchive(
            {{"assets/guns/_pistol.gun", "INFINITE_CLIPS\nClip Size: 12\nMuzzle ID List: 4\n"},
             {"assets/guns/_std1.gun", "Clip Size: 30\nIcon ID: 3\nNO_DEATH_CAMERA\nProjectile Name: grenade\n"
                                      "Projectiles Num: STD\n"},
             {"assets/guns/shotgun.gun", "SHOTGUN_LOGIC\nClip Size: 6\n"}});
        NullAssets assets;
        mechanic->loadWeapons(*archive, assets, &level());
    }
};

TEST_F(MechanicWeaponsTest, LoadsTheStandardWeaponsAndTheLevelsList) {
    std::vector<std::string> names;
    for (const auto& entry : mechanic->playerWeapons.slots[0].weapons) names.push_back(entry.first);
    EXPECT_EQ(names, (std::vector<std::string>{"_pistol", "shotgun", "std"}));
    EXPECT_EQ(weaponDefs().size(), 6u);
    EXPECT_EQ(dynamic_cast<ShotgunInstance*>(mechanic->playerWeapons.slots[0].find("shotgun"))->def->name, "shotgun");
}

TEST_F(MechanicWeaponsTest, LevelAsksAboutTheWeaponInHand) {
    Level::LevelCombat& combat = *mechanic;
    EXPECT_EQ(combat.weaponStatus(0).iconId, -1);
    EXPECT_FALSE(combat.deathCameraAllowed(0));
    combat.changeWeapon(0, "STD");
    EXPECT_EQ(combat.currentWeaponName(0), "_std1");
    EXPECT_EQ(combat.weaponStatus(0).iconId, 2);
    EXPECT_EQ(combat.ammoInClip(0), 30);
    EXPECT_FALSE(combat.deathCameraAllowed(0));
    EXPECT_TRUE(combat.currentWeaponLook(0).exists);
    combat.changeWeapon(1, "_pistol");
    EXPECT_TRUE(combat.infiniteClips(1));
    EXPECT_TRUE(combat.deathCameraAllowed(1));
    // The pistol's muzzle list names variant 4 only.
    EXPECT_EQ(combat.pickMuzzleVariant(1, -1), 4);
    combat.holdWeapons(true);
    EXPECT_TRUE(mechanic->playerWeapons.holdFire);
    combat.setWeaponBob(false);
    combat.setWeaponLight(true);
    EXPECT_FALSE(mechanic->playerWeapons.weaponBob);
    EXPECT_TRUE(mechanic->playerWeapons.weaponLight);
}

// A weapon's muzzle list names the variants the HUD draws as its numbered flash pictures. The
// number of one at the int's top overflowed as the HUD took the next number for its picture.
TEST_F(SpawnFixture, AMuzzleVariantAtTheIntsTopFindsNoFlashPicture) {
    auto archive = CombatTest::makeArchive({{"assets/guns/_pistol.gun", "MUZZLE_2D\nMuzzle ID List: 2147483647\n"}});
    NullAssets assets;
    mechanic->loadWeapons(*archive, assets, &level());
    mechanic->changeWeapon(0, "_pistol");
    GameState::instance()->players[0].active = 1;
    level().startMuzzleFlash(0, 50);
    ASSERT_EQ(level().muzzleFlashVariant(0), 2147483647);
    Tolm::setDebuggerOutput(true);
    testing::internal::CaptureStderr();
    level().drawHud(0.0f, 0.0f, 0.0f);
    const std::string log = testing::internal::GetCapturedStderr();
    Tolm::setDebuggerOutput(false);
    EXPECT_NE(log.find("there is no HELPER_Muzzl2147483648 "), std::string::npos) << log;
}

// An enemy's hits on the hero leave blood marks of its HARM BEG variant plus a random part below
// HARM NUM. A first variant near the int's top overflowed that sum; it now stops there, a
// number beyond the HUD's marks, which draws none.
TEST_F(SpawnFixture, BloodMarkVariantsNearTheIntsTopStopThere) {
    auto archive = CombatTest::makeArchive({{"assets/enemies/brute.enm", "HARM BEG: 2147483646\nHARM NUM: 9\n"}});
    NullAssets assets;
    CombatLists lists;
    EnemyType brute;
    testing::internal::CaptureStdout();
    ASSERT_FALSE(brute.load(*archive, "data/assets/enemies/brute.enm", assets, false, lists));
    testing::internal::GetCapturedStdout();
    GameState::instance()->players[0].active = 1;
    for (int hit = 0; hit < 8; ++hit)
        level().heroHit(0.0f, 0.0f, brute.harmBeg, brute.harmNum, false, 1, true, true);
    ASSERT_FALSE(level().bloodSplats.empty());
    for (const Level::BloodSplat& splat : level().bloodSplats) EXPECT_GE(splat.variant, INT_MAX - 1);
    level().render();
}

TEST_F(MechanicWeaponsTest, LevelStartEmptiesTheHands) {
    mechanic->changeWeapon(-1, "std");
    mechanic->holdWeapons(true);
    mechanic->playerWeapons.slots[0].find("std")->clip = 3;
    mechanic->initLayers({}, level().map, "", level());
    EXPECT_EQ(mechanic->playerWeapons.currentWeapon(0), nullptr);
    EXPECT_FALSE(mechanic->playerWeapons.holdFire);
    EXPECT_TRUE(mechanic->playerWeapons.weaponBob);
    EXPECT_EQ(mechanic->playerWeapons.slots[0].find("std")->clip, 30);
    EXPECT_EQ(mechanic->hitSounds, HitSounds());
}

TEST_F(MechanicWeaponsTest, TickUpdatesAndCheckpointKeepsTheWeapons) {
    mechanic->changeWeapon(0, "std");
    PlayerControls::instance()->types[0] = kControlsMouse;
    // Raised over 0.5 s.
    tick(50);
    PlayerControls::instance()->current[0][kButtonFire] = 1;
    tick();
    EXPECT_EQ(mechanic->ammoInClip(0), 29) << "the tick fires the weapon in hand";
    PlayerControls::instance()->current[0][kButtonFire] = 0;
    level().saveCheckpoint();
    mechanic->changeWeapon(0, "shotgun");
    mechanic->playerWeapons.slots[0].find("std")->clip = 1;
    level().restoreCheckpoint();
    EXPECT_EQ(mechanic->currentWeaponName(0), "_std1");
    EXPECT_EQ(mechanic->playerWeapons.slots[0].pending, nullptr);
    EXPECT_EQ(mechanic->ammoInClip(0), 29);
    // A grenade thrown without a throw model leaves at once as a live projectile.
    ProjectileDef grenade;
    grenade.name = "grenade";
    grenade.detonationTime = 3.0f;
    mechanic->projectileDefs.push_back(grenade);
    tick(10);
    PlayerControls::instance()->current[0][kButtonThrow] = 1;
    tick();
    EXPECT_EQ(mechanic->projectiles.size(), 1u);
    EXPECT_EQ(GameState::instance()->players[0].grenadesUsed, 1);
    mechanic->unload();
    EXPECT_TRUE(weaponDefs().empty());
    EXPECT_TRUE(weaponCheckpoint().slots[0].weapons.empty());
}

}  // namespace SpawnTest
