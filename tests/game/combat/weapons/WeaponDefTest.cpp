/*
 * Each test packs ".gun" text into an archive in memory, builds a WeaponDef from it and checks the
 * fields, so the parser is tested without files on disk. The table of cases covers the text rules:
 * defaults, flag words, blanks inside values and keys that contain one another. Single tests
 * follow for the throw model cache, UTF-16 text and a missing file. The last ones call bindNodes,
 * which looks up the projectile and, once a model is set, takes the node matrices from it. Log
 * lines are checked by capturing stderr around the call that writes them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "CombatFixtures.h"
#include "engine/core/Log.h"
#include "game/combat/weapons/ProjectileDef.h"
#include "game/combat/weapons/WeaponDef.h"

namespace {

using CombatTest::FixtureAssets;
using CombatTest::makeArchive;

// Notes the path of each throw model asked for. The pointer it returns is the address of its own
// list, good only for a comparison with null: there is no model behind it to read.
class CountingCache final : public ThrowModelCache {
public:
    Tolm::Object* getModel(const std::string& path) override {
        requests.push_back(path);
        return reinterpret_cast<Tolm::Object*>(&requests);
    }
    std::vector<std::string> requests;
};

// The text becomes the whole of rifle.gun. The check also gets the assets, because some cases look
// at which sounds and objects were asked for rather than at the definition.
struct GunCase {
    const char* name;
    const char* text;
    std::function<void(const WeaponDef&, const FixtureAssets&)> check;
};

class GunFile : public ::testing::TestWithParam<GunCase> {};

// The definition is built while the archive, assets and cache are alive, and the check runs before
// they go. A failure inside a check's lambda counts for the case that is running.
TEST_P(GunFile, Reads) {
    const GunCase& c = GetParam();
    auto archive = makeArchive({{"assets/guns/rifle.gun", c.text}});
    FixtureAssets assets;
    CountingCache cache;
    const WeaponDef weapon(assets, &cache, "rifle", *archive);
    c.check(weapon, assets);
}

const GunCase kGunCases[] = {
    {"OneLineKeepsTheDefaults", "Clip Size: 30",
     [](const WeaponDef& w, const FixtureAssets&) {
         // The text has no line end, so this also shows that an unfinished last line is read. The
         // values below are what a definition holds when its file says nothing about them.
         EXPECT_EQ(w.clipSize, 30);
         EXPECT_EQ(w.damage, 1.0f);
         EXPECT_EQ(w.autoShootTime, 0.075f);
         EXPECT_EQ(w.reloadTime, 1.0f);
         EXPECT_EQ(w.reloadStartFrame, 0.0f);
         EXPECT_EQ(w.reloadEndFrame, 15.0f);
         EXPECT_EQ(w.projectilesNum, 3);
         EXPECT_EQ(w.muzzleSize, 2.0f);
         EXPECT_EQ(w.decalsSize, 0.5f);
         EXPECT_TRUE(w.tracing);
         EXPECT_EQ(w.logic, 0);
         EXPECT_EQ(w.iconId, 1);
         EXPECT_EQ(w.cursorLeft, -1000.0f);
         EXPECT_EQ(w.projectileType, -1);
         EXPECT_EQ(w.minigunBarrelThreshold, 1500);
         EXPECT_FALSE(w.nodesBound);
     }},
    {"StdInCapitalsOnly", "Projectiles Num: STD\n",
     [](const WeaponDef& w, const FixtureAssets&) { EXPECT_EQ(w.projectilesNum, -1); }},
    {"StdInLowerCaseIsNoNumber", "Projectiles Num: std\n",
     [](const WeaponDef& w, const FixtureAssets&) { EXPECT_EQ(w.projectilesNum, 0); }},
    {"IdsCountFromOne", "Icon ID: 3\nTargeter ID:\n",
     [](const WeaponDef& w, const FixtureAssets&) {
         // The file counts from 1 and the field from 0, so 3 becomes 2. A key with an empty value
         // ends at -1.
         EXPECT_EQ(w.iconId, 2);
         EXPECT_EQ(w.targeterId, -1);
     }},
    {"SoundNamesLoseTheirBlanks", "Shoot Sound Volume: 0.5\nShoot Sound: gun shot.wav\nReload Sound:re load.wav\n",
     [](const WeaponDef& w, const FixtureAssets& a) {
         EXPECT_EQ(w.shootVolume, 0.5f);
         // The list follows the order of the lines and holds two names only: the volume line
         // contains "Shoot Sound" too, but its 0.5 was not asked for as a sound.
         EXPECT_EQ(a.sounds, (std::vector<std::string>{"gunshot.wav", "reload.wav"}));
         EXPECT_NE(w.shootSound, nullptr);
         EXPECT_NE(w.reloadSound, nullptr);
         EXPECT_EQ(w.emptySound, nullptr);
     }},
    {"RumbleLineSetsOnlyTheRumble", "PROJECTILES_FIRE_RUMBLE\n",
     [](const WeaponDef& w, const FixtureAssets&) {
         // The longer word contains PROJECTILES_FIRE, so a plain search for the shorter one would
         // set the wrong flag.
         EXPECT_TRUE(w.projectilesFireRumble);
         EXPECT_FALSE(w.projectilesFire);
     }},
    {"FirstFlagWordOfALineWins", "SHOTGUN_LOGIC TANK_LOGIC\nTRACING_OFF\nTRAIL DELAYED_FIRE\n",
     [](const WeaponDef& w, const FixtureAssets&) {
         // One line sets one flag, and the parser's order decides, not the text's: on the third
         // line TRAIL stands first, yet DELAYED_FIRE is the one taken.
         EXPECT_EQ(w.logic, 1);
         EXPECT_FALSE(w.tracing);
         EXPECT_TRUE(w.delayedFire);
         EXPECT_FALSE(w.trail);
     }},
    {"TankLogic", "TANK_LOGIC\nHeat BuildUp: 0.1\n",
     [](const WeaponDef& w, const FixtureAssets&) {
         EXPECT_EQ(w.logic, 2);
         EXPECT_FLOAT_EQ(w.heatBuildUp, 0.1f);
     }},
    {"MuzzleListsAppend", "Muzzle ID List: 1, 2\nMuzzle ID List: 5\n",
     [](const WeaponDef& w, const FixtureAssets&) { EXPECT_EQ(w.muzzleIds, (std::vector<int32_t>{1, 2, 5})); }},
    // The longer keys are tried before the reload frames they contain.
    {"ReloadFramesByTheirOwnKeys",
     "PreReload Start Frame: 3\nPostReload End Frame: 9\nReload Start Frame: 4\nReload End Frame: 8\n",
     [](const WeaponDef& w, const FixtureAssets&) {
         EXPECT_EQ(w.preReloadStartFrame, 3.0f);
         EXPECT_EQ(w.postReloadEndFrame, 9.0f);
         EXPECT_EQ(w.reloadStartFrame, 4.0f);
         EXPECT_EQ(w.reloadEndFrame, 8.0f);
     }},
    // The projectile frames read the text as it stands, the other numbers without blanks.
    {"BlanksInsideNumbers", "Projectile Cook Frame: 1 5\nDamage: 1 5\n",
     [](const WeaponDef& w, const FixtureAssets&) {
         // Read as it stands, "1 5" stops at the blank and gives 1; with the blank removed it
         // becomes 15.
         EXPECT_EQ(w.projectileCookFrame, 1.0f);
         EXPECT_EQ(w.damage, 15.0f);
     }},
    // A value holding an earlier key's text is taken for that key.
    {"EarlierKeyInTheValueDecides", "Projectile Name: Damage\n",
     [](const WeaponDef& w, const FixtureAssets&) {
         // The line goes to the damage key, so the name stays empty. The word "Damage" is no
         // number, which gives 0 in place of the default 1.
         EXPECT_EQ(w.projectileName, "");
         EXPECT_EQ(w.damage, 0.0f);
     }},
    {"ColonWithoutKeyMayHoldAFlag", "note: INFINITE_CLIPS\nClip Size 30\n",
     [](const WeaponDef& w, const FixtureAssets&) {
         // A colon does not keep a line from being searched for flag words. The second line has a
         // key but no colon, so its 30 is ignored and the clip size keeps its default of -1.
         EXPECT_TRUE(w.infiniteClips);
         EXPECT_EQ(w.clipSize, -1);
     }},
    {"Models", "Weapon object: weapons/rifle.3DN\nThrow object: weapons/throw.3DN\n",
     [](const WeaponDef&, const FixtureAssets& a) {
         // Only the weapon object goes through the assets; the throw object went to the cache
         // passed beside them. The path in the file gets "data/assets/" put before it and keeps
         // its capitals.
         EXPECT_EQ(a.objectRequests, (std::vector<std::string>{"data/assets/weapons/rifle.3DN"}));
     }},
    {"NamesAndLimits",
     "Projectile Name: grenade\nProjectile Node: Hand R\nCursor Boundary Top: 0.8\nRecoil Particle Name: smoke\n"
     "AutoShoot Time: -0.2\nMinigun Barrel Threshold: 10\n",
     [](const WeaponDef& w, const FixtureAssets&) {
         EXPECT_EQ(w.projectileName, "grenade");
         // Node names lose their blanks as sound names do.
         EXPECT_EQ(w.projectileNode, "HandR");
         EXPECT_EQ(w.cursorTop, 0.8f);
         // Each cursor limit is set on its own: giving the top leaves the bottom at its default.
         EXPECT_EQ(w.cursorBottom, -1000.0f);
         EXPECT_EQ(w.recoilParticleName, "smoke");
         EXPECT_EQ(w.autoShootTime, -0.2f);
         EXPECT_EQ(w.minigunBarrelThreshold, 10);
     }},
};

// The case's name becomes the last part of the test's name, so it must be unique in the table and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, GunFile, ::testing::ValuesIn(kGunCases),
                         [](const ::testing::TestParamInfo<GunCase>& info) { return std::string(info.param.name); });

TEST(WeaponDef, ThrowModelComesFromTheSharedCache) {
    auto archive = makeArchive({{"assets/guns/grenade.gun", "Throw object: throw.3DN\n"}});
    FixtureAssets assets;
    CountingCache cache;
    const WeaponDef weapon(assets, &cache, "grenade", *archive);
    EXPECT_EQ(cache.requests, (std::vector<std::string>{"data/assets/throw.3DN"}));
    EXPECT_NE(weapon.throwModel, nullptr);
    EXPECT_TRUE(assets.objectRequests.empty());
}

TEST(WeaponDef, UnicodeFileIsRead) {
    // UTF-16 little-endian with its mark.
    std::string bytes = "\xFF\xFE";
    // Every character becomes two bytes, itself and then a zero. The braces matter: with
    // parentheses the string constructor would take the character as a count of zeros.
    for (char c : std::string("Clip Size: 6\r\nSNIPER_MAG\r\n")) bytes += std::string{c, '\0'};
    auto archive = makeArchive({{"assets/guns/sniper.gun", bytes}});
    FixtureAssets assets;
    const WeaponDef weapon(assets, nullptr, "sniper", *archive);
    EXPECT_EQ(weapon.clipSize, 6);
    EXPECT_TRUE(weapon.sniperMag);
}

// Entry names are lower case: a name with capitals never finds its file.
TEST(WeaponDef, MissingFileKeepsTheDefaultsAndIsLogged) {
    auto archive = makeArchive({{"assets/guns/rifle.gun", "Clip Size: 30\n"}, {"assets/other/tank.gun", "Clip Size: 5\n"}});
    // Each name misses in its own way: "tank" exists only in another folder, "Rifle" differs by a
    // capital and "rifl" is only the beginning of an entry's name.
    for (const char* name : {"tank", "Rifle", "rifl"}) {
        SCOPED_TRACE(name);
        FixtureAssets assets;
        Tolm::setDebuggerOutput(true);
        // The constructor writes the line, so the capture has to be open before the definition is
        // built.
        testing::internal::CaptureStderr();
        const WeaponDef weapon(assets, nullptr, name, *archive);
        const std::string log = testing::internal::GetCapturedStderr();
        Tolm::setDebuggerOutput(false);
        EXPECT_EQ(weapon.clipSize, -1);
        EXPECT_NE(log.find(std::string("weapon ") + name + " has no file assets/guns/" + name + ".gun"),
                  std::string::npos)
            << log;
    }
    FixtureAssets assets;
    // The exact name works on the same archive, so the misses above come from the names and not
    // from a broken archive.
    EXPECT_EQ(WeaponDef(assets, nullptr, "rifle", *archive).clipSize, 30);
}

// A rifle with the lowered, cover and barrel nodes and a camera at (0, -12, 1) with the
// node's own axes.
Loader::Scene3DN rifleModel(bool withHide) {
    Loader::Scene3DN scene;
    scene.frames = 20.0f;
    scene.fps = 30.0f;
    scene.layerNames = {"0"};
    CombatTest::addBoxNode(scene, "gun", 0, {0, 0, 0}, 0.1f);
    // Leaving HIDE out gives the model without a lowered pose, for which the binding test expects
    // no offset.
    if (withHide) CombatTest::addBoxNode(scene, "HIDE", 0, {1, 2, 3}, 0.01f);
    CombatTest::addBoxNode(scene, "COVER", 0, {0, -1, 0}, 0.01f);
    CombatTest::addBoxNode(scene, "Gun_smoke", 0, {0, 5, 0}, 0.01f);
    const int camera = CombatTest::addBoxNode(scene, "Camera001", 0, {0, -12, 1}, 0.01f);
    Loader::Scene3DN::Camera lens;
    lens.fovDegrees = {60.0f};
    scene.cameras.push_back(lens);
    scene.nodes[static_cast<size_t>(camera)].camera = 1;
    scene.nodes[static_cast<size_t>(camera)].mesh = 0;
    return scene;
}

void expectNear(const Tolm::Vec3& a, const Tolm::Vec3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

TEST(WeaponDef, BindsNodesOnceTheModelIsReady) {
    Tolm_render::NullRender render;
    auto archive = makeArchive({{"assets/guns/rifle.gun", "Weapon object: rifle.3DN\nProjectile Name: shell\n"}});
    // The projectile's type is its index in this list, so "shell" has to come out as 1. Placing it
    // second tells a real match from a plain 0.
    std::vector<ProjectileDef> projectiles(2);
    projectiles[0].name = "grenade";
    projectiles[1].name = "shell";
    for (const bool withHide : {true, false}) {
        SCOPED_TRACE(withHide);
        // Declared before the weapon, which later holds a bare pointer to its object, so the model
        // is destroyed after it.
        CombatTest::LoadedModel model(rifleModel(withHide));
        FixtureAssets assets;
        WeaponDef weapon(assets, nullptr, "rifle", *archive);
        // Before the model is there only the projectile is resolved.
        weapon.bindNodes(projectiles);
        EXPECT_EQ(weapon.projectileType, 1);
        EXPECT_FALSE(weapon.nodesBound);

        // Setting the pointer by hand takes the place of a finished load; the same call as before
        // now finds nodes to bind.
        weapon.weaponModel = &model.object;
        weapon.bindNodes(projectiles);
        ASSERT_TRUE(weapon.nodesBound);
        // A model without HIDE still counts as bound, and its lowered pose then has no offset.
        expectNear(weapon.hideNode.translation(), withHide ? Tolm::Vec3{1, 2, 3} : Tolm::Vec3{0, 0, 0});
        expectNear(weapon.coverNode.translation(), {0, -1, 0});
        expectNear(weapon.smokeNode.translation(), {0, 5, 0});
        // The camera turns the node's axes to the view's (node x to view y, y to z, z to -x);
        // cameraNode maps model points into that view, the camera itself to the origin.
        expectNear(weapon.cameraNode.transformPoint({0, -12, 1}), {0, 0, 0});
        expectNear(weapon.cameraNode.transformPoint({1, -12, 1}), {0, 1, 0});
        expectNear(weapon.cameraNode.transformPoint({0, -11, 1}), {0, 0, 1});
        expectNear(weapon.cameraNode.transformPoint({0, -12, 2}), {-1, 0, 0});
    }
}

TEST(WeaponDef, UnknownProjectileIsLoggedOnce) {
    auto archive = makeArchive({{"assets/guns/rifle.gun", "Projectile Name: rocket\n"}});
    FixtureAssets assets;
    WeaponDef weapon(assets, nullptr, "rifle", *archive);
    // One unnamed definition, so the lookup goes through a list that is not empty and still finds
    // no "rocket".
    const std::vector<ProjectileDef> projectiles(1);
    Tolm::setDebuggerOutput(true);
    testing::internal::CaptureStderr();
    // No model is set, so the nodes stay unbound and every call comes back to the unresolved name.
    // Only the first may log it.
    for (int i = 0; i < 3; ++i) weapon.bindNodes(projectiles);
    const std::string log = testing::internal::GetCapturedStderr();
    Tolm::setDebuggerOutput(false);
    EXPECT_EQ(weapon.projectileType, -1);
    const std::string line = "weapon rifle: no projectile file for \"rocket\"";
    ASSERT_NE(log.find(line), std::string::npos) << log;
    // The second search starts one character after the first hit, so finding nothing means that
    // the line was written exactly once.
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << log;
}

}  // namespace
