/*
 * Sets up a level with models, tweaks and one projectile, and lets tests build weapons from text
 * and drive them with input. A test calls define, then arm, then changes the input with press,
 * release or hold; nothing reaches a weapon until tick polls the controls and updates each armed
 * weapon. The set of held inputs is shared by these calls and lets TearDown let go of whatever is
 * left.
 */
#include "WeaponFixture.h"

#include <algorithm>

#include "ShellFiles.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/Tweaks.h"
#include "game/state/GameState.h"

namespace WeaponTest {

namespace {

// Lives from SetUp to TearDown, which still writes to it and so deletes it last.
ShellFolder* folder = nullptr;

// A virtual pad's triggers rest at the bottom of their axes: at 0 they read half pressed.
constexpr int16_t kTriggerRest = -32768;

// Node matrices carry the translation in the fourth row, unlike the fixture's camera, which the
// pose tests fill with its position in the fourth column.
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
    // The height tells the layers apart: the box of layer 3 lies at z = 0.3.
    for (int layer = 0; layer <= 12; ++layer)
        CombatTest::addBoxNode(scene, ("part" + std::to_string(layer)).c_str(), layer,
                               {0.0f, 1.0f, 0.1f * static_cast<float>(layer)}, 0.05f);
    const int muzzle = CombatTest::addBoxNode(scene, "muzzle", 0, {0.0f, 0.0f, 0.0f}, 0.01f);
    // Frames 0 to 60 make 61 matrices. They are all alike, so the muzzle stays put whatever frame
    // is playing.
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
    // The height gives away the frame a position was taken from: z = 0.5 is frame 5. Both ends
    // count, hence 21 matrices.
    for (int f = 0; f <= 20; ++f) frames.push_back(translation(0.0f, 1.0f, 0.1f * static_cast<float>(f)));
    return scene;
}

void WeaponFixture::SetUp() {
    LevelFixture::SetUp();
    begin();
    folder = new ShellFolder();
    // A reserve of 200 rounds.
    folder->folder.write("data/game.twk", "header\n191:200\n");
    // Reads the file written just above, so the write has to come first.
    Tolm::loadTweaks();
    activatePlayers({0});
    gun = std::make_unique<CombatTest::LoadedModel>(gunModel());
    thrower = std::make_unique<CombatTest::LoadedModel>(throwModel());
    // The map holds bare pointers; the models belong to the fixture's members and must outlive
    // their entries here.
    assets.objects["data/assets/gun.3DN"] = &gun->object;
    assets.objects["data/assets/throw.3DN"] = &thrower->object;
    assets.objects["data/assets/missing.3DN"] = &missing;
    ProjectileDef grenade;
    grenade.name = "grenade";
    grenade.detonationTime = 3.0f;
    host.projectiles.push_back(grenade);
}

void WeaponFixture::TearDown() {
    // Instances were made from the definitions, so they go first.
    weapons.clear();
    defs.clear();
    // Nothing stays pressed into the next test.
    while (!down_.empty()) release(*down_.begin());
    end();
    LevelFixture::TearDown();
    // The reserve line is taken out and the file read again while the folder still exists.
    folder->folder.write("data/game.twk", "header\n");
    Tolm::loadTweaks();
    delete folder;
    folder = nullptr;
}

WeaponDef& WeaponFixture::define(const std::string& name, const std::string& text) {
    // The archive writer refuses empty entries.
    auto archive = CombatTest::makeArchive({{"assets/guns/" + name + ".gun", text.empty() ? "\n" : text}});
    // The same object serves as the asset loader and as the throw model cache. The list holds
    // pointers, so a returned reference stays valid when later definitions make it grow.
    defs.push_back(std::make_unique<WeaponDef>(assets, &assets, name, *archive));
    return *defs.back();
}

WeaponInstance& WeaponFixture::arm(WeaponDef& def, int player) {
    weapons.push_back(createWeaponInstance(def, player, &level(), &host));
    WeaponInstance& w = *weapons.back();
    w.cover(false, 0.0f);
    return w;
}

ControlsTest::VirtualPad& WeaponFixture::plugPad() {
    ControlsTest::VirtualPad& pad = attachPad();
    padAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, kTriggerRest);
    padAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, kTriggerRest);
    return pad;
}

void WeaponFixture::armMouseAndPadPlayers() {
    activatePlayers({0, 1});
    plugPad();
    pollButtons();
    // A failed ASSERT leaves only this helper, not the test that called it, which would go on
    // without armed weapons.
    ASSERT_EQ(PlayerControls::instance()->deviceType(1), kControlsPad);
    WeaponDef& rifle = define("rifle", "");
    arm(rifle, 0);
    arm(rifle, 1);
}

void WeaponFixture::press(Press input) {
    down_.insert(input);
    send(input, true);
}

// The input is taken by value: TearDown passes the set's own first element, which the erase
// destroys before send uses it.
void WeaponFixture::release(Press input) {
    down_.erase(input);
    send(input, false);
}

// Pad inputs need a pad plugged in before, since at(0) throws when there is none.
void WeaponFixture::send(Press input, bool down) {
    const int16_t trigger = down ? 32767 : kTriggerRest;
    switch (input) {
    case Press::LeftButton: mouseButton(SDL_BUTTON_LEFT, down); break;
    case Press::RightButton: mouseButton(SDL_BUTTON_RIGHT, down); break;
    case Press::MiddleButton: mouseButton(SDL_BUTTON_MIDDLE, down); break;
    case Press::KeyG: key(SDL_SCANCODE_G, down); break;
    case Press::PadTrigger: padAxis(pads_.at(0), SDL_CONTROLLER_AXIS_TRIGGERRIGHT, trigger); break;
    case Press::PadLeftTrigger: padAxis(pads_.at(0), SDL_CONTROLLER_AXIS_TRIGGERLEFT, trigger); break;
    case Press::PadShoulder: padButton(pads_.at(0), SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, down); break;
    case Press::AltButton: break;  // written by the poll
    }
}

void WeaponFixture::hold(std::initializer_list<int> buttons) {
    // The index is the logical button's number, so the order must match fire, alternative, throw
    // and reload.
    constexpr Press kByButton[4] = {Press::LeftButton, Press::AltButton, Press::KeyG, Press::RightButton};
    for (int b = 0; b < 4; ++b) {
        const bool wanted = std::find(buttons.begin(), buttons.end(), b) != buttons.end();
        // Only changes are sent: holding fire in two calls running presses it once. Inputs outside
        // the table, such as the pad's, are left alone.
        if (wanted && !down_.count(kByButton[b])) press(kByButton[b]);
        if (!wanted && down_.count(kByButton[b])) release(kByButton[b]);
    }
}

void WeaponFixture::pollButtons() {
    pollControls();
    if (down_.count(Press::AltButton)) PlayerControls::instance()->current[0][kButtonAltFire] = 1;
}

void WeaponFixture::tick(int count) {
    for (int i = 0; i < count; ++i) {
        // One poll serves all weapons of a tick, so both players' weapons see the same state of
        // the buttons.
        pollButtons();
        for (auto& w : weapons) w->update(holdFire, bob, camera, 60.0f, 0.0f);
    }
}

// Hands out the game's own record, so what a test writes here is what the weapons find.
PlayerInfo& WeaponFixture::info(int player) { return GameState::instance()->players[player]; }

}  // namespace WeaponTest
