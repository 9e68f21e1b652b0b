// The particle viewer's configuration over arbitrary text. A configuration is accepted exactly
// when it names a particle folder, and that folder is one plain name: the system published
// from it can never be the shared asset folder or lie outside it.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/files/MemFile.h"
#include "engine/files/TextReader.h"
#include "game/particles/ParticleRebuild.h"
#include "game/particles/viewer/ParticleViewerConfig.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A configuration without a folder prints why.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> text(data, data + size);
    Tolm::TextReader reader;
    if (!reader.open(new Tolm::MemFile(text.data(), static_cast<int32_t>(text.size()), Tolm::kFileRead, "config.txt"),
                     true, Tolm::TextReader::kDetect))
        return 0;
    std::vector<Tolm::WString> lines;
    while (!reader.atEnd()) lines.push_back(reader.readLine(u"\n", false));
    ParticleViewerConfig config;
    const bool ok = parseParticleViewerConfig(lines, nullptr, config);
    if (ok == config.folder.empty() || config.emitterNode != -1) __builtin_trap();
    if (ok) {
        const std::string name = particleSystemNameOf("data/particleSource/" + config.folder);
        if (name.empty() || name + "/" != config.folder) __builtin_trap();
    }
    return 0;
}
