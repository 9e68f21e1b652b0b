/*
 * Turns a particle source folder into a running system in the viewer and a published copy on disk.
 * A rebuild checks the folder's name, empties the published folder, pulls in the development
 * files, compiles, loads one texture per emitter, restarts the manager with one instance and
 * writes the compiled file. A reload first takes the old system out of the manager and frees its
 * images, which the caller's system owns through raw pointers.
 */
#include "game/particles/ParticleRebuild.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "draw2d/Image.h"
#include "engine/core/Log.h"
#include "engine/files/FileSystem.h"
#include "game/particles/ParticleFile.h"
#include "game/particles/ParticleSource.h"

namespace {

namespace fs = std::filesystem;

// Image flags of particle textures.
constexpr int32_t kParticleImageFlags = 12;

void copyReplacing(const std::string& from, const std::string& to) {
    std::error_code error;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    if (error) Tolm::logWarning(Tolm::engineLog, "particle rebuild: cannot copy %s to %s (%s)\n", from.c_str(), to.c_str(),
                                error.message().c_str());
}

std::vector<std::string> filesOf(const std::string& folder) {
    std::vector<std::string> files;
    Tolm::listFiles(folder, &files, "*.*", true, false);
    return files;
}

}  // namespace

// Drops one trailing slash, then keeps what follows the last one left: "x/particleSource/fire/"
// gives "fire", while "x//" gives an empty name.
std::string particleSystemNameOf(const std::string& sourceFolder) {
    std::string path = sourceFolder;
    if (!path.empty() && path.back() == '/') path.pop_back();
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == ".." || name.find('\\') != std::string::npos) return {};
    return name;
}

// Nulling the pointer lets this run twice on one system, as delete ignores null.
void releaseParticleImages(ParticleSystemDef& system) {
    for (ParticleEmitterDef& emitter : system.emitters) {
        delete emitter.image;
        emitter.image = nullptr;
    }
}

bool rebuildParticleSystem(ParticleSystemDef& system, ParticleManager& manager, const std::string& sourceFolder,
                           ParticleEmitterInstance& instance, const std::string& editorRoot) {
    const std::string name = particleSystemNameOf(sourceFolder);
    if (name.empty()) {
        Tolm::logError(Tolm::engineLog, "particle rebuild: \"%s\" names no particle folder\n", sourceFolder.c_str());
        return false;
    }
    const std::string published = editorRoot + "data/assets/particle/" + name;

    std::error_code error;
    for (const std::string& file : filesOf(published + "/")) {
        if (!fs::remove(file, error))
            Tolm::logWarning(Tolm::engineLog, "particle rebuild: cannot delete %s\n", file.c_str());
    }
    const std::string development = editorRoot + "ver_particle/" + sourceFolder;
    for (const std::string& file : filesOf(development)) copyReplacing(file, sourceFolder + file.substr(development.size()));

    manager.clear();
    std::vector<std::string> textures;
    // A folder without sources does not end the rebuild: system then has a name but no emitters,
    // the loop below does nothing, and the empty system is still added and written.
    const bool compiled = compileParticleFolder(system, sourceFolder, textures);
    if (!compiled) Tolm::logError(Tolm::engineLog, "particle rebuild: %s holds no particle source\n", sourceFolder.c_str());

    // The published folder comes before the texture copies, so that the first rebuild of a
    // system publishes its textures too.
    fs::create_directories(published, error);
    for (size_t i = 0; i < system.emitters.size(); ++i) {
        auto* image = new Tolm::Image();
        (void)image->load((sourceFolder + textures[i]).c_str(), kParticleImageFlags);
        system.emitters[i].image = image;
        copyReplacing(sourceFolder + textures[i], published + "/" + textures[i]);
    }

    instance = ParticleEmitterInstance();
    // clear() keeps the systems and a name already present is refused, so an old version must be
    // removed beforehand, as reloadParticleSystem does. The instance is bound before addInstance
    // copies it, so the manager's copy is bound too.
    manager.addSystem(system);
    instance.bindSystem(system.name, manager);
    manager.addInstance(instance);
    if (!writeCompiledParticleSystem(system, textures, published + "/_particle"))
        Tolm::logError(Tolm::engineLog, "particle rebuild: cannot write %s/_particle\n", published.c_str());
    return compiled;
}

bool reloadParticleSystem(ParticleManager& manager, const std::string& sourceFolder, ParticleSystemDef& system,
                          ParticleEmitterInstance& instance, const std::string& editorRoot) {
    if (particleSystemNameOf(sourceFolder).empty()) {
        Tolm::logError(Tolm::engineLog, "particle rebuild: \"%s\" names no particle folder\n", sourceFolder.c_str());
        return false;
    }
    // The manager lets go of the system before its images are deleted, which also frees the name
    // for the rebuilt one.
    manager.removeSystem(system.name);
    releaseParticleImages(system);
    ParticleSystemDef rebuilt;
    const bool ok = rebuildParticleSystem(rebuilt, manager, sourceFolder, instance, editorRoot);
    // Moved in even after a failure, since the old content's images are already gone.
    system = std::move(rebuilt);
    return ok;
}
