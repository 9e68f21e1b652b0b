// The game program as the player runs it, with one line per pass of the screens' run loop on
// standard output for the X-input road's driver: "pass SCREEN X Y ROUNDS PROMPT", the running
// screen's name, player 0's pointer in screen space, the rounds the main player has shot in
// this mission and 1 while the loading screen prompts the player to go on (else 0). The driver
// steers the pointer by what it reads here instead of guessing how the X server and the game
// scale its moves, and waits for what the game shows instead of sleeping.
//
// While a level runs, each pass line follows a "level ..." line of the main player's state
// and a "target NAME X Y" line for each living enemy in front of the camera (where the hit node
// it is shot through shows on the screen), so that the driver aims at what a player sees, and
// tells how many lamps the level's map handed to the engine with their own shadows. The
// summary's rank-up notice prints "notice TEXT" once, when it is shown whole. A level's end
// prints the flow tests' "level end" line, which the check of the saved files compares with
// the profile.
//
// The level's time runs on the passes: each pass moves the game's clock on by kPassMicros (eight
// of its 10 ms ticks, a player's 12.5 frames a second), whatever the frame costs, so that a
// loaded machine slows the play down instead of leaving the driver fewer looks at it. Outside
// the level (the menus' fades, the loads that wait on the loader's threads) the clock is the
// engine's.
#include <cstdio>

#include "LevelEndLine.h"
#include "ShadowedLightCount.h"
#include "app/Program.h"
#include "engine/core/Clock.h"
#include "engine/math/Screen.h"
#include "game/combat/CombatLists.h"
#include "game/combat/Mechanic.h"
#include "game/combat/QuickTimeEvent.h"
#include "game/level/Level.h"
#include "game/menus/Fade.h"
#include "game/menus/LoadingModul.h"
#include "game/menus/MissionSummary.h"
#include "game/modes/RunGameMode.h"
#include "game/shell/Modul.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/RunMode.h"
#include "game/shell/ShellClock.h"
#include "game/shell/StartupSettings.h"
#include "game/state/GameState.h"

namespace {

constexpr int64_t kPassMicros = 80000;

struct PassClock {
    bool inLevel = false;
    int64_t levelClock = 0;
    // The game's clock minus the engine's outside the level: the clock never steps back.
    int64_t offset = 0;
};

PassClock passClock;
XRoad::ShadowedLightCount shadowedLights;

int64_t engineClock() { return static_cast<int64_t>(Tolm::clock()); }
int64_t readClock() { return passClock.inLevel ? passClock.levelClock : engineClock() + passClock.offset; }

// The level's own screen, or a fade over it.
bool levelTimeRuns(Modul* current) {
    if (dynamic_cast<Level::Level*>(current) != nullptr) return true;
    return current == Fade::instance() && dynamic_cast<Level::Level*>(current->parent) != nullptr;
}

void advanceClock() {
    const bool inLevel = levelTimeRuns(Modul::current());
    if (inLevel != passClock.inLevel) {
        if (inLevel)
            passClock.levelClock = readClock();
        else
            passClock.offset = passClock.levelClock - engineClock();
        passClock.inLevel = inLevel;
    }
    if (passClock.inLevel) passClock.levelClock += kPassMicros;
}

// "level TIME STATE STAGE DAMAGE MAX_HEALTH WEAPON CLIP TRIGGER COVER_SIDES COVER_SIDE
// QTE_STATE QTE_ACTION GRENADES KILLS SHADOWED": the level clock in seconds, the level state
// (0 stage), the stage key, the main player's damage and health, the current weapon, its clip,
// whether its trigger is blocked, the cover sides the stage offers (a digit each, "-" for none)
// and the side taken (-1 none), the gesture prompt's state (2 shown) and gesture (0 left,
// 1 right, 2 down, 3 up), grenades thrown and kills in the mission, and the lamps the map
// handed to the engine with their own shadows since the last level line; then the targets.
void printLevelLines(Level::Level& level) {
    shadowedLights.follow(level.map);
    Mechanic* combat = dynamic_cast<Mechanic*>(level.combat.get());
    const PlayerInfo& player = GameState::instance()->mainPlayer();
    const WeaponInstance* weapon = combat != nullptr ? combat->playerWeapons.currentWeapon(0) : nullptr;
    std::string weaponName = combat != nullptr ? combat->currentWeaponName(0) : "";
    if (weaponName.empty()) weaponName = "none";
    std::string coverSides;
    for (int side = 0; side < 3; ++side)
        if (!level.coverCameras[side].empty()) coverSides += static_cast<char>('0' + side);
    if (coverSides.empty()) coverSides = "-";
    const QuickTimeEvent& prompt = quickTimeEvent();
    std::printf("level %.2f %d %d %d %d %s %d %d %s %d %d %d %d %d %d\n", static_cast<double>(level.levelClock),
                static_cast<int>(level.state), level.state == Level::RunState::Stage ? level.stageKey : -1, player.damage, player.profile.maxHealth(),
                weaponName.c_str(), combat != nullptr ? combat->ammoInClip(0) : 0,
                weapon != nullptr && weapon->triggerBlocked ? 1 : 0, coverSides.c_str(), level.coverSide,
                prompt.state, prompt.shownAction, player.mission.grenadesThrown, player.mission.kills,
                shadowedLights.take());
    if (combat == nullptr) return;
    const SpawnTick view = cameraTick(combat->cameraMatrix, level);
    const Tolm::Vec3 forward = view.camera.column(0);
    for (SpawnPoint& spawn : combat->spawnPoints) {
        if (!spawn.live() || spawn.hitPoints <= 0.0f) continue;
        EnemyType& type = combatLists().enemyTypes[static_cast<size_t>(spawn.typeIndex)];
        const Tolm::Vec3 node =
            (spawn.worldMatrix(level.map) * type.hitNodeMatrix(spawn.anim.snapshot())).translation();
        if (Tolm::dot(node - view.eye, forward) <= 0.0f) continue;
        const Tolm::Vec2 at = Tolm::worldToScreen(node, Tolm::screenAspect, view.view, view.projection);
        std::printf("target %s %.5f %.5f\n", spawn.spawnName.c_str(), at.x, at.y);
    }
}

// UTF-8 of the notice, which names the player as typed.
std::string utf8(const Tolm::WString& text) {
    std::string out;
    for (const char16_t unit : text) {
        if (unit < 0x80) {
            out += static_cast<char>(unit);
        } else if (unit < 0x800) {
            out += static_cast<char>(0xC0 | unit >> 6);
            out += static_cast<char>(0x80 | (unit & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | unit >> 12);
            out += static_cast<char>(0x80 | (unit >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    return out;
}

// The summary's rank-up notice, once it is shown whole.
void printNotice() {
    static const newMissionSummary* told = nullptr;
    const auto* summary = dynamic_cast<const newMissionSummary*>(Modul::current());
    // Drawn whole from half its fade-in on.
    if (summary == nullptr || summary == told || summary->noticeBubble.active == 0 ||
        summary->noticeBubble.visibility < 0.5f)
        return;
    told = summary;
    const Tolm::WString text = summary->rankUpNotices.empty() ? Tolm::WString() : summary->rankUpNotices.front();
    std::printf("notice %s\n", utf8(text).c_str());
}

void printPassLine() {
    advanceClock();
    Modul* screen = Modul::current();
    if (auto* level = dynamic_cast<Level::Level*>(screen)) printLevelLines(*level);
    printNotice();
    const Tolm::Vec2 pointer = PlayerControls::instance()->pointers[0];
    // The loading screen counts its prompt's blinks only once everything is loaded.
    const auto* loading = dynamic_cast<const LoadingModul*>(screen);
    const bool prompting = loading != nullptr && loading->blinkCounter > 0;
    std::printf("pass %s %.5f %.5f %d %d\n", screen != nullptr ? screen->name.c_str() : "none", pointer.x, pointer.y,
                GameState::instance()->mainPlayer().mission.roundsShot, prompting ? 1 : 0);
}

void printLevelEnd() {
    if (const auto* ended = dynamic_cast<const Level::Level*>(Modul::current()))
        std::printf("%s\n", MissionRun::levelEndLine(*ended).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (!Tolm::readProgramOptions(argc, argv)) return 2;
    // The driver reads the lines as they come.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Tolm::setRunModes(Tolm::gameRunModes());
    if (!Tolm::selectedRunModeExists()) return 2;
    Tolm::setShellClockForTests(&readClock);
    Tolm::setPassHookForTests(&printPassLine);
    Tolm::setRunEndHookForTests(&printLevelEnd);
    return Tolm::runProgram(argc, argv, {&Tolm::loadStartupSettings, &Tolm::runSelectedMode});
}
