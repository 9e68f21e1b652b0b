#include "game/shell/StartupSettings.h"

#include <sys/stat.h>

#include <cstdint>

#include "app/Program.h"
#include "engine/core/Log.h"
#include "engine/files/LineFiles.h"
#include "engine/files/MatchPattern.h"
#include "engine/files/PathLookup.h"
#include "frame/Engine.h"
#include "render/RenderView.h"
#include "engine/strings/NumberText.h"
#include "engine/strings/TextTokens.h"
#include "engine/strings/WideNarrow.h"

namespace Tolm {

StartupSettings startupSettings;

namespace {

constexpr int kMaxSize = 16384;
constexpr size_t kLanguageLine = 13;  // line 14, counted from 0

struct QualityFamily {
    const char* prefix;
    int StartupSettings::*level;
};

const QualityFamily kQualityFamilies[] = {
    {"PARTICL_QUALITY_", &StartupSettings::particleQuality},
    {"TEXTURE_QUALITY_", &StartupSettings::textureQuality},
    {"SCENPROP_QUALITY_", &StartupSettings::scenePropertyQuality},
};

// The level the line names, tested HIGH, MEDIUM, LOW with the last match winning; the
// current level when none matches.
int qualityLevel(const std::string& line, const std::string& prefix, int current) {
    static const char* const kLevels[] = {"HIGH*", "MEDIUM*", "LOW*"};
    int level = current;
    for (int i = 0; i < 3; ++i) {
        std::vector<std::string> captures;
        if (matchPattern(line, prefix + kLevels[i], captures)) level = i;
    }
    return level;
}

// The first keyword row that applies to the line.
void applyKeyword(const std::string& line, StartupSettings& s) {
    const std::string bare = removeSpacesNarrow(line);
    if (bare == "SOUND_OFF") return;
    if (bare == "FULL_SCREEN") {
        s.engineFlags |= kEngineFullScreen;
        return;
    }
    if (bare == "NO_CONSOL") {
        s.console = false;
        return;
    }
    for (const QualityFamily& family : kQualityFamilies) {
        if (line.find(family.prefix) != std::string::npos) {
            s.*family.level = qualityLevel(line, family.prefix, s.*family.level);
            return;
        }
    }
    if (bare == "ADITIONAL_SHADOWS_ON") {
        s.additionalShadows = true;
        return;
    }
    if (bare == "VERTICAL_SYN_ON") {
        s.engineFlags |= kEngineVerticalSync;
        return;
    }
    if (line.find("LEVEL_OF_DETAIL_") != std::string::npos) {
        s.levelOfDetail = qualityLevel(line, "LEVEL_OF_DETAIL_", s.levelOfDetail);
        return;
    }
    if (bare == "SOUND_COMPRESSOR_INFO") {
        s.compressorReadout = true;
        return;
    }
    if (bare == "PRELOAD_SHADERS") s.engineFlags |= kEnginePreloadShaders;
}

bool validSize(int value) { return value > 0 && value <= kMaxSize; }

// A settings file is a few short lines; one of megabytes is none, and its lines would fill the
// memory.
constexpr uint64_t kMostSettingsBytes = uint64_t{1} << 20;

// Whether the player's copy is there as a settings file that can be read. Opening anything else
// could hold the start for good (a named pipe), so it is looked at before it is opened.
bool usableSavedCopy(const std::string& path) {
    struct stat info;
    if (::stat(resolvePath(path).c_str(), &info) != 0) return false;
    if (!S_ISREG(info.st_mode) || static_cast<uint64_t>(info.st_size) > kMostSettingsBytes) {
        logWarning(engineLog, "%s is no settings file; the data folder's settings are used\n", path.c_str());
        return false;
    }
    return fileExists(path.c_str());
}

}  // namespace

StartupSettings parseStartupSettings(const std::vector<std::string>& lines) {
    StartupSettings s;
    if (lines.size() < 2) {
        logWarning(engineLog, "Start-up settings have no size lines; the window stays 1280 x 720\n");
    } else {
        const int width = toInt(removeSpacesNarrow(lines[0]));
        const int height = toInt(removeSpacesNarrow(lines[1]));
        if (validSize(width) && validSize(height)) {
            s.width = width;
            s.height = height;
        } else {
            logWarning(engineLog, "Start-up settings size %d x %d is not usable; the window stays 1280 x 720\n",
                       width, height);
        }
    }
    for (size_t i = 2; i < lines.size(); ++i) applyKeyword(lines[i], s);
    if (lines.size() > kLanguageLine) {
        const std::string code = removeSpacesNarrow(lines[kLanguageLine]);
        for (const char* known : {"en", "de", "fr", "es", "it"})
            if (code == known) s.language = code;
    }
    return s;
}

void loadStartupSettings() {
    std::vector<std::string> lines;
    WString folder;
    std::string savedCopy;
    if (savedGamesFolder(folder)) savedCopy = narrow(folder) + "/resolution.txt";
    if (!savedCopy.empty() && usableSavedCopy(savedCopy))
        readNarrowLines(lines, savedCopy);
    else
        readNarrowLines(lines, "data/resolution.txt");
    startupSettings = parseStartupSettings(lines);
    renderViews[0].setSize(startupSettings.width, startupSettings.height);
    engine.flags = startupSettings.engineFlags;
}

}  // namespace Tolm
