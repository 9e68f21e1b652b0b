#pragma once
// Plays a flow script's steps on the screens the game runs, one pass at a time. A failed
// check or a step past its limit is reported, naming the running screen and the flow's
// state, and ends the process at once with status 1.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "FlowScript.h"
#include "SessionCounts.h"

class Modul;

namespace MissionRun {

class FlowPlayer {
public:
    // Arms a mission script's lines for the next level play; and whether they are still
    // playing (the flow waits for them).
    using StartMission = std::function<void(const Script&)>;
    using MissionPlaying = std::function<bool()>;

    // menuManager: the game's menus run the flow (not the demo's screens).
    FlowPlayer(const FlowScript& script, bool menuManager, StartMission start, MissionPlaying playing);

    // One pass of the game outside the mission's lines, at the game clock's time (us).
    void pass(int64_t now);
    int checks() const { return checks_; }
    // Every step played.
    bool done() const { return next_ >= script_.steps.size(); }
    // The game ended on its own. A click or key whose press was already made is the one it
    // answered (the game may end before the flow's next pass sees the press), so it counts as
    // played. False when steps are left: the game ended before the flow was played.
    bool gameEnded();
    // The line of the first step not played; empty when every step was.
    std::string nextStepText() const;
    // A "clock stop" step has stopped the game's clock and no "clock run" has started it again.
    bool clockStopped() const { return clockStopped_; }

private:
    // False while the step waits for its moment.
    bool step(const FlowStep& step);
    bool click(const FlowStep& step);
    void check(const FlowStep& step, bool held, const std::string& value);
    void picture(const FlowStep& step);
    void countSession(const FlowStep& step);
    // The counts that differ between the last two counts, named with both values.
    std::string changedCounts() const;
    void reportPlayed() const;
    [[noreturn]] void fail(const FlowStep& step, const std::string& why);

    const FlowScript& script_;
    StartMission startMission_;
    MissionPlaying missionPlaying_;
    size_t next_ = 0;
    int phase_ = 0;
    int passes_ = 0;  // in the current phase
    size_t typed_ = 0;
    bool pressSeen_ = false;
    int64_t stepStart_ = -1;
    int64_t now_ = 0;
    int64_t phaseSince_ = 0;  // the clock when a key or button went down, or a button came up
    const void* screenAtStart_ = nullptr;
    const Modul* pictureScreen_ = nullptr;  // the screen whose frame a picture asked for
    uint64_t lossesAtStart_ = 0;             // the device's losses when a reset step began
    int checks_ = 0;
    bool clockStopped_ = false;
    int64_t doneAt_ = -1;
    // The saved files' bytes of the "keep" steps, by name.
    std::map<std::string, std::string> kept_;
    std::vector<SessionCounts> counted_;
};

}  // namespace MissionRun
