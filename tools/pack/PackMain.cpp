// tolm-pack: builds, lists and reads the packed archives the game loads.
//   tolm-pack create ARCHIVE FOLDER   packs every file under FOLDER but ARCHIVE itself (and
//                                     the temporary files of its writing); prints the MD5 last
//   tolm-pack list ARCHIVE [FOLDER]   entry names (under FOLDER, its final "/" optional), one a
//                                     line, in index order; none there is an error
//   tolm-pack cat ARCHIVE NAME        an entry's bytes on standard output
// Errors are one line on standard error; a bad archive or entry exits with status 1,
// a wrong command line with 2.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "engine/core/Log.h"
#include "engine/files/Blob.h"
#include "engine/files/BlobWriter.h"
#include "engine/files/FileSystem.h"
#include "engine/files/LineFiles.h"
#include "engine/files/Md5.h"
#include "StandardOutput.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: tolm-pack create ARCHIVE FOLDER | list ARCHIVE [FOLDER] | cat ARCHIVE NAME\n");
    return 2;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "tolm-pack: %s\n", message.c_str());
    return 1;
}

bool readWhole(const std::string& path, std::vector<uint8_t>& bytes) {
    std::unique_ptr<Tolm::IFile> file(Tolm::FileSystem::instance().open(path, 0x402));
    if (!file) return false;
    const int64_t size = file->size();
    if (size > INT32_MAX) return false;
    bytes.resize(static_cast<size_t>(size));
    return size == 0 || file->read(bytes.data(), static_cast<int32_t>(size)) == size;
}

int create(const std::string& archive, const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (!fs::is_directory(folder, error)) return fail(folder + ": not a folder");
    // An archive kept inside the folder it packs must not pack its own last build, or every
    // run would give different bytes; a killed run's temporary files go for the same reason.
    Tolm::removeLeftoverTemporaries(archive);
    BlobWriter writer;
    int count = 0;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file()) continue;
        std::error_code notSame;
        if (fs::equivalent(it->path(), archive, notSame)) continue;
        const std::string path = it->path().string();
        const std::string name = it->path().lexically_relative(folder).generic_string();
        std::vector<uint8_t> bytes;
        if (!readWhole(path, bytes)) return fail(path + ": cannot be read");
        if (bytes.empty()) {
            std::fprintf(stderr, "tolm-pack: skipping %s: an empty entry cannot be found in an archive\n", name.c_str());
            continue;
        }
        if (!writer.add(name, std::move(bytes))) return fail(writer.error());
        ++count;
    }
    if (error) return fail(folder + ": " + error.message());
    const std::vector<uint8_t> bytes = writer.build();
    if (bytes.empty()) return fail(writer.error());
    if (!Tolm::replaceFileContent(archive, std::string(bytes.begin(), bytes.end())))
        return fail(archive + ": cannot be written (" + std::strerror(errno) + ")");
    std::printf("%d entries, %zu bytes\n%s\n", count, bytes.size(), Tolm::md5Hex(bytes.data(), bytes.size()).c_str());
    return finishStandardOutput("tolm-pack", 0);
}

// Why an archive is empty, or "" when it loaded.
std::string problem(const Blob& blob) {
    switch (blob.status()) {
        case Blob::Status::Loaded: return {};
        case Blob::Status::Missing: return "missing or unreadable";
        case Blob::Status::DigestMismatch: return "digest mismatch";
        case Blob::Status::Malformed: return "malformed index";
    }
    return "unusable";
}

}  // namespace

int main(int argc, char** argv) {
    Tolm::engineLog->levelOff[2] = true;  // the archive's own error line would duplicate ours
    if (argc < 3) return usage();
    const std::string command = argv[1];
    const std::string archive = argv[2];
    if (command == "create" && argc == 4) return create(archive, argv[3]);
    if (command == "list" && (argc == 3 || argc == 4)) {
        Blob blob(archive, nullptr);
        if (!problem(blob).empty()) return fail(archive + ": " + problem(blob));
        std::vector<std::string> names;
        // The archive's folders end in "/"; a folder named without it is the same folder.
        std::string folder = argc == 4 ? argv[3] : "";
        if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
        blob.list(folder, names);
        // An empty listing would pass for a folder the archive holds but that has no files.
        if (names.empty()) return fail(archive + ": no entries" + (folder.empty() ? "" : " under " + folder));
        for (const std::string& name : names) std::printf("%s\n", name.c_str());
        return finishStandardOutput("tolm-pack", 0);
    }
    if (command == "cat" && argc == 4) {
        Blob blob(archive, nullptr);
        if (!problem(blob).empty()) return fail(archive + ": " + problem(blob));
        if (!blob.has(argv[3], Tolm::Probe::PackToolEntry)) return fail(archive + ": no entry " + argv[3]);
        std::unique_ptr<Tolm::MemFile> file(blob.open(argv[3]));
        std::vector<char> bytes(static_cast<size_t>(file->size()));
        const int64_t got = file->read(bytes.data(), static_cast<int32_t>(bytes.size()));
        std::fwrite(bytes.data(), 1, static_cast<size_t>(got), stdout);
        return finishStandardOutput("tolm-pack", 0);
    }
    return usage();
}
