#pragma once
// The level viewer's copy of the particle sources into the game: every system folder of
// editorRoot + "ver_particle/data/particleSource/" is compiled and published, with the images
// it uses, to editorRoot + "data/assets/particle/<name>/" and "data/assets/particle/<name>/".
// Failed folders, copies and writes are logged and do not stop the publishing.
#include <string>

namespace Tolm {

// editorRoot ends in "/". Returns how many systems were compiled.
int publishParticleSources(const std::string& editorRoot);

}  // namespace Tolm
