// Ogg Vorbis decoding: our loader (callbacks over an IFile, planar copies) against plain
// libvorbisfile over the same bytes in memory. The sound is tools/sounds' 60 s stereo file.
#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "audio/OggLoader.h"
#include "engine/files/MemFile.h"

namespace {

// <build>/sounds/music60.ogg, found from the program's own place (<build>/bin), or the
// folder named by TOLM_SOUNDS.
const std::vector<uint8_t>& music() {
    // The lambda runs on the first call alone, so both benchmarks share one disk read, done before
    // their timed loops. A file that can't be opened gives an empty vector, which callers must
    // check for.
    static const std::vector<uint8_t> bytes = [] {
        std::string folder;
        if (const char* named = std::getenv("TOLM_SOUNDS")) {
            folder = named;
        } else {
            char self[PATH_MAX] = {};
            // readlink adds no terminator and returns -1 on failure, so the string is built from
            // the count, or from 0 bytes after a failure.
            const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
            std::string program(self, n > 0 ? static_cast<size_t>(n) : 0);
            // Two cuts turn /b/bin/bench into /b/bin and then /b, which gives /b/sounds.
            program = program.substr(0, program.rfind('/'));
            folder = program.substr(0, program.rfind('/')) + "/sounds";
        }
        std::ifstream in(folder + "/music60.ogg", std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return bytes;
}

constexpr int kStep = 4096;

void BM_OggDecode(benchmark::State& state) {
    std::vector<uint8_t> bytes = music();
    if (bytes.empty()) {
        state.SkipWithError("music60.ogg not found (build tools/sounds, or set TOLM_SOUNDS)");
        return;
    }
    // One block holds both planes back to back: floats 0 to 4095 for the first channel, 4096 to
    // 8191 for the second.
    std::vector<float> planes(2 * kStep);
    void* pointers[2] = {planes.data(), planes.data() + kStep};
    int64_t frames = 0;
    for (auto _ : state) {
        // Opening the stream is part of each timed pass here and in BM_VorbisfileDecode, so the
        // two figures compare.
        Tolm::OggLoader loader;
        auto* file = new Tolm::MemFile(bytes.data(), static_cast<int32_t>(bytes.size()), Tolm::kFileDisk | Tolm::kFileRead,
                                       "music60.ogg");
        if (!loader.attach(file, true)) {
            state.SkipWithError("open failed");
            return;
        }
        int got;
        while ((got = loader.readPlanar(pointers, kStep)) > 0) frames += got;
        benchmark::DoNotOptimize(planes.data());
    }
    state.SetItemsProcessed(frames);
}
BENCHMARK(BM_OggDecode)->Unit(benchmark::kMillisecond);

struct Memory {
    const uint8_t* data;
    size_t size;
    size_t position;
};

// Keeps fread's contract: the result counts items, not bytes, and is 0 at the end. With 3000 bytes
// left, a request for 8500 items of size 1 copies 3000 and returns 3000.
size_t memoryRead(void* out, size_t size, size_t count, void* source) {
    auto* m = static_cast<Memory*>(source);
    const size_t n = std::min(size * count, m->size - m->position);
    std::memcpy(out, m->data + m->position, n);
    m->position += n;
    return size ? n / size : 0;
}
// A target outside 0 to size returns -1 and leaves the position alone, so the subtraction in
// memoryRead can't wrap. The end itself is allowed, because libvorbisfile seeks there and calls
// memoryTell to learn the length.
int memorySeek(void* source, ogg_int64_t offset, int whence) {
    auto* m = static_cast<Memory*>(source);
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(m->position) : static_cast<int64_t>(m->size);
    const int64_t target = base + offset;
    if (target < 0 || target > static_cast<int64_t>(m->size)) return -1;
    m->position = static_cast<size_t>(target);
    return 0;
}
long memoryTell(void* source) { return static_cast<long>(static_cast<Memory*>(source)->position); }

void BM_VorbisfileDecode(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = music();
    if (bytes.empty()) {
        state.SkipWithError("music60.ogg not found (build tools/sounds, or set TOLM_SOUNDS)");
        return;
    }
    // The null close callback makes ov_clear leave the source alone; the bytes belong to music().
    const ov_callbacks callbacks = {memoryRead, memorySeek, nullptr, memoryTell};
    int64_t frames = 0;
    for (auto _ : state) {
        Memory memory{bytes.data(), bytes.size(), 0};
        OggVorbis_File decoder;
        if (ov_open_callbacks(&memory, &decoder, nullptr, 0, callbacks) != 0) {
            state.SkipWithError("open failed");
            return;
        }
        // ov_read_float points this at the decoder's own buffers, so no samples are copied out
        // here.
        float** pcm = nullptr;
        int link = 0;
        long got;
        while ((got = ov_read_float(&decoder, &pcm, kStep, &link)) > 0) frames += got;
        benchmark::DoNotOptimize(pcm);
        ov_clear(&decoder);
    }
    state.SetItemsProcessed(frames);
}
BENCHMARK(BM_VorbisfileDecode)->Unit(benchmark::kMillisecond);

}  // namespace
