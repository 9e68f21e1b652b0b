#pragma once
// The particle viewer's configuration, "data/configpatricleedit.txt": wide text lines counted
// from 0, of which four are read: 1 the background model's camera node, 4 its animation range
// "start, end", 7 the node carrying the emitter, 10 the particle folder under
// "<data root>/particleSource/". A file with fewer lines reads the missing ones as empty.
#include <string>
#include <vector>

#include "engine/core/WideString.h"

namespace Tolm {
class Object;
}

struct ParticleViewerConfig {
    std::string cameraNode;
    float rangeStart = 0.0f;
    float rangeEnd = 0.0f;
    // The emitter node of the background model; -1 when it has none of that name.
    int emitterNode = -1;
    // The particle folder followed by "/"; empty when line 10 names no plain folder (empty,
    // ".", "..", or with a "/" or "\" in it).
    std::string folder;
};

// Reads the lines into the configuration, looking the emitter node up in the model (none: -1).
// False, with a message, when the file names no plain particle folder (or, for
// readParticleViewerConfig, cannot be read).
bool parseParticleViewerConfig(const std::vector<Tolm::WString>& lines, Tolm::Object* model, ParticleViewerConfig& config);
bool readParticleViewerConfig(Tolm::Object& model, ParticleViewerConfig& config,
                              const std::string& path = "data/configpatricleedit.txt");
