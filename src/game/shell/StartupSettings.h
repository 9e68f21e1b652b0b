#pragma once
// The start-up settings: what must be known before the window and the renderer exist. The
// program entry reads them once, from the user's saved copy of "resolution.txt" when there is
// one, else from "data/resolution.txt". Line 1 is the width, line 2 the height, later lines
// hold one keyword each, and line 14 (when present) the language code.
#include <cstdint>
#include <string>
#include <vector>

namespace Tolm {

struct StartupSettings {
    int width = 1280;
    int height = 720;
    // The engine's flag word: threaded rendering and the always-on renderer option, plus the
    // full-screen, vertical-sync and shader-preload bits of the keywords.
    uint32_t engineFlags = 0x102;
    bool console = true;
    // Qualities: 0 highest, 2 lowest.
    int particleQuality = 0;
    int textureQuality = 0;
    int scenePropertyQuality = 0;
    int levelOfDetail = 0;
    bool additionalShadows = false;
    bool compressorReadout = false;
    std::string language = "en";
};

// The settings in force; defaults until loadStartupSettings runs.
extern StartupSettings startupSettings;

// The settings the lines give. A size line that is not a number from 1 to 16,384, or a file
// of fewer than two lines, keeps 1280 x 720 (logged).
StartupSettings parseStartupSettings(const std::vector<std::string>& lines);

// Reads the settings file, stores the result, sizes the first render view and gives the
// engine its flag word. A saved copy that is not a regular file, or is over a megabyte, is
// passed over for the data folder's file (logged).
void loadStartupSettings();

}  // namespace Tolm
