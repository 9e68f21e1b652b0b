// tolm-mission-run [SCRIPT...]: the game's start in the run folder, headless at 320 x 180 (or the
// TOLM_RUN_SIZE the environment gives, WIDTHxHEIGHT, for pictures of a player's window) on a
// clock moved 40 ms a pass, whose menu stand-in loads mission 23 and plays it; each script's
// input is pushed as SDL events and its checks are made on the level's state at their ticks.
// Each script runs in a process of its own (this program again, with "--play"), as the game
// would: the engine's threads start with the process. One line per check and a last
// line with the result, kills and score go to standard output (the game's own output goes to a
// log beside the frame pictures); the exit status is 0 when every check of every script holds.
// Without arguments it plays the victory and the defeat-and-retry scripts.
//
// tolm-mission-run --flow|--demo SCRIPT: the game (or the demo) from its start through its
// real menus, played by a flow script (FlowScript.h), with its saved data in a fresh folder
// under the build tree (<output>/<script>-data, emptied first). Its lines go to standard
// output; the process ends as the game does: 0 from the menu's confirmed exit or the ranks
// screen's Escape, 1 at the first failed step or when the game ends with steps left to play.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FlowScript.h"
#include "MissionPlayer.h"
#include "MissionScript.h"
#include "startup/ExitAtOnce.h"

namespace {

const char* const kDefaultScripts[] = {TOLM_MISSION_SCRIPTS "/victory.txt", TOLM_MISSION_SCRIPTS "/defeat-retry.txt"};

int runInChild(const std::string& path) {
    std::fflush(stdout);
    std::string self = "/proc/self/exe", flag = "--play", script = path;
    char* argv[] = {self.data(), flag.data(), script.data(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv, environ) != 0) {
        std::perror("posix_spawn");
        return 1;
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return 1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    std::printf("%s: ended by signal %d\n", path.c_str(), WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return 1;
}

}  // namespace

// The saved data of the flow's run: a fresh folder named after its script.
bool freshDataHome(const std::string& scriptPath) {
    const std::filesystem::path home =
        std::filesystem::path(TOLM_MISSION_OUTPUT) / (std::filesystem::path(scriptPath).stem().string() + "-data");
    std::error_code error;
    std::filesystem::remove_all(home, error);
    if (!std::filesystem::create_directories(home, error)) return false;
    return setenv("XDG_DATA_HOME", home.c_str(), 1) == 0;
}

int playFlowScript(const std::string& flag, const std::string& path) {
    MissionRun::FlowScript script;
    std::string error;
    if (!MissionRun::readFlowScript(path, script, error)) {
        std::fprintf(stderr, "tolm-mission-run: %s\n", error.c_str());
        return 2;
    }
    if (!freshDataHome(path)) {
        std::fprintf(stderr, "tolm-mission-run: no data folder for %s under %s\n", path.c_str(), TOLM_MISSION_OUTPUT);
        return 2;
    }
    const int status =
        MissionRun::playFlow(script, flag == "--demo" ? MissionRun::FlowMode::Demo : MissionRun::FlowMode::Game);
    std::fflush(nullptr);
    Tolm::exitAtOnce(status);
}

int main(int argc, char** argv) {
    if (argc == 3 && (std::string(argv[1]) == "--flow" || std::string(argv[1]) == "--demo"))
        return playFlowScript(argv[1], argv[2]);
    std::vector<std::string> paths;
    const bool playHere = argc == 3 && std::string(argv[1]) == "--play";
    for (int i = playHere ? 2 : 1; i < argc; ++i) paths.emplace_back(argv[i]);
    if (paths.empty()) paths.assign(std::begin(kDefaultScripts), std::end(kDefaultScripts));

    std::vector<MissionRun::Script> scripts;
    for (const std::string& path : paths) {
        MissionRun::Script script;
        std::string error;
        if (!MissionRun::readScript(path, script, error)) {
            std::fprintf(stderr, "tolm-mission-run: %s\n", error.c_str());
            return 2;
        }
        scripts.push_back(std::move(script));
    }
    // The game leaves the way its main menu's exit does: at once, without the static
    // destructors, whose order the screens that stay loaded do not survive.
    if (playHere) {
        const int status = MissionRun::playScript(scripts.front());
        std::fflush(nullptr);
        Tolm::exitAtOnce(status);
    }
    int failed = 0;
    for (const MissionRun::Script& script : scripts) {
        std::printf("== %s\n", std::filesystem::path(script.path).filename().c_str());
        if (runInChild(script.path) != 0) ++failed;
    }
    return failed == 0 ? 0 : 1;
}
