#pragma once
// What a script's run does to the game from outside: SDL events pushed before the input poll,
// and lines written to the run's report (standard output; the game's own output goes to a log).
#include <string>

namespace MissionRun {

// A key by its SDL name.
void pushKey(const std::string& name, bool down);
// The left or right mouse button at the pointer.
void pushButton(bool right, bool down);
// One typed character (its UTF-8 bytes), as the window's text input gives it.
void pushText(const std::string& character);
// One line of the report.
void report(const std::string& line);

}  // namespace MissionRun
