#pragma once
// A mission script: lines "TICK EVENT" read in order. Ticks count the level's 10 ms ticks from
// the start of its play (after a retry, from the start of the play again) and must be multiples of 4 (the run draws one frame every four ticks
// and polls its input once a frame). Blank lines and lines starting with '#' are skipped.
//
//   key down|up NAME              a key by its SDL name ("A", "Space")
//   button down|up left|right     a mouse button
//   motion X Y                    the pointer to window pixel (X, Y)
//   aim NAME                      the pointer onto the hit node of the live spawn point NAME
//                                 (nothing when none of that name lives)
//   retry                         after the next defeat, the level again from its checkpoint;
//                                 its tick is not waited for, and the lines after it count
//                                 their ticks from the retried play's start
//   option NAME 0|1               an option of the player's profile, as the options screen sets
//                                 it: subtitles or showAvatar
//   picture NAME                  the frame of that pass kept as <script>-NAME-WIDTHxHEIGHT.png
//   expect WHAT VALUE             a check of the level's or the combat's state; "expect drawn
//                                 ITEM[,ITEM...]" checks that the level's frames have drawn each
//                                 item so far (the names of Level::hudItemName)
#include <string>
#include <vector>

namespace MissionRun {

enum class Action { Key, Button, Motion, Aim, Retry, Expect, Option, Picture };

struct ScriptLine {
    int tick = 0;
    Action action = Action::Expect;
    bool down = false;   // key and button
    std::string name;    // key name, "left"/"right", spawn point, option, picture, or what an expect checks
    std::string value;   // what an expect wants
    int x = 0, y = 0;    // motion; x: an option's value
    int lineNumber = 0;  // in the file, for the messages
};

struct Script {
    std::string path;
    std::vector<ScriptLine> lines;  // in tick order (stable for equal ticks)
};

// Reads the script; false with a message naming the file and line on the first bad line.
bool parseScript(const std::string& text, const std::string& path, Script& out, std::string& error);
bool readScript(const std::string& path, Script& out, std::string& error);

}  // namespace MissionRun
