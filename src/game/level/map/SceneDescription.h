#pragma once
// The level's scene description ("<level>_config"): its map models, the three scene property
// files by quality, ambient layer animations and sounds, the images post effects may use,
// the particle colour multiplier and the sequenced flag.
//
// Header lines open a section ("AMBIENT:", "AMBIENT SOUND:", "3DN:", "POST PROCES IMAGES:",
// "SEQUENCED:"); "PARTICLE COLOR MUL: r, g, b" sets the multiplier (not when a number is not
// finite); "SCEN PARAMS PATH:", "SCEN PARAMS PATH MEDIUM:" and "SCEN PARAMS PATH LOW:" name the
// property files and may stand anywhere. Blank lines are skipped.
#include <string>
#include <vector>

#include "engine/core/WideString.h"
#include "game/level/map/MapFile.h"

namespace Level {

// A layer animated on its own: after the start delay it plays up to the loop end, then goes
// back to the loop start. A loop ending at or before its start holds the layer at its end (the
// reader warns of it).
struct AmbientLayer {
    std::string layerName;
    float loopStart = 0.0f;
    float loopEnd = 0.0f;
    float startDelay = 0.0f;
};

struct AmbientSoundLine {
    std::string name;
    float period = 0.0f;
};

struct ScenePropertyLine {
    int quality = 0;  // 0 high, 1 medium, 2 low
    std::string path;
    // How many post-process images the file listed before this line: the property file is
    // read at this point of the description, seeing only those.
    std::size_t imagesBefore = 0;
};

struct SceneDescription {
    std::vector<std::string> models;
    std::vector<AmbientLayer> ambientLayers;
    std::vector<AmbientSoundLine> ambientSounds;
    std::vector<std::string> images;
    std::vector<ScenePropertyLine> propertyLines;
    float particleColour[3] = {1.0f, 1.0f, 1.0f};
    bool sequenced = false;
    // Lines that fit no form are skipped with a warning; a quality that no path line names is
    // warned as well.
    std::vector<FileProblem> warnings;
    // A description must name exactly three scene property files; otherwise it is refused
    // with this message.
    std::string error;
    bool ok() const { return error.empty(); }
};

// path names the file in the refusal message.
SceneDescription readSceneDescription(const std::vector<Tolm::WString>& lines, const std::string& path);

// "mm.ss.hh" to seconds.
float readScriptTime(const std::string& text);

}  // namespace Level
