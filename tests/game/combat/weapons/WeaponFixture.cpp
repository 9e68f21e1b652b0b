#include "WeaponFixture.h"

#include "ShellFiles.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/Tweaks.h"
#include "game/state/GameState.h"

namespace WeaponTest {

namespace {

ShellFolder* folder = nullptr;

Tolm::Matrix44 translation(float x, float y, float z) {
    Tolm::Matrix44 m;
    m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
    return m;
}

}  // namespace

Tolm::Object* ModelAssets::loadObject(const std::string& path) {
    const auto found = objects.find(path);
    return found == objects.end() ? nullptr : found->second;
}

Loader::Scene3DN gunModel() {
    Loader::Scene3DN scene;
    scene.fps = 100.0f;
    scene.frames = 60.0f;
    for (int layer = 0; layer <= 12; ++layer) scene.layerNames.push_back("layer" + std::to_string(layer));
    for (int layer = 0; layer <= 12; ++layer)
        CombatTest::addBoxNode(scene, ("part" + std::to_string(layer)).c_str(), layer,
                               {0.0f, 1.0f, 0.1f * static_cast<float>(layer)}, 0.05f);
    const int muzzle = CombatTest::addBoxNode(scene, "muzzle", 0, {0.0f, 0.0f, 0.0f}, 0.01f);
    scene.nodes[static_cast<size_t>(muzzle)].matrices.assign(61, translation(0.0f, 2.0f, 0.0f));
    return scene;
}

Loader::Scene3DN throwModel() {
    Loader::Scene3DN scene;
    scene.fps = 100.0f;
    scene.frames = 20.0f;
    scene.layerNames = {"hand"};
    const int emitter = CombatTest::addBoxNode(scene, "ExpEmiter", 0, {0.0f, 0.0f, 0.0f}, 0.01f);
    std::vector<Tolm::Matrix44>& frames = scene.nodes[static_cast<size_t>(emitter)].matrices;
    frames.clear();
    for (int f = 0; f <= 20; ++f) frames.push_back(translation(0.0f, 1.0f, 0.1f * static_cast<float>(f)));
    return scene;
}

void WeaponFixture::SetUp() {
    LevelFixture::SetUp();
    folder = new ShellFolder();
    // A reserve of 200 rounds.
    folder->folder.write("data/game.twk", "header\n191:200\n");
    Tolm::loadTweaks();
    activatePlayers({0});
    gun = std::make_unique<CombatTest::LoadedModel>(gunModel());
    thrower = std::make_unique<CombatTest::LoadedModel>(throwModel());
    assets.objects["data/assets/gun.3DN"] = &gun->object;
    assets.objects["data/assets/throw.3DN"] = &thrower->object;
    ProjectileDef grenade;
    grenade.name = "grenade";
    grenade.detonationTime = 3.0f;
    host.projectiles.push_back(grenade);
    for (int p = 0; p < 4; ++p) PlayerControls::instance()->types[p] = kControlsMouse;
}

void WeaponFixture::TearDown() {
    weapons.clear();
    defs.clear();
    LevelFixture::TearDown();
    folder->folder.write("data/game.twk", "header\n");
    Tolm::loadTweaks();
    delete folder;
    folder = nullptr;
}

WeaponDef& WeaponFixture::define(const std::string& name, const std::string& text) {
    // The archive writer refuses empty entries.
    auto archive = CombatTest::makeArchive({{"assets/guns/" + name + ".gun", text.empty() ? "\n" : text}});
    defs.push_back(std::make_unique<WeaponDef>(assets, &assets, name, *archive));
    return *defs.back();
}

WeaponInstance& WeaponFixture::arm(WeaponDef& def, int player) {
    weapons.push_back(createWeaponInstance(def, player, &level(), &host));
    WeaponInstance& w = *weapons.back();
    w.cover(false, 0.0f);
    return w;
}

void WeaponFixture::hold(std::initializer_list<int> buttons, int player) { held[player] = buttons; }

void WeaponFixture::pollButtons() {
    PlayerControls& controls = *PlayerControls::instance();
    for (int p = 0; p < 4; ++p) {
        for (int b = 0; b < PlayerControls::kButtons; ++b) {
            controls.previous[p][b] = controls.current[p][b];
            controls.current[p][b] = 0;
        }
        for (int b : held[p]) controls.current[p][b] = 1;
    }
}

void WeaponFixture::tick(int count) {
    for (int i = 0; i < count; ++i) {
        pollButtons();
        for (auto& w : weapons) w->update(holdFire, bob, camera, 60.0f, 0.0f);
    }
}

PlayerInfo& WeaponFixture::info(int player) { return GameState::instance()->players[player]; }

}  // namespace WeaponTest
