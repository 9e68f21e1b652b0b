#pragma once
// The game state's fixture (a fresh working folder and data home, two achievement
// definitions, 12 missions per campaign) with the profiles, the leaderboard and the online
// services forgotten afterwards.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "game/menus/profile/Leaderboard.h"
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

class ProfileFixture : public StateTest::StateFixture {
protected:
    void TearDown() override {
        setProfileFileFaults({});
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
