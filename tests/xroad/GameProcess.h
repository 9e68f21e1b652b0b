#pragma once
// The traced game as a child process: started in the run folder with SDL's X11 driver and its
// own saved-data folder, its pass lines read as they come, every other line kept in a log.
#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace XRoad {

// The main player's state in a running level, from the "level" line before a pass line.
struct LevelState {
    bool running = false;
    float time = 0.0f;
    int state = 1;  // 0 in a stage
    int stage = -1;
    int damage = 0;
    int maxHealth = 0;
    std::string weapon;
    int clip = 0;
    bool triggerBlocked = false;
    std::string coverSides;  // a digit per side the stage offers, "-" for none
    int coverSide = -1;
    int promptState = 0;  // the gesture prompt: 2 shown
    int promptGesture = 0;
    int grenades = 0;
    int kills = 0;
    // Lamps the map handed to the engine with their own shadows since the level line before.
    int shadowedLights = 0;
};

// A living enemy in front of the camera, where its hit node shows on the screen.
struct Target {
    std::string name;
    float x = 0.0f;
    float y = 0.0f;
};

// What the last pass line said, and how many have come.
struct PassState {
    std::string screen = "none";
    float x = 0.0f;
    float y = 0.0f;
    // The rounds the main player has shot in the mission.
    int rounds = 0;
    // The loading screen prompts the player to go on.
    bool prompting = false;
    uint64_t passes = 0;
    // The passes the running screen has run in a row.
    uint64_t screenPasses = 0;
    // Every screen the pass lines named, in order, a screen once for each time it began.
    std::vector<std::string> history;
    LevelState level;
    std::vector<Target> targets;
    // The last level's result ("VICTORY"), the rank-up notices shown, in order.
    std::string levelResult;
    std::vector<std::string> notices;
};

class GameProcess {
public:
    // Starts program in runFolder with XDG_DATA_HOME = dataHome; its other output goes to log.
    GameProcess(const std::string& program, const std::string& runFolder, const std::string& dataHome,
                const std::string& logPath);
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    PassState state();
    // Waits until at least `count` more passes than `after` have been read or the time is up;
    // false when the game ended or the time ran out first.
    bool waitPasses(uint64_t after, uint64_t count, int timeoutMs);
    // Waits until the last pass line passes the test; false when the game ended or the time
    // ran out first.
    bool waitState(const std::function<bool(const PassState&)>& test, int timeoutMs);
    // Waits until a screen of that name runs or has begun at or after the history position
    // `since` (it may have ended again); false when the game ended or time ran out.
    bool waitScreen(const std::string& name, size_t since, int timeoutMs);
    // Waits for the process to end; its exit status, or -1 when it did not end in time (it is
    // then killed) or died of a signal.
    int waitExit(int timeoutMs);
    bool running();
    // The game closed its output: it has ended or is ending.
    bool outputClosed();

private:
    void readLines(int fd);

    pid_t pid_ = -1;
    int status_ = -1;
    bool ended_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    PassState state_;
    // The level and target lines of the pass whose line has not come yet.
    LevelState pendingLevel_;
    std::vector<Target> pendingTargets_;
    bool outputClosed_ = false;
    std::thread reader_;
    std::string logPath_;
};

}  // namespace XRoad
