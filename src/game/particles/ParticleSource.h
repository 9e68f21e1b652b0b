#pragma once
// Particle sources: a folder per system, holding per emitter a ".par" text, its ".png"
// texture and optional curve pictures ("<name>_Info.png", "_sInfo.png", "_aInfo.png").
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/WideString.h"
#include "game/particles/ParticleTypes.h"

// The range after `key` in the text: "first;second" or one value for both; (0, 0) when the
// key is not there. A ";" after more than one number belongs to a later key on the line.
ParticleRange parseParticleRange(const Tolm::WString& text, const Tolm::WString& key);

// Applies ".par" lines to the definition in order. Numbers past the float range read as 0, here
// and in parseParticleRange. The death-spawn type is the index of a
// name in sourceNames.
void applyParticleSourceLines(ParticleEmitterDef& emitter, const std::vector<Tolm::WString>& lines,
                              const std::vector<std::string>& sourceNames);

// Resets the definition, reads folder + name + ".par" and the curve pictures beside it. A curve
// picture that is there but cannot be read adds no samples; it is named in a warning and, when
// unreadable is given, appended to it (once).
ParticleEmitterDef& readParticleSource(ParticleEmitterDef& emitter, const std::string& folder,
                                       const std::string& name, const std::vector<std::string>& sourceNames,
                                       std::vector<std::string>* unreadable = nullptr);

// Appends one sample per pixel of the picture's top row: size from red, alpha from alpha.
// A null list takes no samples; false when the picture cannot be read.
bool appendParticleCurveSamples(const uint8_t* png, size_t size, std::vector<float>* sizeCurve,
                                std::vector<float>* alphaCurve);
bool readParticleCurves(const std::string& path, std::vector<float>* sizeCurve, std::vector<float>* alphaCurve);

// Compiles every source of the folder (ending in "/") into the system, one emitter per
// matching texture, and appends the texture names in emitter order; a source without one gives
// no emitter and is named in a warning. False when the folder holds no ".par" source. The curve
// pictures that could not be read (see readParticleSource) go to unreadablePictures when given.
bool compileParticleFolder(ParticleSystemDef& system, const std::string& folder,
                           std::vector<std::string>& textureNames,
                           std::vector<std::string>* unreadablePictures = nullptr);
