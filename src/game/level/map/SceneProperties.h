#pragma once
// Scene property files: line 1 the sun ("sun" and sixteen values), line 2 the clip range
// ("range near far"), then one post effect per "FX name parameters" line. A parameter is a
// name followed by four numbers or by a texture (tx "path"); the path is read under "data".
//
// A sun line with a number that is not finite (or whose colour times intensity overflows) is
// not taken, and a sun distance below 0 casts no shadow cascades; a range line is taken only
// when 0 < near < far, both finite; an effect parameter with a number that is not finite is left
// out. Each of these is warned.
#include <string>
#include <vector>

#include "game/level/map/MapFile.h"

namespace Level {

struct SunSettings {
    float colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool on = false;
    float elevation = 0.0f;  // degrees
    float azimuth = 0.0f;    // degrees
    float distance = 0.0f;
    int splits = 0;
    float value = 0.0f;
    float intensity = 0.0f;
    float fillIntensity = 0.0f;
    float fillColour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float fillAlpha = 0.0f;
};

struct EffectParamLine {
    std::string name;
    bool texture = false;
    std::string path;  // "data" + the quoted text
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

struct EffectLine {
    int line = 0;
    std::string name;
    std::vector<EffectParamLine> params;
};

struct ScenePropertiesFile {
    bool hasSun = false;
    SunSettings sun;
    bool hasRange = false;
    float nearClip = 0.0f;
    float farClip = 0.0f;
    std::vector<EffectLine> effects;
    std::vector<FileProblem> warnings;
};

ScenePropertiesFile readSceneProperties(const std::vector<std::string>& lines);

// The effect names a renderer makes, for the file checker.
bool isKnownEffect(const std::string& name);

}  // namespace Level
