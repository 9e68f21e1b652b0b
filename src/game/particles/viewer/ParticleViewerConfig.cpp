/*
 * Turns the configuration's text lines into the viewer's settings. Reading and parsing are apart,
 * so lines from elsewhere can be parsed too, even without a model.
 */
#include "game/particles/viewer/ParticleViewerConfig.h"

#include <cstdio>

#include "engine/files/LineFiles.h"
#include "engine/strings/WideNarrow.h"
#include "scene/object/Object.h"

namespace {

std::string lineAt(const std::vector<Tolm::WString>& lines, size_t index) {
    return index < lines.size() ? Tolm::narrow(lines[index]) : std::string();
}

// Refusing separators and dot names keeps the folder directly under the source directory it is
// appended to.
bool plainFolderName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

}  // namespace

// The record is reset first, so nothing of an earlier read remains. A range of "10 250" stops at
// the missing comma and leaves the end at 0.
bool parseParticleViewerConfig(const std::vector<Tolm::WString>& lines, Tolm::Object* model, ParticleViewerConfig& config) {
    config = ParticleViewerConfig();
    config.cameraNode = lineAt(lines, 1);
    // "%f, %f"; a value that does not read stays 0.
    std::sscanf(lineAt(lines, 4).c_str(), "%f, %f", &config.rangeStart, &config.rangeEnd);
    const std::string emitter = lineAt(lines, 7);
    if (model != nullptr) config.emitterNode = model->findNode(emitter.c_str());
    const std::string folder = lineAt(lines, 10);
    if (!plainFolderName(folder)) {
        std::printf("particleViewer - line 11 of the configuration names no particle folder: \"%s\"\n", folder.c_str());
        return false;
    }
    config.folder = folder + "/";
    return true;
}

bool readParticleViewerConfig(Tolm::Object& model, ParticleViewerConfig& config, const std::string& path) {
    std::vector<Tolm::WString> lines;
    // An unreadable file leaves the record untouched, whereas a bad folder name leaves it already
    // overwritten.
    if (!Tolm::readLines(lines, path)) {
        std::printf("particleViewer - the configuration %s cannot be read\n", path.c_str());
        return false;
    }
    return parseParticleViewerConfig(lines, &model, config);
}
