// tolm-particle: compiles particle sources for the game.
//   tolm-particle compile <source folder> <output folder>
// Compiles every ".par" source of the folder into "<output folder>/_particle" and copies each
// emitter's texture beside it (the source folder itself may be the output folder). The output
// folder is created when missing; nothing is deleted.
// Errors are one line on standard error and exit status 1.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "game/particles/ParticleFile.h"
#include "game/particles/ParticleSource.h"

namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "tolm-particle: %s\n", message.c_str());
    return 1;
}

int compile(std::string source, const std::string& output) {
    if (source.empty() || source.back() != '/') source += '/';
    ParticleSystemDef system;
    std::vector<std::string> textures;
    if (!compileParticleFolder(system, source, textures)) return fail(source + ": no .par source");

    std::error_code error;
    std::filesystem::create_directories(output, error);
    if (!std::filesystem::is_directory(output)) return fail(output + ": cannot create the folder");
    const std::string target = output + "/_particle";
    if (!writeCompiledParticleSystem(system, textures, target)) return fail(target + ": cannot write");
    for (const std::string& texture : textures) {
        // Compiling a folder into itself leaves its textures where they are.
        std::error_code notSame;
        if (std::filesystem::equivalent(source + texture, output + "/" + texture, notSame)) continue;
        std::filesystem::copy_file(source + texture, output + "/" + texture,
                                   std::filesystem::copy_options::overwrite_existing, error);
        if (error) return fail(source + texture + ": cannot copy (" + error.message() + ")");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || std::string(argv[1]) != "compile")
        return fail("usage: tolm-particle compile <source folder> <output folder>");
    return compile(argv[2], argv[3]);
}
