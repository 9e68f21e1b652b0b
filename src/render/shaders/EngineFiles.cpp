/*
 * Reads whole files through the engine's file system, lists folders and vets file names that come
 * from data. Both readers open a file, hand it to one shared helper that sizes the buffer and
 * reads it in one call, and let the unique pointer delete the file object on every exit. The name
 * check works on the text alone and touches no file.
 */
#include "render/shaders/EngineFiles.h"

#include <memory>

#include "engine/files/FileSystem.h"

namespace Tolm_render {

namespace {

bool readAll(Tolm::IFile& file, std::vector<std::uint8_t>& bytes) {
    const std::int64_t size = file.size();
    // The read below takes a 32-bit count, so a larger size is refused before the cast.
    if (size < 0 || size > 0x7fffffff) return false;
    bytes.resize(static_cast<std::size_t>(size));
    // An empty file succeeds without a read, and a short read counts as failure.
    return size == 0 || file.read(bytes.data(), static_cast<std::int32_t>(size)) == size;
}

}  // namespace

bool readEngineFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::unique_ptr<Tolm::IFile> file(Tolm::FileSystem::instance().open(path, Tolm::kFileRead));
    return file != nullptr && readAll(*file, bytes);
}

bool readEngineTextFile(const std::string& path, std::string& text, std::string& openedName) {
    std::unique_ptr<Tolm::IFile> file(Tolm::FileSystem::instance().open(path, Tolm::kFileDisk | Tolm::kFileRead));
    std::vector<std::uint8_t> bytes;
    // On failure the caller's text and name stay as they were.
    if (file == nullptr || !readAll(*file, bytes)) return false;
    text.assign(bytes.begin(), bytes.end());
    openedName = file->name();
    return true;
}

void listEngineFolder(const std::string& folder, std::vector<std::string>& names) {
    std::vector<Tolm::IFileSystem::DirEntry> entries;
    (void)Tolm::FileSystem::instance().listDirectory(folder, entries);
    for (const auto& entry : entries) names.push_back(entry.name);
}

bool dataNameAllowed(const std::string& path, bool standsAlone) {
    if (standsAlone) {
        if (!path.empty() && (path[0] == '/' || path[0] == '\\')) return false;
        if (path.size() >= 2 && path[1] == ':') return false;
    }
    std::size_t start = 0;
    // Using <= also tests the part after the last separator: "a/.." checks "a", then "..", and is
    // refused, while "a..b" is one component and passes.
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace Tolm_render
