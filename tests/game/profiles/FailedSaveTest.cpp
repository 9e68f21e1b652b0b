// Saves of the player's progress that fail: the old file stays byte for byte, and the session
// keeps the first failure's cause for the player, who hears of it once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ProfileFixture.h"
#include "game/state/GameState.h"
#include "game/state/PlayerInfo.h"
#include "game/state/Ranks.h"

namespace ProfileTest {
namespace {

class FailedSave : public ProfileFixture {
protected:
    // A signed-in main player "Eve" with a profile, achievement and leaderboard file on disk.
    void SetUp() override {
        ProfileFixture::SetUp();
        ASSERT_EQ(createProfile(u"Eve"), 0);
        PlayerInfo& player = GameState::instance()->mainPlayer();
        player.profile.assignSlot(0);
        ASSERT_TRUE(player.profile.load());
        player.profile.save();
        ASSERT_TRUE(updateLocalLeaderboard(100));
        ASSERT_EQ(takeUntoldFailedSave(), 0) << "a save that worked was taken for a failed one";
    }
    // The leaderboard's rank lookups read the rank table once; the next test may bring its own.
    void TearDown() override {
        resetRankTableForTests();
        ProfileFixture::TearDown();
    }
    static PlayerProfile& profile() { return GameState::instance()->mainPlayer().profile; }
    static std::string leaderboardPath() {
        std::string folder;
        EXPECT_TRUE(savedFolder(folder));
        return folder + "/leaderboards.bin";
    }
    // Every file a save writes, as it is now.
    static std::vector<std::string> savedBytes() {
        return {bytesOf(profilePath("00.prof")), bytesOf(profilePath("00.ach")), bytesOf(leaderboardPath())};
    }
};

// Each of the three saves with changed content, into a full disk (the system refuses the write
// past the file size limit) or a read-only folder (its writes refused through the test seam):
// the cause is kept for the player, and only the first of the session; the files stay whole.
TEST_F(FailedSave, EachSaveKeepsItsOldFileAndTheSessionsFirstCause) {
    enum class Fault { FullDisk, ReadOnly };
    const std::function<void()> saves[] = {
        [] {
            profile().options.musicVolume = 3;
            profile().save();
        },
        [] { saveAchievementFlags(0, {true, true}); },
        [] { updateLocalLeaderboard(900); },
    };
    const char* const names[] = {"profile", "achievements", "leaderboard"};
    for (const Fault fault : {Fault::FullDisk, Fault::ReadOnly}) {
        for (size_t which = 0; which < std::size(saves); ++which) {
            SCOPED_TRACE(std::string(names[which]) + (fault == Fault::FullDisk ? " on a full disk" : " read-only"));
            resetFailedSaves();
            const std::vector<std::string> before = savedBytes();
            {
                std::optional<FullDisk> full;
                if (fault == Fault::FullDisk) full.emplace();
                if (fault == Fault::ReadOnly) setProfileFileFaults({{}, [](const std::string&) { return true; }, EROFS});
                testing::internal::CaptureStdout();
                saves[which]();
                // A later failure of another kind leaves the first cause in place.
                setProfileFileFaults({{}, [](const std::string&) { return true; }, EIO});
                saves[(which + 1) % std::size(saves)]();
                testing::internal::GetCapturedStdout();
            }
            EXPECT_EQ(takeUntoldFailedSave(), fault == Fault::FullDisk ? EFBIG : EROFS);
            EXPECT_EQ(savedBytes(), before) << "a file was changed by a save that failed";
            // Told once: a failure after that is left to the log.
            testing::internal::CaptureStdout();
            saves[which]();
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(takeUntoldFailedSave(), 0);
            setProfileFileFaults({});
        }
    }
}

// A saved-games folder the player may not write, for real: as an unprivileged user, since
// permissions do not stop root. The child's save fails on the system's own refusal.
TEST_F(FailedSave, AFolderWithoutWritePermissionKeepsTheOldFileAndItsCause) {
    constexpr int kCannotDropRoot = 2, kWrongCause = 3;
    const std::string prof = profilePath("00.prof");
    const std::filesystem::path folder = std::filesystem::path(prof).parent_path();
    const std::string before = bytesOf(prof);
    const OpenToOthers open(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(kCannotDropRoot);
        if (::access(folder.c_str(), W_OK) == 0) _exit(kCannotDropRoot);
        profile().options.musicVolume = 3;
        profile().save();
        _exit(takeUntoldFailedSave() == EACCES ? 0 : kWrongCause);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), kCannotDropRoot) << "no user here for whom the folder's mode stops a write";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed save's cause was not kept as a missing permission";
    EXPECT_EQ(bytesOf(prof), before);
}

}  // namespace
}  // namespace ProfileTest
