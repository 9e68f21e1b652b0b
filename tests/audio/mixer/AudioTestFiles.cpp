/*
 * Builds test sounds as byte vectors and writes them below a per-process scratch folder, so that
 * tests can open them by relative path. A sine is first turned into interleaved samples, and those
 * are then wrapped in a WAVE header. Entering a scratch folder registers it with a file-wide
 * object whose destructor deletes it at normal exit. The audio helpers act on the shared engine,
 * so starting it has to come before freezing it.
 */
#include "AudioTestFiles.h"

#include <FAudio.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <set>
#include <unistd.h>

#include "audio/AudioDevice.h"

namespace TolmTest {
namespace {

// Shifting writes the low byte first on a host of either byte order, as WAVE requires: 48000
// (0xBB80) becomes 80 BB 00 00.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// FAudio mixes only when this procedure calls the default one it receives as its first argument;
// the empty body therefore skips the whole mixing pass.
void frozenTick(FAudioEngineCallEXT, FAudio*, float*, void*) {}

}  // namespace

std::vector<uint8_t> pcmWav(const std::vector<int16_t>& interleaved, int channels, int rate) {
    const auto dataBytes = static_cast<uint32_t>(interleaved.size() * 2);
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header make 36.
    put32(out, 36 + dataBytes);
    for (char c : std::string("WAVEfmt ")) out.push_back(static_cast<uint8_t>(c));
    put32(out, 16);
    put16(out, 1);
    put16(out, static_cast<uint16_t>(channels));
    put32(out, static_cast<uint32_t>(rate));
    put32(out, static_cast<uint32_t>(rate * channels * 2));
    put16(out, static_cast<uint16_t>(channels * 2));
    put16(out, 16);
    for (char c : std::string("data")) out.push_back(static_cast<uint8_t>(c));
    put32(out, dataBytes);
    for (int16_t sample : interleaved) put16(out, static_cast<uint16_t>(sample));
    return out;
}

std::vector<uint8_t> sineWav(float frequency, float amplitude, float seconds, int channels, int rate) {
    // The cast drops a partial frame.
    const auto frames = static_cast<uint32_t>(seconds * static_cast<float>(rate));
    std::vector<int16_t> samples;
    samples.reserve(static_cast<size_t>(frames) * static_cast<size_t>(channels));
    for (uint32_t i = 0; i < frames; ++i) {
        const double phase = 2.0 * std::numbers::pi * frequency * i / rate;
        // An amplitude above 1 would leave the 16-bit range, as 1 already peaks at 32767.
        const auto sample = static_cast<int16_t>(std::lround(32767.0 * amplitude * std::sin(phase)));
        for (int c = 0; c < channels; ++c) samples.push_back(sample);
    }
    return pcmWav(samples, channels, rate);
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void writeText(const std::string& path, const std::string& text) {
    writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

namespace {

// Scratch folders are named "tolm-NAME-PID". The process that made one removes it at its exit;
// a death test's child ends at once and cannot, so a folder whose process is gone is removed
// by the next process that makes one, or at its exit.
const char kScratchPrefix[] = "tolm-";

// Anything after the last dash that is not a number is no process of ours: kept.
bool processAlive(const std::string& pid) {
    return pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos ||
           std::filesystem::exists("/proc/" + pid);
}

void removeScratchFoldersOfEndedProcesses() {
    std::error_code error;
    const std::string own = std::to_string(getpid());
    for (const auto& entry : std::filesystem::directory_iterator(::testing::TempDir(), error)) {
        const std::string name = entry.path().filename().string();
        const size_t dash = name.rfind('-');
        // Searching backwards from position 0 makes this a plain prefix test. The last dash counts
        // because names may hold dashes themselves: "tolm-mixer-disk-123" yields "123".
        if (name.rfind(kScratchPrefix, 0) != 0 || dash == std::string::npos || !entry.is_directory(error)) continue;
        const std::string pid = name.substr(dash + 1);
        if (pid != own && !processAlive(pid))
            std::filesystem::remove_all(entry.path(), error);
    }
}

class ScratchFolders {
public:
    ~ScratchFolders() {
        // A forked child inherits this list but has another process id, so its exit leaves the
        // parent's folders alone.
        if (folders_.empty() || creator_ != getpid()) return;
        std::error_code error;
        // Steps out first, since the working directory is usually one of the folders about to go.
        std::filesystem::current_path(::testing::TempDir(), error);
        for (const std::filesystem::path& folder : folders_) std::filesystem::remove_all(folder, error);
        removeScratchFoldersOfEndedProcesses();
    }
    void add(const std::filesystem::path& folder) {
        // Sweeps once, before the first folder is recorded.
        if (folders_.empty()) removeScratchFoldersOfEndedProcesses();
        creator_ = getpid();
        folders_.insert(folder);
    }

private:
    pid_t creator_ = 0;
    std::set<std::filesystem::path> folders_;
};

ScratchFolders scratchFolders;

}  // namespace

std::string enterScratchFolder(const std::string& name) {
    // One folder per process: CTest may run cases of one program side by side.
    const std::filesystem::path folder =
        std::filesystem::path(::testing::TempDir()) / (kScratchPrefix + name + "-" + std::to_string(getpid()));
    // Registered before it exists, so a failure in the steps below still leaves it listed for
    // removal.
    scratchFolders.add(folder);
    std::filesystem::create_directories(folder);
    // Entering the same name twice in one process starts empty again.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove_all(entry.path());
    std::filesystem::create_directories(folder / "data" / "sounds");
    std::filesystem::current_path(folder);
    return folder.string();
}

bool startAudio() { return Tolm::initAudio() == 0 && Tolm::rootBus() != nullptr; }

void freezeMixing() {
    // Without an engine this does nothing, and a later start is not frozen.
    if (Tolm::audioEngine() != nullptr) FAudio_SetEngineProcedureEXT(Tolm::audioEngine(), frozenTick, nullptr);
}

}  // namespace TolmTest
