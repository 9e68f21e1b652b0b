/*
 * Checks where savedGamesFolder puts its folder and when it refuses, and which paths fileExists
 * accepts. The fixture gives each of its tests an empty root with a home folder inside, and each
 * test then sets XDG_DATA_HOME for its own case. The variables belong to the whole process, so
 * TearDown puts them back for the tests that follow.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/Program.h"
#include "engine/strings/WideNarrow.h"

namespace {

namespace fs = std::filesystem;

// Points XDG_DATA_HOME and HOME at folders of a fresh temporary folder and puts them back.
class SavedGamesFolder : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("tolm-saved-" + std::to_string(::getpid()));
        // An earlier process with the same id may have left a folder here, whose contents would
        // upset the checks.
        fs::remove_all(root_);
        fs::create_directories(root_ / "home");
        saveVariable("XDG_DATA_HOME", dataHome_, hadDataHome_);
        saveVariable("HOME", home_, hadHome_);
        setenv("HOME", (root_ / "home").c_str(), 1);
    }
    void TearDown() override {
        restoreVariable("XDG_DATA_HOME", dataHome_, hadDataHome_);
        restoreVariable("HOME", home_, hadHome_);
        fs::remove_all(root_);
    }
    static void saveVariable(const char* name, std::string& value, bool& had) {
        const char* current = std::getenv(name);
        // Keeps an unset variable apart from an empty one: restoreVariable removes the first and
        // sets the second to an empty string again.
        had = current != nullptr;
        if (had) value = current;
    }
    static void restoreVariable(const char* name, const std::string& value, bool had) {
        if (had) {
            setenv(name, value.c_str(), 1);
        } else {
            unsetenv(name);
        }
    }

    fs::path root_;
    std::string dataHome_, home_;
    bool hadDataHome_ = false, hadHome_ = false;
};

TEST_F(SavedGamesFolder, LiesUnderTheDataHomeAndIsMade) {
    // Missing levels of the data home are made too.
    const fs::path dataHome = root_ / "data" / "deeper";
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    Tolm::WString folder;
    ASSERT_TRUE(Tolm::savedGamesFolder(folder));
    const fs::path expected = dataHome / "Brackwell" / "Korvane Vintaro";
    EXPECT_EQ(Tolm::narrow(folder), expected.string());
    EXPECT_TRUE(fs::is_directory(expected));
    // A second call finds the folders there.
    Tolm::WString again;
    ASSERT_TRUE(Tolm::savedGamesFolder(again));
    EXPECT_EQ(again, folder);
}

TEST_F(SavedGamesFolder, ARelativeOrMissingDataHomeFallsBackToTheHomeFolder) {
    const fs::path expected = root_ / "home" / ".local" / "share" / "Brackwell" / "Korvane Vintaro";
    // All three values must lead to the same folder under HOME. The cast gives the null the type
    // of the other elements, without which the list's type could not be deduced.
    for (const char* dataHome : {"relative/data", "", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(dataHome ? dataHome : "(unset)");
        if (dataHome) {
            setenv("XDG_DATA_HOME", dataHome, 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
        Tolm::WString folder;
        ASSERT_TRUE(Tolm::savedGamesFolder(folder));
        EXPECT_EQ(Tolm::narrow(folder), expected.string());
        EXPECT_TRUE(fs::is_directory(expected));
    }
    // A relative value used as it stands would have made its folders under the working directory.
    EXPECT_FALSE(fs::exists(fs::current_path() / "relative"));
}

TEST_F(SavedGamesFolder, FailsWithoutChangingTheOutput) {
    // A file where a folder must go.
    setenv("XDG_DATA_HOME", root_.c_str(), 1);
    // The temporary stream closes at the end of the statement, leaving a plain file where the
    // first folder level must go.
    std::ofstream(root_ / "Brackwell") << "in the way";
    Tolm::WString folder = u"unchanged";
    EXPECT_FALSE(Tolm::savedGamesFolder(folder));
    EXPECT_EQ(folder, u"unchanged");

    // No data home and no home.
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    EXPECT_FALSE(Tolm::savedGamesFolder(folder));
    EXPECT_EQ(folder, u"unchanged");
}

// Every test program runs with a data home of its own, made in the temporary folder before
// its first test; HOME leads there too, for a test that tries the fallback.
TEST(OwnDataHome, TheSavedGamesFolderLiesInAFreshTemporaryFolder) {
    Tolm::WString folder;
    ASSERT_TRUE(Tolm::savedGamesFolder(folder));
    const std::string path = Tolm::narrow(folder);
    // A search from position 0 backwards can match only at the start, so this tests for a prefix.
    EXPECT_EQ(path.rfind(fs::temp_directory_path().string() + "/tolm-home-", 0), 0u) << path;
    const std::string dataHome = std::getenv("XDG_DATA_HOME") != nullptr ? std::getenv("XDG_DATA_HOME") : "";
    unsetenv("XDG_DATA_HOME");
    Tolm::WString byHome;
    const bool found = Tolm::savedGamesFolder(byHome);
    // Restored before the assertion, which leaves the test on failure and would leave later tests
    // without their data home.
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    ASSERT_TRUE(found);
    EXPECT_EQ(byHome, folder);
}

TEST(FileExists, TellsWhetherAPathOpensForReading) {
    const fs::path file = fs::temp_directory_path() / ("tolm-exists-" + std::to_string(::getpid()));
    std::ofstream(file) << "x";
    EXPECT_TRUE(Tolm::fileExists(file.c_str()));
    fs::remove(file);
    EXPECT_FALSE(Tolm::fileExists(file.c_str()));
    // On Linux a folder can itself be opened for reading, so a successful open alone would not
    // give false here.
    EXPECT_FALSE(Tolm::fileExists(fs::temp_directory_path().c_str()));  // a folder
    EXPECT_FALSE(Tolm::fileExists(nullptr));
}

}  // namespace
