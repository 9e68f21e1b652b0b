// File-layer throughput, each beside a plain reference run on the same bytes:
//   BM_CoocRead    vs BM_ZlibInflate   reading a 64 MB "CooC" file against zlib's one-shot inflate
//   BM_BlobMd5     vs BM_OpenSslMd5    our MD5 against OpenSSL's over 256 MB
//   BM_ReadLines   vs BM_MemchrLines   a 50 MB UTF-8 text file into lines against a memchr split
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <stdlib.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/files/CompressedFile.h"
#include "engine/files/FileSystem.h"
#include "engine/files/LineFiles.h"
#include "engine/files/Md5.h"

namespace {

// The "CooC" header keeps the size in four bytes and BM_CoocRead casts it to int32_t, so this must
// stay below 2^31; 64 MB is 67,108,864.
constexpr size_t kCoocBytes = 64u << 20;
constexpr size_t kMd5Bytes = 256u << 20;
constexpr size_t kTextBytes = 50u << 20;

// Text-like content: words from a small vocabulary with numbers, so it compresses the way
// data files do (about 4:1 at level 5).
std::string makeText(size_t size, bool accents) {
    static const char* const words[] = {"enemy", "spawn", "cover", "stage", "camera", "weapon", "reload",
                                        "grenade", "TEXTURE", "model", "zażółć", "sound", "bonus", "path"};
    std::string text;
    text.reserve(size + 64);
    uint32_t state = 12345;
    while (text.size() < size) {
        // The unsigned product wraps modulo 2^32 by design. The draws skip the low bits, which
        // repeat after short cycles in such a generator.
        state = state * 214013 + 2531011;
        // Gives 2 to 10 words per line.
        const int count = 2 + (state >> 16) % 9;
        for (int i = 0; i < count; ++i) {
            state = state * 214013 + 2531011;
            // Without accents only the first ten words can be drawn, all plain ASCII; with them
            // the range grows to 14 and takes in the one word with multi-byte letters, at index
            // 10.
            const size_t pick = (state >> 16) % (accents ? 14 : 10);
            text += words[pick];
            text += ' ';
            text += std::to_string((state >> 8) % 1000);
            text += ' ';
        }
        text += '\n';
    }
    // The loop stops only after a whole line, so the surplus is cut off here; the last line may
    // therefore end without a newline.
    text.resize(size);
    return text;
}

struct Fixture {
    std::string folder;
    std::string content;     // what the "CooC" file holds
    std::string compressed;  // its zlib stream
    std::string coocPath;
    std::string textPath;

    Fixture() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tolm-bench-files-XXXXXX").string();
        folder = ::mkdtemp(pattern.data()) ? pattern : std::string(".");
        content = makeText(kCoocBytes, false);
        // compressBound gives the worst-case length, so the buffer has room even for data that
        // does not shrink. compress2 then overwrites bound with the real length, to which the
        // second resize trims the string.
        uLongf bound = compressBound(content.size());
        compressed.resize(bound);
        compress2(reinterpret_cast<Bytef*>(compressed.data()), &bound, reinterpret_cast<const Bytef*>(content.data()),
                  content.size(), 5);
        compressed.resize(bound);
        coocPath = folder + "/bench.cooc";
        std::string header = "CooC";
        // Lowest byte first: 67,108,864 is 0x04000000 and is written as 00 00 00 04.
        for (int i = 0; i < 4; ++i) header += static_cast<char>(content.size() >> (8 * i));
        // Eight zero bytes bring the header to 16, and the zlib stream follows directly.
        header += std::string(8, '\0');
        writeFile(coocPath, header + compressed);
        textPath = folder + "/bench.txt";
        writeFile(textPath, makeText(kTextBytes, true));
    }
    ~Fixture() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    static void writeFile(const std::string& path, const std::string& bytes) {
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) return;
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
};

// Built on the first call and shared from then on. The benchmarks call it ahead of their timed
// loops, so generating and compressing the text is not measured.
Fixture& fixture() {
    static Fixture instance;
    return instance;
}

const std::vector<uint8_t>& md5Input() {
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> data(kMd5Bytes);
        uint32_t state = 1;
        // Takes the top byte of each 32-bit state, again from a fixed seed, so both MD5 benchmarks
        // hash identical data.
        for (uint8_t& b : data) b = static_cast<uint8_t>((state = state * 1664525 + 1013904223) >> 24);
        return data;
    }();
    return bytes;
}

void BM_ZlibInflate(benchmark::State& state) {
    Fixture& f = fixture();
    // Allocated and zero-filled before the loop, so the timing covers neither the allocation nor
    // the first touch of its pages.
    std::vector<char> out(kCoocBytes);
    for (auto _ : state) {
        // uncompress reads size as the room available and overwrites it with the length produced,
        // so it has to be set again in each iteration.
        uLongf size = out.size();
        if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(f.compressed.data()),
                       f.compressed.size()) != Z_OK || size != kCoocBytes)
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kCoocBytes));
}
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);

void BM_CoocRead(benchmark::State& state) {
    Fixture& f = fixture();
    std::vector<char> out(kCoocBytes);
    for (auto _ : state) {
        // Opening the file is part of each iteration. inner keeps ownership while create gets the
        // bare pointer; being declared first, it is destroyed after the CompressedFile that was
        // made from it.
        std::unique_ptr<Tolm::IFile> inner(Tolm::FileSystem::instance().open(f.coocPath, 3));
        std::unique_ptr<Tolm::CompressedFile> file(Tolm::CompressedFile::create(inner.get(), 5));
        // The null test has to come first, since both later tests go through file. A short read
        // counts as an error just as failed() does.
        if (!file || file->read(out.data(), static_cast<int32_t>(file->size())) != static_cast<int64_t>(kCoocBytes) ||
            file->failed())
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kCoocBytes));
}
BENCHMARK(BM_CoocRead)->Unit(benchmark::kMillisecond);

void BM_OpenSslMd5(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = md5Input();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        // EVP_MAX_MD_SIZE has room for the longest digest OpenSSL makes; MD5 fills 16 bytes of it.
        EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMd5Bytes));
}
BENCHMARK(BM_OpenSslMd5)->Unit(benchmark::kMillisecond);

void BM_BlobMd5(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = md5Input();
    for (auto _ : state) benchmark::DoNotOptimize(Tolm::md5Hex(bytes.data(), bytes.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMd5Bytes));
}
BENCHMARK(BM_BlobMd5)->Unit(benchmark::kMillisecond);

void BM_MemchrLines(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        // readLines is given a path, so the reference also allocates its buffer and reads the file
        // inside the timed loop.
        std::string bytes(kTextBytes, 0);
        FILE* file = std::fopen(f.textPath.c_str(), "rb");
        // If the file does not open, size is 0, the split below is skipped and the "lines" counter
        // shows 0.
        const size_t size = file ? std::fread(bytes.data(), 1, bytes.size(), file) : 0;
        if (file) std::fclose(file);
        std::vector<std::string> lines;
        const char* at = bytes.data();
        const char* end = at + size;
        // Empty lines are kept, but a final newline adds none: "a\n\nb\n" gives "a", "" and "b".
        // Text after the last newline becomes a line of its own.
        while (at < end) {
            const char* feed = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
            const char* stop = feed ? feed : end;
            lines.emplace_back(at, stop);
            at = feed ? feed + 1 : end;
        }
        benchmark::DoNotOptimize(lines.data());
        // Both line benchmarks report this counter, so a difference in how they split the same
        // file shows up next to the times.
        state.counters["lines"] = static_cast<double>(lines.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTextBytes));
}
BENCHMARK(BM_MemchrLines)->Unit(benchmark::kMillisecond);

void BM_ReadLines(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        std::vector<Tolm::WString> lines;
        Tolm::readLines(lines, f.textPath);
        benchmark::DoNotOptimize(lines.data());
        state.counters["lines"] = static_cast<double>(lines.size());
    }
    // The rate counts the UTF-8 bytes in the file, not the size of the wide strings made from
    // them, which keeps it comparable with BM_MemchrLines.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTextBytes));
}
BENCHMARK(BM_ReadLines)->Unit(benchmark::kMillisecond);

}  // namespace
