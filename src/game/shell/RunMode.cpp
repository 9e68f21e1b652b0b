/*
 * Turns the command line into a mode name, an editor folder and a frame limit, then prepares the
 * shared state and runs the table row whose name matches. The choices and the mode table are kept
 * in variables of this file, so readProgramOptions and setRunModes must come before
 * selectedRunModeExists and runSelectedMode for their values to count.
 */
#include "game/shell/RunMode.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "app/Program.h"
#include "bgloading/DataRoot.h"
#include "engine/core/Clock.h"
#include "frame/Engine.h"
#include "render/RenderView.h"
#include "engine/math/Random.h"
#include "engine/math/Screen.h"
#include "engine/strings/NumberText.h"
#include "game/particles/viewer/ParticleViewer.h"
#include "game/shell/Fonts.h"
#include "game/shell/Modul.h"
#include "game/shell/MoveScript.h"
#include "game/shell/ShellClock.h"
#include "game/shell/StartupSettings.h"

namespace Tolm {

int screenWidth = 1280;
int screenHeight = 720;
DebugConsole debugConsole;

namespace {

std::string modeName = "game";
std::string editorFolder = "../../";

std::vector<RunModeRow> runModes = {
    {"movescript", &runMoveScriptMode},
    {"particle", &runParticleMode},
};

}  // namespace

// The particle viewer on the data folder, with its own random sequence.
void runParticleMode() {
    seedRandom(static_cast<uint32_t>(clock()));
    // The viewer's result reaches the process only through the exit status: any nonzero answer
    // becomes 1.
    if (runParticleViewer("data", editorFolder, &endShellFrame) != 0) setProgramExitStatus(1);
}

void setRunModes(std::vector<RunModeRow> rows) { runModes = std::move(rows); }

bool isProgramOption(const std::string& word) {
    return word == "--mode" || word == "--frames" || word == "--editor-root";
}

bool readProgramOptions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (!isProgramOption(argv[i])) {
            // A slip in one of ours would otherwise pass unseen; the word stays for the mode.
            if (std::strncmp(argv[i], "--", 2) == 0) std::fprintf(stderr, "Unknown option \"%s\" ignored\n", argv[i]);
            continue;
        }
        const bool mode = std::strcmp(argv[i], "--mode") == 0;
        if (i + 1 >= argc) {
            std::fprintf(stderr, "%s needs a value\n", argv[i]);
            return false;
        }
        const char* value = argv[++i];
        if (mode) {
            modeName = value;
            continue;
        }
        // The index already stands on the value here, so the option's own word is one place back.
        if (std::strcmp(argv[i - 1], "--editor-root") == 0) {
            editorFolder = value;
            // The empty test comes first because back() on an empty string is undefined; "../dev"
            // is stored as "../dev/".
            if (editorFolder.empty() || editorFolder.back() != '/') editorFolder += '/';
            continue;
        }
        const int count = toInt(value);
        // Zero must be refused here, since endShellFrame takes a limit of 0 or less as no limit at
        // all.
        if (count <= 0) {
            std::fprintf(stderr, "--frames needs a positive number, not \"%s\"\n", value);
            return false;
        }
        setPresentedFrameLimit(count);
    }
    return true;
}

std::string getRunModeName() { return modeName; }

bool selectedRunModeExists() {
    for (const RunModeRow& row : runModes)
        if (modeName == row.name) return true;
    std::fprintf(stderr, "No run mode is named \"%s\"\n", modeName.c_str());
    return false;
}
const std::string& editorRoot() { return editorFolder; }

// The numbers are positions in the start-up settings' HIGH, MEDIUM, LOW order, so a
// TEXTURE_QUALITY_MEDIUM line arrives here as 1.
std::string dataRootForQuality(int textureQuality) {
    switch (textureQuality) {
    case 1: return "data/_QUALITY_Medium";
    case 2: return "data/_QUALITY_low";
    default: return "data";
    }
}

void runSelectedMode() {
    renderViews[0].renderSize(screenWidth, screenHeight);
    // Both sizes are converted before dividing: 1280 x 720 gives about 1.78, where integer
    // division would give 1.
    screenAspect = static_cast<float>(screenWidth) / static_cast<float>(screenHeight);
    loadFonts(kUiScale);
    for (int i = 0; i < 20; ++i) loadingKeepAlive(0);
    seedRandom(static_cast<uint32_t>(clock()));
    setDataRoot(dataRootForQuality(startupSettings.textureQuality));
    const std::string name = getRunModeName();
    if (startupSettings.console) openDebugConsole(debugConsole, "Tolm", -1, -1, 2048, 800);
    for (const RunModeRow& row : runModes) {
        if (name == row.name) {
            row.run();
            // When two rows share a name, only the first one runs.
            break;
        }
    }
    // Reached for an unknown name too, so the fonts loaded above are released whether or not a
    // mode ran.
    releaseFonts();
}

}  // namespace Tolm
