// tolm-font: bitmap fonts and the debug text atlas from TrueType faces.
//   tolm-font make TTF PIXELS OUT [--chars RANGES] [--format v3|old|list] [--pages N]
//       -> OUT.png (a page container with --pages above 1) and OUT.data
//   tolm-font devfont TTF OUT.png
// RANGES: comma-separated characters or first-last ranges, decimal or 0x hex ("32-126,0xE9").
// Errors are one line on stderr and exit status 1; an output that names TTF is one.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "FontWriter.h"
#include "Glyphs.h"
#include "engine/core/Log.h"
#include "engine/files/FileReplacement.h"

namespace {

using namespace TolmFont;

int usage() {
    std::fprintf(stderr,
                 "usage: tolm-font make TTF PIXELS OUT [--chars RANGES] [--format v3|old|list] [--pages N]\n"
                 "       tolm-font devfont TTF OUT.png\n");
    return 1;
}

// Replaces the file whole (see replaceFileContent), so a failed run never leaves half a file;
// what a killed run left beside it goes, so it neither piles up nor gets packed with the folder.
bool writeFile(const std::string& path, const void* data, size_t size) {
    Tolm::removeLeftoverTemporaries(path);
    if (Tolm::replaceFileContent(path, std::string(static_cast<const char*>(data), size))) return true;
    std::fprintf(stderr, "tolm-font: cannot write %s (%s)\n", path.c_str(), std::strerror(errno));
    return false;
}

// False, with a message, when the output names the face itself: a slip in a build script
// that would replace the face by the font made from it.
bool apartFromFace(const std::string& ttf, const std::string& out) {
    std::error_code notSame;
    if (!std::filesystem::equivalent(ttf, out, notSame)) return true;
    std::fprintf(stderr, "tolm-font: %s: would overwrite the face\n", out.c_str());
    return false;
}

// Writes a font's picture and description so that a failed run changes neither (or both, when
// only a folder's sync failed after a rename): both are complete on disk, and neither path is a
// folder, before either replaces its old file. A new picture beside an old description would
// put the glyphs at the wrong places.
bool writeFontFiles(const std::string& out, std::string_view picture, std::string_view description) {
    const std::pair<std::string, std::string_view> files[] = {{out + ".png", picture}, {out + ".data", description}};
    std::vector<std::unique_ptr<Tolm::FileReplacement>> targets;
    for (const auto& [path, bytes] : files) {
        std::error_code notFound;
        if (std::filesystem::is_directory(path, notFound)) {
            std::fprintf(stderr, "tolm-font: cannot write %s (it is a folder)\n", path.c_str());
            return false;
        }
        Tolm::removeLeftoverTemporaries(path);
        targets.push_back(std::make_unique<Tolm::FileReplacement>(path));
        std::FILE* file = targets.back()->opened() ? std::fopen(targets.back()->writePath().c_str(), "wb") : nullptr;
        const bool written = file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        if (file == nullptr || std::fclose(file) != 0 || !written) {
            std::fprintf(stderr, "tolm-font: cannot write %s (%s)\n", path.c_str(), std::strerror(errno));
            return false;
        }
    }
    // A file in place whose folder could not be synced after it is followed by the other, so
    // that the pair on disk is one run's, before the run fails.
    bool synced = true;
    for (size_t i = 0; i < targets.size(); ++i) {
        if (targets[i]->commit()) continue;
        const char* const path = files[i].first.c_str();
        if (!targets[i]->placed()) {
            std::fprintf(stderr, "tolm-font: cannot write %s (%s)\n", path, std::strerror(errno));
            return false;
        }
        std::fprintf(stderr, "tolm-font: %s is in place, but its folder could not be synced (%s)\n", path,
                     std::strerror(errno));
        synced = false;
    }
    return synced;
}

bool parseNumber(const std::string& text, long low, long high, long& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 0);
    return *end == '\0' && value >= low && value <= high;
}

bool parseRanges(const std::string& text, std::vector<uint32_t>& characters) {
    std::vector<bool> chosen(0x10000, false);
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, comma - start);
        const size_t dash = item.find('-', 1);
        long first = 0;
        long last = 0;
        if (!parseNumber(item.substr(0, dash), 1, 0xFFFF, first) ||
            !parseNumber(dash == std::string::npos ? item.substr(0, dash) : item.substr(dash + 1), first, 0xFFFF, last))
            return false;
        for (long c = first; c <= last; ++c) chosen[static_cast<size_t>(c)] = true;
        start = comma + 1;
    }
    characters.clear();
    for (uint32_t c = 0; c < chosen.size(); ++c)
        if (chosen[c]) characters.push_back(c);
    return true;
}

int make(int argc, char** argv) {
    if (argc < 5) return usage();
    const std::string ttf = argv[2];
    const std::string out = argv[4];
    long pixels = 0;
    if (!parseNumber(argv[3], 1, 1024, pixels)) {
        std::fprintf(stderr, "tolm-font: pixel size %s is not 1..1024\n", argv[3]);
        return 1;
    }
    std::vector<uint32_t> characters;
    for (uint32_t c = 32; c <= 126; ++c) characters.push_back(c);
    Format format = Format::V3;
    long pages = 1;
    for (int i = 5; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) return usage();
        const std::string value = argv[++i];
        if (option == "--chars") {
            if (!parseRanges(value, characters)) {
                std::fprintf(stderr, "tolm-font: bad character ranges %s\n", value.c_str());
                return 1;
            }
        } else if (option == "--format") {
            if (value == "v3") format = Format::V3;
            else if (value == "old") format = Format::Old;
            else if (value == "list") format = Format::List;
            else return usage();
        } else if (option == "--pages") {
            if (!parseNumber(value, 1, 10, pages)) {
                std::fprintf(stderr, "tolm-font: page count %s is not 1..10\n", value.c_str());
                return 1;
            }
        } else {
            return usage();
        }
    }
    if (pages > 1 && format != Format::Old) {
        std::fprintf(stderr, "tolm-font: --pages needs --format old\n");
        return 1;
    }
    if (!apartFromFace(ttf, out + ".png") || !apartFromFace(ttf, out + ".data")) return 1;
    FaceGlyphs face;
    if (!renderGlyphs(ttf, static_cast<int>(pixels), characters, face)) return 1;
    FontFiles files;
    const bool built = format == Format::V3    ? buildV3(face, files)
                       : format == Format::Old ? buildOld(face, static_cast<int>(pages), files)
                                               : buildList(face, files);
    if (!built) return 1;
    const std::vector<uint8_t> picture = files.pages.size() > 1 ? packPages(files.pages) : files.pages.front();
    const std::string_view pictureBytes(reinterpret_cast<const char*>(picture.data()), picture.size());
    return writeFontFiles(out, pictureBytes, files.description) ? 0 : 1;
}

int devfont(int argc, char** argv) {
    if (argc != 4) return usage();
    std::vector<uint32_t> characters;
    for (uint32_t c = 32; c < 127; ++c) characters.push_back(c);
    if (!apartFromFace(argv[2], argv[3])) return 1;
    FaceGlyphs face;
    constexpr int kPixels = 18;
    if (!renderGlyphs(argv[2], kPixels, characters, face)) return 1;
    std::vector<uint8_t> png;
    if (!buildDevFont(face, png)) return 1;
    return writeFile(argv[3], png.data(), png.size()) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Tolm::engineLog->levelOff[2] = true;  // a failed save's log line would duplicate ours
    if (argc < 2) return usage();
    const std::string command = argv[1];
    if (command == "make") return make(argc, argv);
    if (command == "devfont") return devfont(argc, argv);
    return usage();
}
