#pragma once
// The particle viewer's compile steps: a source folder is refreshed from the development
// tree, compiled into the viewer's manager, and published as a compiled particle file with
// its textures in the game's asset tree.
//
// Paths: the source folder S is "<data root>/particleSource/<name>/"; the development tree is
// editorRoot + "ver_particle/" + S and the published folder editorRoot + "data/assets/particle/"
// + name, where editorRoot (the viewer's "--editor-root", "../../" by default) ends in "/".
#include <string>

#include "game/particles/ParticleManager.h"
#include "game/particles/ParticleTypes.h"

// The system's name, the last component of the source folder; empty when that is not a plain
// folder name (empty, ".", "..", or holding a "\"), which must never name the published folder.
std::string particleSystemNameOf(const std::string& sourceFolder);

// Empties the published folder of its files, refreshes S from the development tree, clears the
// manager, compiles S into system (each emitter's image loaded from S and owned by the system),
// adds the system with a fresh instance bound to it, and writes the published "_particle" with
// its textures beside it. Returns the instance added. False, with nothing deleted or changed,
// when S names no plain folder; false after the clear when S holds no ".par" source. Failed
// copies and deletions are logged and do not stop the rebuild.
bool rebuildParticleSystem(ParticleSystemDef& system, ParticleManager& manager, const std::string& sourceFolder,
                           ParticleEmitterInstance& instance, const std::string& editorRoot);

// Removes the system from the manager, frees its emitters' images and rebuilds it from the
// folder into system and instance.
bool reloadParticleSystem(ParticleManager& manager, const std::string& sourceFolder, ParticleSystemDef& system,
                          ParticleEmitterInstance& instance, const std::string& editorRoot);

// Deletes the images that rebuildParticleSystem loaded and clears the emitters' pointers.
void releaseParticleImages(ParticleSystemDef& system);
