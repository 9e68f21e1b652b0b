// Saving a full profile (24 mission records, 34 achievement flags) against writing the same
// bytes of both files by hand with open, write, fsync, rename and the folder's fsync, as a
// careful program does. Both write into a folder under the build tree, which stands in for the
// saved-games folder.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "game/profiles/PlayerProfile.h"
#include "game/profiles/ProfileFiles.h"
#include "game/profiles/ProfileList.h"

namespace {

struct ProfileBench {
    std::string home;
    std::string folder;
    PlayerProfile profile;

    ProfileBench() {
        const std::filesystem::path bin = std::filesystem::read_symlink("/proc/self/exe").parent_path();
        std::string pattern = (bin.parent_path() / "bench-profiles-XXXXXX").string();
        home = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string("/tmp");
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        resetProfileList();
        const int slot = createProfile(u"Bench");
        profile.missions.resize(24);
        profile.reset(true);
        profile.slot = slot;
        profile.name = u"Bench";
        for (size_t i = 0; i < profile.missions.size(); ++i) profile.missions[i].score = 1000 * static_cast<int>(i);
        profile.achievements.assign(34, false);
        for (size_t i = 0; i < 34; i += 3) profile.achievements[i] = true;
        profileFolder(folder);
    }
    ~ProfileBench() {
        resetProfileList();
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
    std::string bytesOf(const std::string& name) const {
        std::ifstream in(folder + "/" + name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

void writeByHand(const std::string& folder, const std::string& name, const std::string& bytes) {
    const std::string path = folder + "/" + name;
    const std::string temporary = path + ".tmp";
    const int handle = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (handle < 0) return;
    benchmark::DoNotOptimize(::write(handle, bytes.data(), bytes.size()));
    benchmark::DoNotOptimize(::fsync(handle));
    ::close(handle);
    benchmark::DoNotOptimize(::rename(temporary.c_str(), path.c_str()));
    // The rename lives in the folder, which reaches the disk only once synced.
    const int folderHandle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (folderHandle < 0) return;
    benchmark::DoNotOptimize(::fsync(folderHandle));
    ::close(folderHandle);
}

void BM_ProfileSave(benchmark::State& state) {
    ProfileBench bench;
    for (auto _ : state) {
        bench.profile.save();
        clearSavedSlots();
    }
}
BENCHMARK(BM_ProfileSave)->Unit(benchmark::kMicrosecond);

void BM_ProfileSaveReference(benchmark::State& state) {
    ProfileBench bench;
    bench.profile.save();
    const std::string profileBytes = bench.bytesOf("00.prof");
    const std::string achievementBytes = bench.bytesOf("00.ach");
    for (auto _ : state) {
        writeByHand(bench.folder, "00.prof", profileBytes);
        writeByHand(bench.folder, "00.ach", achievementBytes);
    }
}
BENCHMARK(BM_ProfileSaveReference)->Unit(benchmark::kMicrosecond);

}  // namespace
