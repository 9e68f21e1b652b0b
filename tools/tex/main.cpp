// tolm-tex: writes the engine folder's default textures and builds pictures from recipes.
//   tolm-tex defaults <engine folder>        -> <folder>/Textures/*.dds, missing.png
//   tolm-tex build <recipe.tex> <out.png|out.dds>   (out must not name the recipe)
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include <sys/stat.h>

#include "DefaultTextures.h"
#include "Recipe.h"
#include "engine/core/Log.h"
#include "engine/files/LineFiles.h"
#include "render/image/DdsFile.h"
#include "render/image/PngFile.h"

namespace {

using Tolm_render::Image;

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Replaces the file whole (see replaceFileContent), so a failed run never leaves half a file;
// what a killed run left beside it goes, so it neither piles up nor gets packed with the folder.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) {
        std::fprintf(stderr, "tolm-tex: nothing to write for %s\n", path.c_str());
        return false;
    }
    Tolm::removeLeftoverTemporaries(path);
    if (Tolm::replaceFileContent(path, std::string(bytes.begin(), bytes.end()))) return true;
    std::fprintf(stderr, "tolm-tex: cannot write %s (%s)\n", path.c_str(), std::strerror(errno));
    return false;
}

bool writeImage(const std::string& path, const Image& image) {
    if (endsWith(path, ".png")) return writeFile(path, Tolm_render::writePng(image));
    if (endsWith(path, ".dds")) return writeFile(path, Tolm_render::writeDds(image));
    std::fprintf(stderr, "tolm-tex: %s: the name must end in .png or .dds\n", path.c_str());
    return false;
}

bool makeFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0755) == 0) return true;
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int writeDefaults(const std::string& engineFolder) {
    const std::string folder = engineFolder + "/Textures";
    if (!makeFolder(engineFolder) || !makeFolder(folder)) {
        std::fprintf(stderr, "tolm-tex: cannot make %s\n", folder.c_str());
        return 1;
    }
    const bool ok = writeImage(folder + "/shadowmap_rot.dds", TolmTex::makeShadowRotations(32, 1)) &&
                    writeImage(folder + "/ao_randomvectors.dds", TolmTex::makeRandomVectors(64, 2)) &&
                    writeImage(folder + "/normalfit.dds", TolmTex::makeNormalFit(256)) &&
                    writeImage(folder + "/cube_indirect.dds", TolmTex::makeCubeIndirection(64)) &&
                    writeImage(folder + "/missing.png", TolmTex::makeMissingPicture(16));
    return ok ? 0 : 1;
}

int buildFromRecipe(const std::string& recipePath, const std::string& outPath) {
    std::ifstream in(recipePath, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "tolm-tex: cannot read %s\n", recipePath.c_str());
        return 1;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A slip that names the recipe as the picture would replace it by the picture made from it.
    std::error_code notSame;
    if (std::filesystem::equivalent(recipePath, outPath, notSame)) {
        std::fprintf(stderr, "tolm-tex: %s: would overwrite the recipe\n", outPath.c_str());
        return 1;
    }
    Image image;
    std::string error;
    if (!TolmTex::buildRecipe(text, image, error)) {
        std::fprintf(stderr, "tolm-tex: %s: %s\n", recipePath.c_str(), error.c_str());
        return 1;
    }
    return writeImage(outPath, image) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Tolm::engineLog->levelOff[2] = true;  // a failed save's log line would duplicate ours
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "defaults" && argc == 3) return writeDefaults(argv[2]);
    if (command == "build" && argc == 4) return buildFromRecipe(argv[2], argv[3]);
    std::fprintf(stderr,
                 "usage: tolm-tex defaults <engine folder>\n"
                 "       tolm-tex build <recipe.tex> <out.png|out.dds>\n");
    return 2;
}
