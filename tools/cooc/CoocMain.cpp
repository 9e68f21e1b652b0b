// tolm-cooc: writes and reads "CooC" compressed files.
//   tolm-cooc compress IN OUT [--level N]   N from 0 to 9, 5 when not given
//   tolm-cooc decompress IN OUT
// OUT appears only when complete and synced (written beside it, then renamed); what killed
// runs onto OUT left beside it goes, so it neither piles up nor gets packed with the folder.
// Errors are one line on standard error with exit status 1; a wrong command line exits with 2,
// after a line saying what is wrong with a command or an option (and the usage).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/files/BufferedFile.h"
#include "engine/files/CompressedFile.h"
#include "engine/files/FileReplacement.h"
#include "engine/files/FileSystem.h"
#include "engine/files/RawFile.h"

namespace {

using OutputFile = Tolm::BufferedFile<Tolm::RawFile, 128>;
constexpr int32_t kSlice = 1 << 20;

int usage() {
    std::fprintf(stderr, "usage: tolm-cooc compress IN OUT [--level N] | decompress IN OUT\n");
    return 2;
}

// A wrong command line that names what is wrong with it before the usage.
int badOption(const std::string& message) {
    std::fprintf(stderr, "tolm-cooc: %s\n", message.c_str());
    return usage();
}

int fail(const std::string& message) {
    std::fprintf(stderr, "tolm-cooc: %s\n", message.c_str());
    return 1;
}

// Puts the written file in place when all went well.
int publish(bool written, Tolm::FileReplacement& target, const std::string& out) {
    if (!written) return fail(out + ": writing failed");
    if (!target.commit()) return fail(out + ": cannot be written (" + std::strerror(errno) + ")");
    return 0;
}

int compress(const std::string& in, const std::string& out, int level) {
    std::unique_ptr<Tolm::IFile> source(Tolm::FileSystem::instance().open(in, 0x402));
    if (!source) return fail(in + ": cannot be opened");
    Tolm::removeLeftoverTemporaries(out);
    Tolm::FileReplacement target(out);
    if (!target.opened()) return fail(out + ": cannot be created (" + std::strerror(errno) + ")");
    auto sink = std::make_unique<OutputFile>(Tolm::RawFile(target.writePath(), Tolm::kFileWrite));
    if (sink->mode() == 0) return fail(out + ": cannot be created");
    bool ok = true;
    {
        std::unique_ptr<Tolm::CompressedFile> writer(Tolm::CompressedFile::create(sink.get(), level));
        ok = writer != nullptr;
        std::vector<char> slice(kSlice);
        int64_t total = 0;
        for (int64_t got; ok && (got = source->read(slice.data(), kSlice)) > 0;) {
            ok = writer->write(slice.data(), static_cast<int32_t>(got)) == got;
            total += got;
        }
        ok = ok && total == source->size() && writer->finish();
    }
    ok = sink->close() && ok;
    return publish(ok, target, out);
}

int decompress(const std::string& in, const std::string& out) {
    std::unique_ptr<Tolm::IFile> source(Tolm::FileSystem::instance().open(in, 3));
    if (!source) return fail(in + ": cannot be opened");
    std::unique_ptr<Tolm::CompressedFile> reader(Tolm::CompressedFile::create(source.get(), 5));
    if (!reader) return fail(in + ": not a CooC file");
    Tolm::removeLeftoverTemporaries(out);
    Tolm::FileReplacement target(out);
    if (!target.opened()) return fail(out + ": cannot be created (" + std::strerror(errno) + ")");
    auto sink = std::make_unique<OutputFile>(Tolm::RawFile(target.writePath(), Tolm::kFileWrite));
    if (sink->mode() == 0) return fail(out + ": cannot be created");
    std::vector<char> slice(kSlice);
    bool ok = true;
    for (int64_t got; ok && (got = reader->read(slice.data(), kSlice)) > 0;)
        ok = sink->write(slice.data(), static_cast<int32_t>(got)) == got;
    const bool broken = reader->failed() || reader->tell() != reader->size();
    ok = sink->close() && ok;
    if (broken) return fail(in + ": broken compressed stream");
    return publish(ok, target, out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    if (command != "compress" && command != "decompress")
        return badOption("unknown command " + command + " (the commands are compress and decompress)");
    if (argc < 4) return usage();
    if (command == "decompress") {
        if (argc == 4) return decompress(argv[2], argv[3]);
        const std::string extra = argv[4];
        // Reading needs no level; the usage alone would not say why a line copied from a compress fails.
        if (extra == "--level") return badOption("--level is an option of compress; decompress takes none");
        return badOption("decompress takes IN and OUT only, not " + extra);
    }
    if (argc > 6) return usage();
    int level = 5;
    if (argc > 4) {
        const std::string flag = argv[4];
        if (flag != "--level") return badOption("unknown option " + flag + " (the one option is --level)");
        if (argc == 5) return badOption("--level needs a value, a whole number from 0 to 9");
        const std::string value = argv[5];
        if (value.size() != 1 || value[0] < '0' || value[0] > '9')
            return badOption("--level " + value + ": the level is a whole number from 0 to 9");
        level = value[0] - '0';
    }
    return compress(argv[2], argv[3], level);
}
