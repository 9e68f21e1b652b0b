// Every test program saves under a data home of its own. Before anything else of the program
// runs, XDG_DATA_HOME and HOME point into a fresh temporary folder, removed when the program
// ends: a test that forgets to make its own home, or that moves the variables to try their
// fallbacks, still never reaches the player's saved games.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// Set to the data home a test program made; a process it starts (a death test run afresh)
// keeps the environment its parent gave it.
constexpr const char* kMarker = "TOLM_OWN_DATA_HOME";

class OwnDataHome {
public:
    OwnDataHome() {
        if (std::getenv(kMarker) != nullptr) return;
        std::error_code error;
        std::string pattern = (std::filesystem::temp_directory_path(error) / "tolm-home-XXXXXX").string();
        if (error || ::mkdtemp(pattern.data()) == nullptr) {
            // Going on would run the tests in the player's own folder.
            std::fprintf(stderr, "no temporary data home could be made\n");
            std::abort();
        }
        folder_ = pattern;
        owner_ = ::getpid();
        const std::string dataHome = folder_ + "/.local/share";
        setenv("HOME", folder_.c_str(), 1);
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        setenv(kMarker, dataHome.c_str(), 1);
    }
    ~OwnDataHome() {
        // A death test's forked child that exits normally runs this too: the folder is the
        // parent's, still in use.
        if (folder_.empty() || ::getpid() != owner_) return;
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    OwnDataHome(const OwnDataHome&) = delete;
    OwnDataHome& operator=(const OwnDataHome&) = delete;

private:
    std::string folder_;
    pid_t owner_ = 0;
};

// Made before, and removed after, the static objects of every other file.
__attribute__((init_priority(101))) OwnDataHome ownDataHome;

}  // namespace
