// 500 small WAVE files decoded by the background loader (requested while paused, then resumed
// and timed until the last has run) against the same files decoded in turn on one thread.
// Freeing the sounds is outside the timing in both.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "audio/AudioDevice.h"
#include "audio/Sound_Buffer.h"
#include "bgloading/SoundResource.h"
#include "bgloading/ZQ_BGLoader_tolm.h"
#include "engine/files/FileSystem.h"

namespace {

constexpr int kSounds = 500;

void put(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A tenth of a second of a 48 kHz mono 16-bit tone.
std::vector<uint8_t> smallWave(int pitch) {
    const uint32_t frames = 4800;
    std::vector<uint8_t> out;
    for (char c : {'R', 'I', 'F', 'F'}) out.push_back(static_cast<uint8_t>(c));
    put(out, 36 + frames * 2, 4);
    for (char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}) out.push_back(static_cast<uint8_t>(c));
    put(out, 16, 4);     // fmt chunk size
    put(out, 1, 2);      // PCM
    put(out, 1, 2);      // mono
    put(out, 48000, 4);  // frames per second
    put(out, 96000, 4);  // bytes per second
    put(out, 2, 2);      // block align
    put(out, 16, 2);     // bits
    for (char c : {'d', 'a', 't', 'a'}) out.push_back(static_cast<uint8_t>(c));
    put(out, frames * 2, 4);
    for (uint32_t i = 0; i < frames; ++i) {
        put(out, static_cast<uint16_t>(static_cast<int16_t>(8000.0 * std::sin(i * 0.01 * (pitch % 50 + 1)))), 2);
    }
    return out;
}

// The files, written once per process and removed at its exit.
class SoundFolder {
public:
    SoundFolder() : folder_(std::filesystem::temp_directory_path() / ("tolm-bench-sounds-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(folder_);
        for (int i = 0; i < kSounds; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "s%03d.wav", i);
            const std::string path = (folder_ / name).string();
            const std::vector<uint8_t> bytes = smallWave(i);
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                        static_cast<std::streamsize>(bytes.size()));
            paths_.push_back(path);
        }
    }
    ~SoundFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    SoundFolder(const SoundFolder&) = delete;
    SoundFolder& operator=(const SoundFolder&) = delete;

    const std::vector<std::string>& paths() const { return paths_; }

private:
    std::filesystem::path folder_;
    std::vector<std::string> paths_;
};

const std::vector<std::string>& soundPaths() {
    static const SoundFolder folder;
    return folder.paths();
}

bool audioReady(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (Tolm::initAudio() == 0 && Tolm::rootBus() != nullptr) return true;
    state.SkipWithError("no audio device");
    return false;
}

void BM_DirectSounds(benchmark::State& state) {
    if (!audioReady(state)) return;
    const std::vector<std::string>& paths = soundPaths();
    for (auto _ : state) {
        std::vector<std::unique_ptr<Tolm::Sound_Buffer>> sounds;
        sounds.reserve(paths.size());
        for (const std::string& path : paths) {
            std::unique_ptr<Tolm::IFile> file(Tolm::FileSystem::instance().open(path, 0x403));
            auto sound = std::make_unique<Tolm::Sound_Buffer>();
            if (!sound->load(file.get())) state.SkipWithError("a sound did not load");
            sounds.push_back(std::move(sound));
        }
        state.PauseTiming();
        sounds.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSounds);
}

void BM_LoaderSounds(benchmark::State& state) {
    if (!audioReady(state)) return;
    const std::vector<std::string>& paths = soundPaths();
    ZQ_BGLoader_tolm loader;
    std::vector<ZQ_BGLoader_base::Resource*> sounds;
    double requestMs = 0;  // the main thread's share: the requests while paused
    for (auto _ : state) {
        const auto requested = std::chrono::steady_clock::now();
        // What loadSound does, keeping the resources to read their state without a lock.
        for (const std::string& path : paths) {
            sounds.push_back(loader.request(path, ZQ_BGLoader_base::priorityKey(path.c_str(), 9), SoundFactory()));
        }
        requestMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - requested).count();
        loader.setPaused(false);
        // Equal keys run in arrival order: the last one requested finishes last. Polled rather
        // than waited for, since a waiter would be woken after every load.
        while (!sounds.back()->finished()) usleep(100);
        state.PauseTiming();
        loader.setPaused(true);
        for (ZQ_BGLoader_base::Resource* sound : sounds) {
            if (sound->failed()) state.SkipWithError("a sound did not load");
            loader.release(sound);
        }
        sounds.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSounds);
    state.counters["requestMs"] = requestMs / state.iterations();
}

}  // namespace

BENCHMARK(BM_DirectSounds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoaderSounds)->Unit(benchmark::kMillisecond);
