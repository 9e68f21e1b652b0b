// Particle sources over arbitrary input: the first byte picks a ".par" text or a curve
// picture. Neither may read outside its input, and a picture adds one sample per pixel of
// its top row to each list it feeds. An emitter read from a text then runs as the particle
// viewer runs a compiled folder: in a system of the four sources (the others as defaults),
// written as the compiled file and read back, placed, updated, drawn and stopped.
#include <cstdint>
#include <string>
#include <vector>

#include "ParticleRun.h"
#include "engine/files/MemFile.h"
#include "engine/files/TextReader.h"
#include "game/particles/ParticleFile.h"
#include "game/particles/ParticleSource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    if (data[0] & 1) {
        std::vector<float> sizes;
        std::vector<float> alphas;
        if (appendParticleCurveSamples(data + 1, size - 1, &sizes, &alphas) && sizes.size() != alphas.size())
            __builtin_trap();
        for (float s : sizes)
            if (!(s >= 0.01f && s <= 10.0f)) __builtin_trap();
        return 0;
    }
    std::vector<uint8_t> text(data + 1, data + size);
    Tolm::TextReader reader;
    if (!reader.open(new Tolm::MemFile(text.data(), static_cast<int32_t>(text.size()), Tolm::kFileRead, "fuzz.par"),
                     true, Tolm::TextReader::kDetect))
        return 0;
    std::vector<Tolm::WString> lines;
    while (!reader.atEnd()) lines.push_back(reader.readLine(u"\n", false));
    const std::vector<std::string> sources = {"smoke", "bigsmoke", "sparks", "sparks2"};
    ParticleEmitterDef emitter;
    applyParticleSourceLines(emitter, lines, sources);
    if (emitter.deathSpawnEmitter < -1 || emitter.deathSpawnEmitter >= static_cast<int32_t>(sources.size()))
        __builtin_trap();
    if (emitter.blendMode < 0 || emitter.blendMode > 6 || emitter.quadKind < 0 || emitter.quadKind > 3)
        __builtin_trap();
    ParticleSystemDef system;
    system.name = "fuzz";
    system.emitters.resize(sources.size());
    system.emitters[0] = emitter;
    // Through the compiled file, as the tool writes it and the game reads it.
    ParticleSystemDef compiled;
    std::vector<std::string> textures;
    if (!parseCompiledParticleSystem(compiledParticleLines(system, sources), compiled, textures)) return 0;
    compiled.name = system.name;
    FuzzParticles::runEffect(compiled);
    return 0;
}
