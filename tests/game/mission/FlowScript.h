#pragma once
// A flow script: the game played from its start through the menus, one step after another.
// Steps have no ticks: each waits for what it needs, within a limit counted in 10 ms ticks of
// the game's clock. Blank lines and lines starting with '#' are skipped.
//
//   click NAME                    the running screen's button of that element name or caption,
//                                 once it takes input (within 2,000 ticks): the pointer to its
//                                 centre, a left press and release
//   type TEXT                     the rest of the line (UTF-8) typed, one character a pass
//   key NAME                      a key by its SDL name ("Return", "Escape") pressed and released
//   continue                      the left button held until another screen than this one and
//                                 its fades runs
//   wait screen|state NAME [TICKS]  until the running screen's name or the menu flow's state
//                                 is NAME (limit 3,000 ticks)
//   wait shown NAME [TICKS]       until the running screen's element NAME is fully shown (a
//                                 picture with its image loaded)
//   expect screen|state NAME      a check of the running screen or the flow's state
//   expect profile WHAT VALUE     a check of the main player's profile: name (the rest of the
//                                 line), slot, points (armory), or unlocked.N, completed.N,
//                                 score.N, kills.N of mission record N
//   expect placed COUNT           a check of the rows the demo's hall of fame placed
//   expect hall place|score VALUE a check of the running hall of fame, once it has read the
//                                 leaderboard (within 3,000 ticks): the main player's place
//                                 its status line gives, or the score of the main player's row
//   expect mission NUMBER         a check of the missions list's current mission (1-based): the
//                                 one picked to play, or the next one after a play left unwon
//   expect label NAME TEXT        a check of the text the running screen's label NAME shows
//   keep FILE                     the bytes of the saved-games folder's FILE (a relative path
//                                 without "." or ".." parts, "profiles/02.prof") kept for later
//   expect unchanged FILE         a check that FILE holds the bytes kept by its "keep"
//   saves fail full|read-only     from here on every save file the game writes is refused, as
//                                 on a full disk or in a read-only saved-games folder (the
//                                 files stay as they are)
//   count                         what the session holds (SessionCounts.h) taken and printed,
//                                 with what came, went or changed its references since the
//                                 last count
//   expect steady                 a check that the last two counts agree: the heap within
//                                 kHeapSlackKiB, the sound manager's references left out
//   picture NAME [TICKS]          the next frame read back (after TICKS ticks, to let the
//                                 screen settle, and once any fade over it has ended; while the
//                                 clock stands, a fade stands too and is pictured), written as
//                                 NAME.png beside the log
//   reset [failing]               the device lost at the next frame's present (that frame is
//                                 drawn and not shown), so that the engine resets it before the
//                                 frame after, as it does for a device the system took away; the
//                                 step ends once the device is reset (limit 3,000 ticks). With
//                                 "failing" the engine's first reset fails and a later one is
//                                 let through
//   resize WIDTH HEIGHT           window 0 resized through the engine, which resets the device
//   clock stop [TICKS]            the game's clock stopped (after TICKS ticks, to let the
//                                 screen settle): no tick runs, so what the screen shows stands
//                                 still while frames are drawn, read back and the device is
//                                 reset; the steps' own waits and limits count 10 ms a pass
//   clock run                     the game's clock run on from where it stood
//   frames late|prompt            late: from here the device thread takes each frame the game
//                                 draws in a pass only once the game's next pass has begun, as
//                                 on a slow or loaded machine (a frame drawn outside a pass is
//                                 let go after a quarter of a second at most); prompt: as soon
//                                 as it can again
//   mission FILE [through TICK]   the next level's play runs that mission script from its first
//                                 tick (with "through", its lines up to the first one past TICK);
//                                 the flow goes on when its lines are played, or when the
//                                 play ends: its checks up to a "retry" then read the level as
//                                 the play left it (any other line left fails)
//   level refused                 the level's archive refused at its next load (checked against
//                                 a digest it does not have, as after a partial rebuild), so that
//                                 the mission picked next does not load
//   include FILE                  that flow script's steps here
// FILE is relative to the script's folder.
#include <string>
#include <vector>

#include "MissionScript.h"

namespace MissionRun {

enum class FlowAction { Click, Type, Key, Continue, WaitScreen, WaitState, WaitShown, ExpectScreen, ExpectState, ExpectProfile, ExpectPlaced, ExpectHall, ExpectMission, ExpectLabel, Keep, ExpectUnchanged, SavesFail, Picture, Reset, Resize, Clock, Frames, Mission, Count, ExpectSteady, LevelRefused };

struct FlowStep {
    FlowAction action = FlowAction::Click;
    std::string name;   // button, key, screen, state, profile field
    std::string value;  // typed text, expected profile value
    int limitTicks = 0;
    int settleTicks = 0;  // a picture's or a clock stop's wait for the screen's animations
    Script mission;     // the mission script's lines
    std::string text;   // the line as written, for the report
};

struct FlowScript {
    std::string path;
    std::vector<FlowStep> steps;
};

constexpr int kClickLimitTicks = 2000;
constexpr int kWaitLimitTicks = 3000;
// The heap's change between two counts that "expect steady" lets pass: what the allocator, the
// driver and the bounded caches (the pixels read back of up to four textures) may keep of one
// round. A round that kept its fonts' tables grew by some 7 MiB.
constexpr long long kHeapSlackKiB = 2048;

// Reads the script and what it includes; false with a message naming the file and line of the
// first bad line (an include that includes itself, directly or not, is one).
bool readFlowScript(const std::string& path, FlowScript& out, std::string& error);

}  // namespace MissionRun
