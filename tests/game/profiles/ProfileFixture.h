#pragma once
// The game state's fixture (a fresh working folder and data home, two achievement
// definitions, 12 missions per campaign) with the profiles, the leaderboard and the online
// services forgotten afterwards.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "game/menus/profile/Leaderboard.h"
#include "game/profiles/FailedSaves.h"
#include "game/profiles/OnlineServices.h"
#include "game/profiles/ProfileFiles.h"
#include "game/profiles/ProfileList.h"
#include "game/state/StateFixture.h"

namespace ProfileTest {

// While it lives, no file of this process grows past the given size: a write beyond it fails
// as on a full disk (the signal that would end the process is ignored). Root is held to it too.
class FullDisk {
public:
    explicit FullDisk(rlim_t room = 0) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldSignal_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = old_;
        limited.rlim_cur = room;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FullDisk() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::signal(SIGXFSZ, oldSignal_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit old_{};
    sighandler_t oldSignal_ = SIG_DFL;
};

// While it lives, the folder is open to every user and the folders above it can be passed
// through by every user (the test's own temporary folders are not), so that an unprivileged
// process reaches and writes it; the old modes come back at the end.
class OpenToOthers {
public:
    explicit OpenToOthers(const std::filesystem::path& folder) {
        namespace fs = std::filesystem;
        const fs::path temp = fs::temp_directory_path();
        for (fs::path at = folder; !at.empty() && at != temp && at != at.root_path(); at = at.parent_path()) {
            const fs::perms before = fs::status(at).permissions();
            kept_.emplace_back(at, before);
            fs::permissions(at, at == folder ? fs::perms::all : before | fs::perms::others_exec);
        }
    }
    ~OpenToOthers() {
        for (const auto& [at, before] : kept_) std::filesystem::permissions(at, before);
    }
    OpenToOthers(const OpenToOthers&) = delete;
    OpenToOthers& operator=(const OpenToOthers&) = delete;

private:
    std::vector<std::pair<std::filesystem::path, std::filesystem::perms>> kept_;
};

class ProfileFixture : public StateTest::StateFixture {
protected:
    void TearDown() override {
        setProfileFileFaults({});
        resetFailedSaves();
        resetLeaderboard();
        resetOnlineServices();
        StateFixture::TearDown();
    }
    // The path of a file in the profile folder (made on the way).
    static std::string profilePath(const std::string& name) {
        std::string folder;
        if (!profileFolder(folder)) return {};
        return folder + "/" + name;
    }
    static std::string bytesOf(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void writeBytes(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // A regular file that opens but fails every read, as a file on a failing disk does; empty
    // where this system reads it without an error.
    static std::string failingReads() {
        const char* const path = "/proc/self/mem";
        const int handle = ::open(path, O_RDONLY);
        if (handle < 0) return "";
        char byte = 0;
        const bool fails = ::read(handle, &byte, 1) < 0;
        ::close(handle);
        return fails ? path : "";
    }
};

}  // namespace ProfileTest
