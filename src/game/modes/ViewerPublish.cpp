/*
 * Walks the source folders under the editor root, compiles each into a particle system and puts
 * the result in two asset trees: one under the editor root, one relative to the working directory.
 * Within a folder the order matters: compiling yields the image list, both target folders must
 * exist before images are copied, and the _particle file goes last.
 */
#include "game/modes/ViewerPublish.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/core/Log.h"
#include "engine/files/FileSystem.h"
#include "game/particles/ParticleFile.h"
#include "game/particles/ParticleSource.h"
#include "game/particles/ParticleTypes.h"

namespace Tolm {

namespace {

namespace fs = std::filesystem;

void makeFolder(const std::string& folder) {
    // The error_code overload reports a failure instead of throwing, so one bad folder does not
    // end the loop. A folder that already exists is no error.
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) logWarning(engineLog, "levelViewer - cannot make %s (%s)\n", folder.c_str(), error.message().c_str());
}

void copyReplacing(const std::string& from, const std::string& to) {
    std::error_code error;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    if (error)
        logWarning(engineLog, "levelViewer - cannot copy %s to %s (%s)\n", from.c_str(), to.c_str(),
                   error.message().c_str());
}

}  // namespace

int publishParticleSources(const std::string& editorRoot) {
    const std::string sources = editorRoot + "ver_particle/data/particleSource/";
    std::vector<std::string> folders;
    listFiles(sources, &folders, "*.*", false, true);
    int compiled = 0;
    for (const std::string& folder : folders) {
        // The part after the last slash: "x/smoke" gives "smoke". Without a slash, npos + 1 wraps
        // to 0 and the whole text is kept.
        const std::string name = folder.substr(folder.rfind('/') + 1);
        ParticleSystemDef system;
        std::vector<std::string> images;
        if (!compileParticleFolder(system, folder + "/", images)) {
            logWarning(engineLog, "levelViewer - %s holds no particle source\n", folder.c_str());
            continue;
        }
        // Counted before the copies and writes, so a system whose files could not be written still
        // counts.
        ++compiled;
        const std::string targets[] = {editorRoot + "data/assets/particle/" + name, "data/assets/particle/" + name};
        for (const std::string& target : targets) makeFolder(target);
        for (const std::string& image : images)
            for (const std::string& target : targets) copyReplacing(folder + "/" + image, target + "/" + image);
        for (const std::string& target : targets)
            if (!writeCompiledParticleSystem(system, images, target + "/_particle"))
                logWarning(engineLog, "levelViewer - cannot write %s/_particle\n", target.c_str());
    }
    return compiled;
}

}  // namespace Tolm
