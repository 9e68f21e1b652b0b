// tolm-particle: compiles particle sources for the game.
//   tolm-particle compile <source folder> <output folder>
// Compiles every ".par" source of the folder into "<output folder>/_particle" and copies each
// emitter's texture beside it (the source folder itself may be the output folder). The output
// folder is created when missing; nothing is deleted. A failed run (a curve picture that cannot
// be read, or no source with its picture, among the causes) writes no "_particle".
// Errors are one line on standard error and exit status 1.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "engine/core/Log.h"
#include "engine/files/FileSystem.h"
#include "engine/files/LineFiles.h"
#include "game/particles/ParticleFile.h"
#include "game/particles/ParticleSource.h"

namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "tolm-particle: %s\n", message.c_str());
    return 1;
}

// Names the pictures the sources lack, and a picture recipe beside a source (as the sample
// systems' source folders hold them) with the tool that makes the picture from it.
std::string noEmitterMessage(const std::string& source) {
    std::vector<std::string> sources;
    Tolm::listFiles(source, &sources, "*.par", true, false);
    std::string pictures;
    std::string recipes;
    for (std::string path : sources) {
        path.erase(0, source.size());
        const std::string name = path.substr(0, path.find('.'));
        pictures += (pictures.empty() ? "" : ", ") + name + ".png";
        if (std::filesystem::is_regular_file(source + name + ".tex"))
            recipes += (recipes.empty() ? "" : ", ") + name + ".tex";
    }
    std::string message = source + ": no source has its picture (" + pictures + "); the system would emit nothing";
    if (!recipes.empty()) message += "; picture recipes beside them: " + recipes + " (tolm-tex build makes a picture of one)";
    return message;
}

int compile(std::string source, const std::string& output) {
    // Else a misspelt folder would be reported as one without sources.
    std::error_code notFound;
    if (!std::filesystem::exists(source, notFound)) return fail(source + ": no such folder");
    if (!std::filesystem::is_directory(source, notFound)) return fail(source + ": not a folder");
    if (source.back() != '/') source += '/';
    ParticleSystemDef system;
    std::vector<std::string> textures;
    std::vector<std::string> unreadable;
    if (!compileParticleFolder(system, source, textures, &unreadable)) return fail(source + ": no .par source");
    // The game would get the emitter without the curve the author drew.
    if (!unreadable.empty()) return fail(unreadable.front() + ": not a picture a curve can be read from");
    // Emitters follow the pictures: without one the system would emit nothing wherever it is used.
    if (system.emitters.empty()) return fail(noEmitterMessage(source));

    std::error_code error;
    std::filesystem::create_directories(output, error);
    if (!std::filesystem::is_directory(output)) return fail(output + ": cannot create the folder");
    // The textures go first, each replaced whole, and the compiled file last: it is what a build
    // waits for, so a run that fails part way leaves none to be taken as good. What a killed run
    // left beside an output goes, so it neither piles up nor gets packed with the folder.
    for (const std::string& texture : textures) {
        // Compiling a folder into itself leaves its textures where they are.
        std::error_code notSame;
        if (std::filesystem::equivalent(source + texture, output + "/" + texture, notSame)) continue;
        std::ifstream in(source + texture, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (!in.good() && !in.eof()) return fail(source + texture + ": cannot be read");
        Tolm::removeLeftoverTemporaries(output + "/" + texture);
        if (!Tolm::replaceFileContent(output + "/" + texture, bytes))
            return fail(source + texture + ": cannot copy (" + std::strerror(errno) + ")");
    }
    const std::string target = output + "/_particle";
    Tolm::removeLeftoverTemporaries(target);
    if (!writeCompiledParticleSystem(system, textures, target)) return fail(target + ": cannot write");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Tolm::engineLog->levelOff[2] = true;  // a failed save's log line would duplicate ours
    if (argc != 4 || std::string(argv[1]) != "compile")
        return fail("usage: tolm-particle compile <source folder> <output folder>");
    return compile(argv[2], argv[3]);
}
