#pragma once
// Compiled particle systems: one text file "_particle" per system folder, one value a line,
// holding the system's emitters and, per emitter, the name of its texture beside the file.
#include <string>
#include <vector>

#include "engine/core/WideString.h"
#include "game/particles/ParticleTypes.h"

// Reads prefix + "_particle" (the prefix is the folder path ending in "/") into the system
// (replacing it) and appends each emitter's texture name. False, with nothing changed and a
// warning naming the file, when the file is missing, empty or shorter than its counts say. A
// number past the float range reads as 0.
[[nodiscard]] bool loadCompiledParticleSystem(ParticleSystemDef& system, const std::string& prefix,
                                              std::vector<std::string>& textureNames);
// The same over lines already read.
[[nodiscard]] bool parseCompiledParticleSystem(const std::vector<Tolm::WString>& lines, ParticleSystemDef& system,
                                               std::vector<std::string>& textureNames);

// The file's lines (always the current version); one texture name per emitter.
std::vector<Tolm::WString> compiledParticleLines(const ParticleSystemDef& system,
                                                 const std::vector<std::string>& textureNames);
// Writes the file at path (ending in "/_particle"), replacing an existing one.
[[nodiscard]] bool writeCompiledParticleSystem(const ParticleSystemDef& system,
                                               const std::vector<std::string>& textureNames, const std::string& path);
