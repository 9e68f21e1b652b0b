// What the level preload screen loads once before any level: the compiled particle systems and
// the footstep and harm sound sets; and the script check of the test-script mode.
#include <algorithm>

#include "audio/manager/SoundCategory.h"
#include "audio/manager/SoundRequest.h"
#include "engine/files/Blob.h"
#include "engine/files/FileSystem.h"
#include "engine/files/LineFiles.h"
#include "game/level/Level.h"
#include "game/level/SoundSetFile.h"
#include "game/particles/ParticleFile.h"

namespace Level {

void Level::preloadParticles(Modul* owner) {
    // The level viewer republishes the systems and preloads again before each run of its level:
    // the lists then hold the systems as they are now, once each, and the level adds the new ones.
    particleDefinitions().clear();
    particleDurations().clear();
    const std::string root = "data/assets/particle/";
    std::vector<std::string> folders;
    Tolm::listFiles(root, &folders, "*", false, true);
    // listFiles gives root + name; a folder's path ends in "/".
    for (const std::string& folder : folders) particleDurations().push_back(loadParticleFolder(folder + "/", owner));
}

ParticleDuration Level::loadParticleFolder(const std::string& folder, Modul* owner) {
    ParticleSystemDef system;
    std::vector<std::string> textures;
    (void)loadCompiledParticleSystem(system, folder, textures);
    for (size_t i = 0; i < textures.size() && i < system.emitters.size(); ++i)
        system.emitters[i].image = owner != nullptr ? owner->loadImage(folder + textures[i], false) : nullptr;

    std::string bare = folder;
    if (!bare.empty() && bare.back() == '/') bare.pop_back();
    const size_t slash = bare.rfind('/');
    system.name = slash == std::string::npos ? bare : bare.substr(slash + 1);

    // An emitter's duration is the longest life of its particles.
    float longest = 0.0f;
    for (const ParticleEmitterDef& emitter : system.emitters)
        longest = std::max({longest, emitter.lifetime.first, emitter.lifetime.second});
    particleDefinitions().push_back(system);
    return measureParticleDuration(system.name, longest);
}

void Level::loadSoundSets(const std::string& path, SoundSets& sets) {
    sets.clear();
    std::vector<std::string> lines;
    Tolm::readNarrowLines(lines, path);
    for (const SoundSetEntry& entry : parseSoundSetLines(lines))
        sets[entry.set].push_back(audio->getSound(entry.sound, kSoundEffect, SoundRequest::kBackground, true));
}

void Level::loadFootsteps() { loadSoundSets("data/sounds/footsteps.cfg", footstepSets()); }
void Level::loadHarmSounds() { loadSoundSets("data/sounds/harm.cfg", harmSets()); }

Level::ScriptCheck Level::preloadScript(const std::string& path) {
    const Blob scripts("data/ls.zip", nullptr);
    ScriptNames names;
    scriptEvents().clear();
    std::size_t problems = 0;
    const bool found = parseScript(scripts, path, names, &problems);
    const bool events = !scriptEvents().empty();
    scriptEvents().clear();
    if (!found) return ScriptCheck::Missing;
    if (!events) return ScriptCheck::NoEvents;
    return problems == 0 ? ScriptCheck::Good : ScriptCheck::Faulty;
}

}  // namespace Level
