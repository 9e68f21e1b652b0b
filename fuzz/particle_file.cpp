// The compiled particle reader over arbitrary text: it must never read past the last line,
// and whatever it accepts must write back and read again to the same emitter count. What it
// accepts then runs as a level runs it: an effect placed, updated for a few steps, drawn,
// stopped and updated again, never holding more particles than the manager's cap.
#include <cstdint>
#include <vector>

#include "engine/files/MemFile.h"
#include "engine/files/TextReader.h"
#include "game/particles/ParticleFile.h"
#include "game/particles/ParticleManager.h"

namespace {

// Far below the game's cap, so that a huge burst costs milliseconds, not seconds.
constexpr int32_t kFuzzParticleCap = 5000;
constexpr float kLevelStep = 0.02f;
constexpr int kRunningUpdates = 12;
constexpr int kStoppedUpdates = 4;

struct QuadCounter final : ParticleQuadSink {
    int quads = 0;
    void drawQuad(const ParticleQuad&) override { ++quads; }
};

void runEffect(const ParticleSystemDef& system) {
    ParticleManager manager(kFuzzParticleCap);
    if (!manager.addSystem(system)) __builtin_trap();
    ParticleEmitterInstance effect;
    effect.id = 1;
    effect.boxSize[0] = effect.boxSize[1] = effect.boxSize[2] = 0.5f;
    effect.bouncePlane = true;
    if (!effect.bindSystem(system.name, manager) || !manager.addInstance(effect)) __builtin_trap();

    Tolm::Matrix34 camera;
    camera.setTranslation({-10.0f, 0.0f, 1.0f});
    for (int update = 0; update < kRunningUpdates + kStoppedUpdates; ++update) {
        if (update == kRunningUpdates) (void)manager.stopInstance(1);
        manager.update(kLevelStep);
        if (manager.particleCount() > kFuzzParticleCap) __builtin_trap();
        if (update != kRunningUpdates - 1 && update != kRunningUpdates + kStoppedUpdates - 1) continue;
        QuadCounter counter;
        manager.draw(camera, counter);
        if (counter.quads > manager.particleCount() + manager.trailCount()) __builtin_trap();
    }
}

}  // namespace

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
    runEffect(system);
    return 0;
}
