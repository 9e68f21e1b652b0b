// The compiled particle reader over arbitrary text: it must never read past the last line,
// and whatever it accepts must write back and read again to the same emitter count. What it
// accepts then runs as a level runs it: an effect placed, updated for a few steps, drawn,
// stopped and updated again, never holding more particles than the manager's cap.
#include <cstdint>
#include <vector>

#include "ParticleRun.h"
#include "engine/files/MemFile.h"
#include "engine/files/TextReader.h"
#include "game/particles/ParticleFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> text(data, data + size);
    Tolm::TextReader reader;
    if (!reader.open(new Tolm::MemFile(text.data(), static_cast<int32_t>(text.size()), Tolm::kFileRead, "fuzz"), true,
                     Tolm::TextReader::kDetect))
        return 0;
    std::vector<Tolm::WString> lines;
    while (!reader.atEnd()) lines.push_back(reader.readLine(u"\n", false));

    ParticleSystemDef system;
    std::vector<std::string> textures;
    if (!parseCompiledParticleSystem(lines, system, textures)) {
        if (!textures.empty() || !system.emitters.empty()) __builtin_trap();
        return 0;
    }
    if (textures.size() != system.emitters.size()) __builtin_trap();
    ParticleSystemDef again;
    std::vector<std::string> againTextures;
    if (!parseCompiledParticleSystem(compiledParticleLines(system, textures), again, againTextures) ||
        again.emitters.size() != system.emitters.size())
        __builtin_trap();
    FuzzParticles::runEffect(system);
    return 0;
}
