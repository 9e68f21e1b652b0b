/*
 * Holds the built sample content to exact figures, so that a change to a weapon, projectile, model
 * or level file, or to the code that reads them, shows up. The load test goes from the packed
 * archive to projectile definitions, then to one weapon per name in the level's list, and binds
 * each weapon to those projectiles. The model test loads 3DN files from the run folder and lets a
 * weapon take its nodes from one of them. The remaining tests run the level tool on loose files
 * and look at its report, or sort paths into file kinds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "CombatFixtures.h"
#include "engine/core/Log.h"
#include "engine/files/MemFile.h"
#include "engine/files/TempFolder.h"
#include "game/combat/CombatCheck.h"
#include "game/combat/weapons/LevelWeapons.h"
#include "game/combat/weapons/ProjectileDef.h"
#include "game/combat/weapons/WeaponDef.h"
#include "game/level/LevelToolRun.h"

namespace {

namespace fs = std::filesystem;

// Root of the loose content files; the packed archive and the built models are read under
// TOLM_RUN_DIR instead.
const std::string kContent = TOLM_CONTENT_DIR;

// A file that cannot be opened reads as no bytes, which fails the check by path. The function
// returns a value, so it cannot use an ASSERT: the caller still gets a blob, an empty one.
std::unique_ptr<Blob> sampleArchive() {
    const fs::path path = fs::path(TOLM_RUN_DIR) / "data" / "ai.zip";
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_FALSE(bytes.empty()) << path;
    return std::make_unique<Blob>("ai.zip", std::move(bytes), nullptr);
}

// Every weapon of the sample level has its file in the packed archive, and its projectile.
TEST(WeaponSample, LevelWeaponsLoadWithoutComplaint) {
    auto archive = sampleArchive();
    CombatTest::FixtureAssets assets;
    std::vector<ProjectileDef> projectiles;
    // The projectiles come first because bindNodes takes the finished list, and a weapon's
    // projectileType is an index into it.
    loadProjectileDefs(*archive, assets, projectiles);
    ASSERT_EQ(projectiles.size(), 3u);
    const std::vector<std::string> names = readLevelWeaponNames(kContent + "/data/levels/level23/");
    // Has to stop the test on a mismatch: the checks below pick weapons by their place in this
    // list, from the pistol at 0 to the carbine at 7.
    ASSERT_EQ(names.size(), 8u);
    // Debugger output is on just while the weapons load. Text that reaches stderr as one is built
    // or bound fails the test.
    Tolm::setDebuggerOutput(true);
    testing::internal::CaptureStderr();
    std::vector<std::unique_ptr<WeaponDef>> weapons;
    for (const std::string& name : names) {
        weapons.push_back(std::make_unique<WeaponDef>(assets, nullptr, name, *archive));
        weapons.back()->bindNodes(projectiles);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    Tolm::setDebuggerOutput(false);
    // The counts cover the eight weapons together, repeats included, so a request dropped or made
    // twice changes them.
    EXPECT_EQ(std::count(assets.objectRequests.begin(), assets.objectRequests.end(), "data/assets/rifle.3DN"), 6);
    EXPECT_EQ(std::count(assets.objectRequests.begin(), assets.objectRequests.end(), "data/assets/carbine.3DN"), 1);
    EXPECT_EQ(std::count(assets.sounds.begin(), assets.sounds.end(), "rifle_shot.wav"), 8);
    EXPECT_EQ(std::count(assets.sounds.begin(), assets.sounds.end(), "explosion.wav"), 3);

    const WeaponDef& pistol = *weapons[0];
    // A time below 0 gives one shot per press of the trigger, while a positive one repeats as long
    // as it is held.
    EXPECT_EQ(pistol.autoShootTime, -0.2f);
    EXPECT_TRUE(pistol.infiniteClips);
    for (size_t level = 1; level <= 4; ++level) {
        const WeaponDef& rifle = *weapons[level];
        EXPECT_EQ(rifle.clipSize, 30);
        EXPECT_EQ(rifle.damage, 5.0f);
        EXPECT_EQ(rifle.projectilesNum, -1);
        EXPECT_EQ(projectiles[static_cast<size_t>(rifle.projectileType)].name, "grenade");
    }
    const WeaponDef& shotgun = *weapons[5];
    // The logic number picks the weapon's behaviour: 1 for the shotgun and 2 for the tank, while
    // the pistol has 0.
    EXPECT_EQ(shotgun.logic, 1);
    EXPECT_TRUE(shotgun.shotgunFire);
    EXPECT_EQ(shotgun.clipSize, 6);
    const WeaponDef& tank = *weapons[6];
    EXPECT_EQ(tank.logic, 2);
    // Heat runs from 0 to 1, so at 0.1 a shot the tenth shot overheats the gun.
    EXPECT_FLOAT_EQ(tank.heatBuildUp, 0.1f);
    // Checked before the cast, since -1 as a size_t would be a huge index.
    ASSERT_GE(tank.projectileType, 0);
    const ProjectileDef& shell = projectiles[static_cast<size_t>(tank.projectileType)];
    EXPECT_EQ(shell.name, "shell");
    EXPECT_EQ(shell.speed, 80.0f);
    EXPECT_TRUE(shell.lowSpeedDetonation);
    // The carbine the mission ends with leaves tracers and recoil sparks, flashes flat on the
    // HUD and carries flares, whose icons are the first kind.
    const WeaponDef& carbine = *weapons[7];
    EXPECT_TRUE(carbine.trail);
    EXPECT_TRUE(carbine.muzzle2D);
    EXPECT_EQ(carbine.recoilParticleName, "sparks");
    ASSERT_GE(carbine.projectileType, 0);
    const ProjectileDef& flare = projectiles[static_cast<size_t>(carbine.projectileType)];
    EXPECT_EQ(flare.name, "flare");
    EXPECT_EQ(flare.iconId, 0);
}

// Gives an empty vector when the file cannot be read. The braces still choose the iterator-range
// constructor, because stream iterators do not convert to bytes.
std::vector<uint8_t> runFolderFile(const std::string& name) {
    std::ifstream in(fs::path(TOLM_RUN_DIR) / "data/assets" / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The sample rifle as the build makes it: its nodes bind, its muzzle flashes and light sit on
// their layers; the throw model has the node grenades leave from.
TEST(WeaponSample, ModelsHaveTheirNodesAndLayers) {
    Tolm_render::NullRender render;
    std::vector<uint8_t> rifleBytes = runFolderFile("rifle.3DN");
    std::vector<uint8_t> throwBytes = runFolderFile("throw.3DN");
    ASSERT_FALSE(rifleBytes.empty());
    ASSERT_FALSE(throwBytes.empty());
    // The memory files get a pointer into the vectors, which therefore stay unchanged in this
    // scope while the models load.
    Tolm::MemFile rifleFile(rifleBytes.data(), static_cast<int32_t>(rifleBytes.size()), Tolm::kFileRead, "rifle");
    Tolm::MemFile throwFile(throwBytes.data(), static_cast<int32_t>(throwBytes.size()), Tolm::kFileRead, "throw");
    Tolm::Object rifle;
    Tolm::Object hand;
    ASSERT_TRUE(rifle.load(&rifleFile, 0, nullptr));
    ASSERT_TRUE(hand.load(&throwFile, 0, nullptr));
    ASSERT_TRUE(rifle.isReady());
    ASSERT_TRUE(hand.isReady());
    EXPECT_GE(hand.findNode("ExpEmiter"), 0);
    // Thirteen layers have the indices 0 to 12, so the light is the last one. The flashes start at
    // index 1, which makes the number in each name equal its index.
    ASSERT_EQ(rifle.getLayerCount(), 13);
    for (int layer = 1; layer <= 5; ++layer) EXPECT_EQ(std::string(rifle.getLayerName(layer)), "flash" + std::to_string(layer));
    EXPECT_EQ(std::string(rifle.getLayerName(12)), "light");
    // The carbine's shot effect draws layer 13 alone: its tracer.
    std::vector<uint8_t> carbineBytes = runFolderFile("carbine.3DN");
    Tolm::MemFile carbineFile(carbineBytes.data(), static_cast<int32_t>(carbineBytes.size()), Tolm::kFileRead, "carbine");
    Tolm::Object carbine;
    ASSERT_TRUE(carbine.load(&carbineFile, 0, nullptr));
    ASSERT_EQ(carbine.getLayerCount(), 14);
    EXPECT_EQ(std::string(carbine.getLayerName(13)), "tracer");
    EXPECT_GE(carbine.findNode("Gun_smoke"), 0);

    auto archive = sampleArchive();
    CombatTest::FixtureAssets assets;
    // The map holds a plain pointer. The rifle is declared before the assets and the weapon, so it
    // is destroyed after them.
    assets.objects["data/assets/rifle.3DN"] = &rifle;
    WeaponDef weapon(assets, nullptr, "_std1", *archive);
    // The nodes come from the model, so they bind even with an empty projectile list.
    weapon.bindNodes({});
    ASSERT_TRUE(weapon.nodesBound);
    const Tolm::Vec3 smoke = weapon.smokeNode.translation();
    EXPECT_NEAR(smoke.y, 2.42f, 1e-4f);
    EXPECT_LT(weapon.hideNode.translation().z, -1.0f);
    EXPECT_GT(weapon.coverNode.translation().x, 0.6f);
    // The model's camera sits at its origin looking along +y; in the camera's frame the viewing
    // direction is the first axis, so the barrel end lies 2.42 ahead on it.
    const Tolm::Vec3 ahead = weapon.cameraNode.transformPoint(smoke);
    EXPECT_NEAR(ahead.x, 2.42f, 1e-4f);
}

TEST(WeaponSample, LevelToolChecksTheFiles) {
    const std::string assets = kContent + "/ai/assets/";
    const ToolRun run = runLevelTool("check " + assets + "guns/_pistol.gun " + assets + "guns/shotgun.gun " + assets +
                                     "guns/tank.gun " + assets + "projectiles/grenade " + assets + "projectiles/shell " +
                                     kContent + "/data/levels/level23/_usedavatars");
    EXPECT_EQ(run.status, 0) << run.out;
    // The last entry spans three lines, so it also checks the order of the level's list: _std4,
    // shotgun and tank follow one another, as weapons 4 to 6 do in the load test.
    for (const char* line :
         {"weapon _pistol logic 0 clip 12", "flags INFINITE_CLIPS", "weapon shotgun logic 1 clip 6",
          "flags SHOTGUN_FIRE", "weapon tank logic 2", "heat 0.100000", "projectile \"shell\" num 5",
          "projectile grenade speed 20.000000 gravity 10.000000 detonation 3.000000 bounce 0.500000",
          "low speed detonation off", "projectile shell speed 80.000000", "weapon _std4\nweapon shotgun\nweapon tank"})
        EXPECT_TRUE(has(run.out, line)) << line << "\n" << run.out;
}

// A weapon without its file is no data error: the game plays it with the defaults.
TEST(WeaponSample, LevelToolReadsAnyFileInAProjectilesFolder) {
    TempFolder folder;
    // The projectile is known by its folder and named without its extension: rocket.txt becomes
    // rocket. The .gun file exists but is empty, and the tool reports it as having no file, then
    // shows the defaults: logic 0 and clip -1, which means no clip to run out.
    const ToolRun run = runLevelTool("check " + folder.write("projectiles/rocket.txt", "SPEED: 5\n") + " " +
                                     folder.write("empty.gun", ""));
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(has(run.out, "projectile rocket speed 5.000000")) << run.out;
    EXPECT_TRUE(has(run.out, "weapon empty has no file assets/guns/empty.gun")) << run.out;
    EXPECT_TRUE(has(run.out, "weapon empty logic 0 clip -1")) << run.out;
}

TEST(WeaponSample, FileKinds) {
    struct Case {
        const char* name;
        CombatFileKind kind;
    };
    // The folder decides before the extension, so x.enm under projectiles is a projectile. The
    // folder's name must match in full and have a file after it, and .gun counts only at the very
    // end of the path.
    const Case kinds[] = {{"guns/rifle.gun", CombatFileKind::Weapon},
                          {"a/projectiles/grenade", CombatFileKind::Projectile},
                          {"projectiles/x.enm", CombatFileKind::Projectile},
                          {"projectiles", CombatFileKind::None},
                          {"projectile/grenade", CombatFileKind::None},
                          {"levels/level23/_usedavatars", CombatFileKind::UsedWeapons},
                          {"rifle.gun.txt", CombatFileKind::None}};
    for (const Case& c : kinds) EXPECT_EQ(combatFileKind(c.name), c.kind) << c.name;
}

}  // namespace
