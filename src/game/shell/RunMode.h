#pragma once
// The run mode: what the program entry runs once the window, the engine and the audio exist.
// Program options (ours): "--mode NAME" picks the mode (default "game"); "--frames N" ends
// the process at once with status 0 after the Nth presented frame; "--editor-root DIR" is the
// folder that holds the development trees of the particle viewer (default "../../").
#include <string>
#include <vector>

#include "engine/core/DebugConsole.h"

namespace Tolm {

// The screen's pixel size, taken from the first render view before any mode runs.
extern int screenWidth;
extern int screenHeight;
// Where console output goes; opened unless the start-up settings say NO_CONSOL.
extern DebugConsole debugConsole;

// Reads our options; other arguments are left alone, each unknown "--" word named in a
// warning line on standard error. False, with a message on standard error, when an option
// lacks its value or --frames is not a positive number.
bool readProgramOptions(int argc, char** argv);

// Whether the word is one of our options (each takes one value).
bool isProgramOption(const std::string& word);
std::string getRunModeName();
// The option's folder, ending in "/".
const std::string& editorRoot();
// The data folder of a texture quality: "data", "data/_QUALITY_Medium", "data/_QUALITY_low";
// "data" for any other value.
std::string dataRootForQuality(int textureQuality);
// One run mode: its name and what it runs.
struct RunModeRow {
    const char* name;
    void (*run)();
};
// The modes runSelectedMode chooses from, in the order it compares their names. The shell's
// own ("movescript", "particle") until the program installs the game's table.
void setRunModes(std::vector<RunModeRow> rows);
// Whether a mode of the table has the name --mode chose; when none has, says so on standard
// error, naming it. The program checks it before it starts anything.
bool selectedRunModeExists();
// The particle viewer on "data", seeded from the clock; status 1 when its configuration names
// no particle folder.
void runParticleMode();
// Prepares what every mode needs (screen size and aspect, the fonts, keep-alive frames, the
// random seed, the data root, the console) and runs the mode of that name; a name no mode has
// runs nothing. The fonts are freed again before it returns.
void runSelectedMode();

}  // namespace Tolm
