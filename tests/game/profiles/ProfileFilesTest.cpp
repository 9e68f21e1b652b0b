// The profile slots and files on disk: creating, deleting, signing in, saving, and the files
// that cannot be read or written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "ProfileFixture.h"
#include "TestDataFolder.h"
#include "app/StopSignal.h"
#include "engine/core/HangGuard.h"
#include "engine/files/FileReplacement.h"
#include "engine/files/FolderSyncAnswers.h"
#include "engine/files/LineFiles.h"
#include "engine/strings/NumberText.h"
#include "engine/strings/WideNarrow.h"
#include "game/menus/ScoreTable.h"
#include "game/profiles/ProfileText.h"
#include "game/state/PlayerInfo.h"

namespace ProfileTest {
namespace {

using ProfileFiles = ProfileFixture;

const std::string kMark = "\xEF\xBB\xBF";

std::vector<std::pair<int, Tolm::WString>> listed() {
    std::vector<std::pair<int, Tolm::WString>> list;
    profileSlots(list);
    return list;
}

// Signs a fresh record in to the slot as the sign-in screen does.
void signIn(PlayerInfo& player, int slot) {
    player.profile.assignSlot(slot);
    ASSERT_TRUE(player.profile.load());
}

// The names in the profile folder.
std::set<std::string> folderNames() {
    std::set<std::string> names;
    std::string folder;
    if (!profileFolder(folder)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

int python(const std::string& script, const std::string& argument) {
    const std::string command = "python3 -c '" + script + "' '" + argument + "'";
    return std::system(command.c_str());
}

TEST_F(ProfileFiles, SlotsAreTakenLowestFirstAndFreedByADelete) {
    EXPECT_TRUE(listed().empty());
    for (int i = 0; i < 9; ++i) EXPECT_EQ(createProfile(u"P" + Tolm::toWString(i)), i);
    EXPECT_EQ(createProfile(u"Ten"), -1);
    EXPECT_TRUE(deleteProfile(3));
    EXPECT_EQ(bytesOf(profilePath("03.prof")), kMark);
    EXPECT_EQ(bytesOf(profilePath("03.ach")), kMark);
    EXPECT_EQ(createProfile(u"New"), 3);
    EXPECT_EQ(bytesOf(profilePath("03.prof")), kMark + "Name:New");

    resetProfileList();
    writeBytes(profilePath("05.prof"), kMark + "Name:");
    writeBytes(profilePath("06.prof"), kMark + "5\nNameless");
    const auto list = listed();
    ASSERT_EQ(list.size(), 8u) << "the scan finds what the files say";
    EXPECT_EQ(list[3], (std::pair<int, Tolm::WString>{3, u"New"}));
    EXPECT_EQ(list[5], (std::pair<int, Tolm::WString>{5, u""})) << "\"Name:\" alone is an empty name";
    EXPECT_EQ(list[6].first, 7) << "slot 6 has no name line";
}

TEST_F(ProfileFiles, TheFirstSignInWritesTheFullProfileOnce) {
    ASSERT_EQ(createProfile(u"Ann"), 0);
    PlayerInfo player;
    signIn(player, 0);
    const std::string golden = bytesOf(testDataFolder() + "/profiles/ann.prof");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(bytesOf(profilePath("00.prof")), golden) << "a reset profile's 339 lines";
    EXPECT_EQ(bytesOf(profilePath("00.ach")), kMark + "2\n0\n0") << "one clear flag per definition";
    EXPECT_EQ(player.profile.earnsAchievements, 1) << "a new profile earns achievements at once";
    EXPECT_EQ(player.profile.name, u"Ann");
    EXPECT_EQ(player.profile.slot, 0);

    for (int poll = 0; poll < 3; ++poll) EXPECT_TRUE(player.profile.load());
    EXPECT_TRUE(consumeSavedSlot(0));
    EXPECT_FALSE(consumeSavedSlot(0)) << "one write per load, not one per poll";
}

TEST_F(ProfileFiles, TheGoldenFileComesFromItsScript) {
    ASSERT_EQ(std::system(("python3 " + std::string(TOLM_GOLDEN_SCRIPT) + " fresh.prof Ann").c_str()), 0);
    EXPECT_EQ(bytesOf("fresh.prof"), bytesOf(testDataFolder() + "/profiles/ann.prof"));
}

TEST_F(ProfileFiles, AGuestIsNeverWrittenAndLoadsAtOnce) {
    PlayerInfo guest;
    guest.profile.reset(false);
    EXPECT_TRUE(guest.profile.load());
    guest.profile.save();
    EXPECT_TRUE(std::filesystem::is_empty(profilePath("")));
    EXPECT_FALSE(consumeSavedSlot(-1));
    EXPECT_EQ(guest.profile.earnsAchievements, 0);
}

TEST_F(ProfileFiles, ASavedProfileSignsInAgainWithItsValuesAndFlags) {
    ASSERT_EQ(createProfile(u"Bo \U0001F600"), 0);
    PlayerInfo first;
    signIn(first, 0);
    first.profile.options.musicVolume = 2;
    first.profile.missions[4].score = 1234;
    first.profile.achievements = {false, true};
    first.profile.save();
    resetProfileList();

    PlayerInfo second;
    signIn(second, 0);
    EXPECT_EQ(second.profile.name, u"Bo \U0001F600");
    EXPECT_EQ(second.profile.options.musicVolume, 2);
    EXPECT_EQ(second.profile.missions[4].score, 1234);
    EXPECT_EQ(second.profile.achievements, (std::vector<bool>{false, true}));
    EXPECT_EQ(second.profile.earnsAchievements, 1);
}

// The invert flag has a line of its own between the hidden objects and the name, so every line
// before it stays where files and tools from before it have it. A file from before it, which
// ends at the hidden objects, reads the flag off, whatever the player's last profile had.
TEST_F(ProfileFiles, TheInvertFlagFollowsTheHiddenObjectsAndAFileWithoutItReadsItOff) {
    ASSERT_EQ(createProfile(u"Ivy"), 0);
    PlayerInfo player;
    signIn(player, 0);
    player.profile.options.invertAxis = 1;
    player.profile.options.vibration = 0;
    player.profile.hiddenObjects[15].found = 1;
    player.profile.save();
    std::vector<Tolm::WString> lines;
    Tolm::readLines(lines, profilePath("00.prof"));
    ASSERT_EQ(lines.size(), 339u);
    EXPECT_EQ(lines[15], u"false") << "vibration stays on line 16";
    EXPECT_EQ(lines[336], u"0000000000000001") << "the hidden objects stay on line 337";
    EXPECT_EQ(lines[337], u"true");
    EXPECT_EQ(lines[338], u"Name:Ivy");

    resetProfileList();
    PlayerInfo again;
    signIn(again, 0);
    EXPECT_EQ(again.profile.options.invertAxis, 1);

    lines.erase(lines.begin() + 337);
    ASSERT_TRUE(Tolm::writeLines(profilePath("00.prof"), lines, false));
    resetProfileList();
    signIn(again, 0);
    EXPECT_EQ(again.profile.options.invertAxis, 0) << "a file without the line reads the flag off";
    EXPECT_EQ(again.profile.options.vibration, 0);
    EXPECT_EQ(again.profile.hiddenObjects[15].found, 1);
}

TEST_F(ProfileFiles, AchievementFileWithNoFlagsLeavesTheProfileWithout) {
    ASSERT_EQ(createProfile(u"Cy"), 0);
    writeBytes(profilePath("00.prof"), bytesOf(testDataFolder() + "/profiles/ann.prof"));
    writeBytes(profilePath("00.ach"), kMark + "0");
    PlayerInfo player;
    signIn(player, 0);
    EXPECT_TRUE(player.profile.achievements.empty());
    EXPECT_EQ(bytesOf(profilePath("00.ach")), kMark + "0");
}

TEST_F(ProfileFiles, PythonReadsOurFilesToTheSameLinesAndWeReadPythons) {
    ASSERT_EQ(createProfile(u"Dee \U0001F600"), 0);
    PlayerInfo player;
    signIn(player, 0);
    // Python decodes our bytes and writes the same lines back; the bytes must not change.
    const std::string ours = profilePath("00.prof");
    ASSERT_EQ(python("import sys; p=sys.argv[1]; t=open(p,encoding=\"utf-8-sig\",newline=\"\").read(); "
                     "l=t.split(\"\\n\"); assert len(l)==339 and l[-1]==\"Name:Dee \\U0001F600\", l[-1]; "
                     "open(p+\".py\",\"w\",encoding=\"utf-8-sig\",newline=\"\").write(\"\\n\".join(l))",
                     ours),
              0);
    EXPECT_EQ(bytesOf(ours + ".py"), bytesOf(ours));

    // Python-written profiles: without the mark, with CRLF, with a name outside the BMP.
    struct Case {
        const char* encoding;
        const char* separator;
    };
    for (const Case c : {Case{"utf-8", "\\n"}, Case{"utf-8-sig", "\\r\\n"}, Case{"utf-8-sig", "\\n"}}) {
        resetProfileList();
        const std::string script = std::string("import sys; l=[\"5\",\"3\"]+[\"true\"]*15+[\"nick\",\"1\"]+[\"0\"]*318"
                                               "+[\"Name:Eve \\U0001F431\"]; open(sys.argv[1],\"w\",encoding=\"") +
                                   c.encoding + "\",newline=\"\").write(\"" + c.separator + "\".join(l))";
        ASSERT_EQ(python(script, profilePath("01.prof")), 0);
        const auto list = listed();
        ASSERT_EQ(list.size(), 2u) << c.encoding << c.separator;
        EXPECT_EQ(list[1].second, u"Eve \U0001F431");
        PlayerInfo read;
        signIn(read, 1);
        EXPECT_EQ(read.profile.options.language, 3);
        EXPECT_EQ(read.profile.onlineName, u"nick");
        EXPECT_EQ(read.profile.controlSchema, 1);
        EXPECT_EQ(read.profile.options.masterVolume, 0) << "\"true\" has no digits";
    }
}

TEST_F(ProfileFiles, AProfileThatCannotBeReadIsLeftAloneAndThePlayerIsAGuest) {
    ASSERT_EQ(createProfile(u"Fay"), 0);
    const std::string path = profilePath("00.prof");
    const std::string before = kMark + "7\n1\nName:Fay";
    writeBytes(path, before);
    setProfileFileFaults({[&](const std::string& p) { return p == path; }, {}});
    PlayerInfo player;
    signIn(player, 0);
    EXPECT_EQ(player.profile.slot, -1);
    EXPECT_EQ(player.profile.name, u"Guest");
    EXPECT_EQ(player.profile.earnsAchievements, 0);
    player.profile.save();
    EXPECT_EQ(bytesOf(path), before);
    EXPECT_FALSE(std::filesystem::exists(profilePath("00.ach"))) << "nothing written for the slot";
    EXPECT_FALSE(consumeSavedSlot(0));
}

TEST_F(ProfileFiles, AFileWhoseReadsFailIsLeftAloneAndThePlayerIsAGuest) {
    const std::string failing = failingReads();
    if (failing.empty()) GTEST_SKIP() << "no file here whose reads fail";
    for (const char* broken : {"00.prof", "00.ach"}) {
        SCOPED_TRACE(broken);
        for (const char* name : {"00.prof", "00.ach"}) std::filesystem::remove(profilePath(name));
        resetProfileList();
        ASSERT_EQ(createProfile(u"Max"), 0);
        const std::string path = profilePath(broken);
        std::filesystem::remove(path);
        std::filesystem::create_symlink(failing, path);
        PlayerInfo player;
        signIn(player, 0);
        EXPECT_EQ(player.profile.slot, -1);
        EXPECT_EQ(player.profile.earnsAchievements, 0);
        EXPECT_TRUE(std::filesystem::is_symlink(path)) << "the defaults were written over it";
        EXPECT_FALSE(consumeSavedSlot(0));
    }
}

// A file far larger than any the game writes (one of empty lines would take many times its
// size in memory) is not read: the player is a guest and the file stays as it is.
TEST_F(ProfileFiles, AFileLargerThanAnyTheGameWritesIsLeftAloneAndThePlayerIsAGuest) {
    for (const char* huge : {"00.prof", "00.ach"}) {
        SCOPED_TRACE(huge);
        for (const char* name : {"00.prof", "00.ach"}) std::filesystem::remove(profilePath(name));
        resetProfileList();
        ASSERT_EQ(createProfile(u"Nan"), 0);
        const std::string path = profilePath(huge);
        const std::string head = std::string(huge) == "00.ach" ? kMark + "2\n1\n1" : kMark + "7";
        const std::string before = head + std::string(kMostTextFileBytes + 1 - head.size(), '\n') + "Name:Nan";
        writeBytes(path, before);
        PlayerInfo player;
        signIn(player, 0);
        EXPECT_EQ(player.profile.slot, -1);
        EXPECT_EQ(player.profile.earnsAchievements, 0);
        EXPECT_EQ(bytesOf(path), before) << "the defaults were written over it";
        EXPECT_FALSE(consumeSavedSlot(0));
    }
}

// A profile the player cannot read: as an unprivileged user, since permissions do not stop
// root. The child signs in as the sign-in screen does; the folder is open to it, so that a save
// of the defaults could replace the file.
TEST_F(ProfileFiles, AProfileWithoutReadPermissionIsLeftAlone) {
    constexpr int kNotAGuest = 1, kCannotDropRoot = 2;
    ASSERT_EQ(createProfile(u"Gil"), 0);
    const std::string path = profilePath("00.prof");
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    const OpenToOthers open(folder);
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(kCannotDropRoot);
        if (std::FILE* readable = std::fopen(path.c_str(), "rb")) {
            std::fclose(readable);
            _exit(kCannotDropRoot);
        }
        PlayerInfo player;
        player.profile.assignSlot(0);
        if (!player.profile.load() || player.profile.slot != -1) _exit(kNotAGuest);
        _exit(0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    chmod(path.c_str(), 0644);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), kCannotDropRoot) << "no user here for whom the file's mode stops a read";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the player was signed in to a profile that was never read";
    EXPECT_EQ(bytesOf(path), kMark + "Name:Gil");
}

TEST_F(ProfileFiles, AFolderThatCannotBeWrittenListsNothingForTheSaveIcon) {
    ASSERT_EQ(createProfile(u"Hal"), 0);
    setProfileFileFaults({{}, [](const std::string&) { return true; }});
    PlayerInfo player;
    testing::internal::CaptureStdout();
    signIn(player, 0);
    player.profile.save();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Could not open"), std::string::npos);
    EXPECT_FALSE(consumeSavedSlot(0));
    EXPECT_EQ(bytesOf(profilePath("00.prof")), kMark + "Name:Hal");
    EXPECT_EQ(createProfile(u"Ivy"), -1) << "a profile that cannot be written takes no slot";
}

// The disk is full: a save writes nothing over the old files, leaves no temporary file behind
// and puts nothing on the saved-slot list, so the save icon does not claim it.
TEST_F(ProfileFiles, ASaveOnAFullDiskKeepsTheOldFilesAndIsNotShownAsSaved) {
    ASSERT_EQ(createProfile(u"Eli"), 0);
    PlayerInfo player;
    signIn(player, 0);
    clearSavedSlots();
    const std::string prof = bytesOf(profilePath("00.prof"));
    const std::string ach = bytesOf(profilePath("00.ach"));
    player.profile.options.musicVolume = 1;
    player.profile.achievements = {true, true};
    {
        FullDisk full;
        player.profile.save();
    }
    EXPECT_EQ(bytesOf(profilePath("00.prof")), prof);
    EXPECT_EQ(bytesOf(profilePath("00.ach")), ach);
    EXPECT_EQ(folderNames(), (std::set<std::string>{"00.ach", "00.prof"})) << "no temporary file left";
    EXPECT_FALSE(consumeSavedSlot(0));
}

// A save past the file-size limit (ulimit -f) is refused by the system with SIGXFSZ, whose
// default action ends the process. A process that set up its signals as the program does
// lives on, and the save fails as on a full disk: the old files whole, no temporary left.
TEST_F(ProfileFiles, ASavePastTheFileSizeLimitFailsAsOnAFullDiskAndTheProgramLivesOn) {
    ASSERT_EQ(createProfile(u"Uma"), 0);
    PlayerInfo player;
    signIn(player, 0);
    clearSavedSlots();
    const std::string prof = bytesOf(profilePath("00.prof"));
    const std::string ach = bytesOf(profilePath("00.ach"));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_DFL);
        Tolm::installStopSignalHandlers();
        rlimit limited{};
        ::getrlimit(RLIMIT_FSIZE, &limited);
        limited.rlim_cur = 4;  // less than either file
        ::setrlimit(RLIMIT_FSIZE, &limited);
        player.profile.options.musicVolume = 1;
        player.profile.achievements = {true, true};
        player.profile.save();
        _exit(consumeSavedSlot(0) ? 3 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed save was shown as saved";
    EXPECT_EQ(bytesOf(profilePath("00.prof")), prof);
    EXPECT_EQ(bytesOf(profilePath("00.ach")), ach);
    EXPECT_EQ(folderNames(), (std::set<std::string>{"00.ach", "00.prof"})) << "no temporary file left";
}

// A save is shown only when both files were written: a lost achievement file is no save.
TEST_F(ProfileFiles, ASaveWhoseAchievementsCannotBeWrittenIsNotShownAsSaved) {
    ASSERT_EQ(createProfile(u"Flo"), 0);
    PlayerInfo player;
    signIn(player, 0);
    clearSavedSlots();
    const std::string achPath = profilePath("00.ach");
    setProfileFileFaults({{}, [&](const std::string& p) { return p == achPath; }});
    player.profile.achievements = {true, false};
    testing::internal::CaptureStdout();
    player.profile.save();
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(consumeSavedSlot(0));
    setProfileFileFaults({});
    player.profile.save();
    EXPECT_TRUE(consumeSavedSlot(0));
    EXPECT_FALSE(consumeSavedSlot(0));
}

// A pipe where a save file belongs is no file of the game's (its readers refuse it): a save
// must neither pour the lines into it and count them as saved, nor wait for good on a pipe
// that nobody reads.
TEST_F(ProfileFiles, APipeWhereASaveFileBelongsTakesNoSave) {
    ASSERT_EQ(createProfile(u"Pia"), 0);
    PlayerInfo player;
    signIn(player, 0);
    clearSavedSlots();
    const std::string ach = profilePath("00.ach");
    const auto pipeInPlace = [&] { return std::remove(ach.c_str()) == 0 && ::mkfifo(ach.c_str(), 0644) == 0; };
    ASSERT_TRUE(pipeInPlace());
    // Something reads the pipe, so that a write into it returns at once.
    const int reader = ::open(ach.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    char poured[64];
    testing::internal::CaptureStdout();
    player.profile.save();
    const bool saved = consumeSavedSlot(0);
    const ssize_t savedBytes = ::read(reader, poured, sizeof poured);
    const bool deleted = deleteProfile(0);
    const ssize_t deletedBytes = ::read(reader, poured, sizeof poured);
    ::close(reader);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(saved) << "a save into a pipe was shown as saved";
    EXPECT_LT(savedBytes, 1) << "the save wrote into the pipe";
    EXPECT_TRUE(deleted) << "the profile file itself was emptied";
    EXPECT_LT(deletedBytes, 1) << "the delete wrote into the pipe";
    EXPECT_NE(printed.find("Could not open " + ach), std::string::npos) << printed;

    // Nobody writes or reads it now: a read that opened it would wait for a writer for good, a
    // save or a delete that opened it for a reader.
    {
        Tolm::Test::HangGuard guard("a profile read past a pipe nobody writes");
        ASSERT_EQ(createProfile(u"Pia"), 0);
    }
    EXPECT_TRUE(std::filesystem::is_fifo(ach + ".bak")) << "the pipe was set aside as a file that cannot be read";
    signIn(player, 0);
    clearSavedSlots();
    ASSERT_TRUE(pipeInPlace());
    testing::internal::CaptureStdout();
    bool deletedAgain = false;
    {
        Tolm::Test::HangGuard guard("a save and a delete into a pipe nobody reads");
        player.profile.save();
        deletedAgain = deleteProfile(0);
    }
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(deletedAgain);
    EXPECT_FALSE(consumeSavedSlot(0));
    EXPECT_TRUE(std::filesystem::is_fifo(ach));
}

// A delete that cannot empty the profile file deletes nothing: the profile stays listed with
// its achievements, and the caller hears that it failed.
TEST_F(ProfileFiles, ADeleteThatCannotBeWrittenKeepsTheProfile) {
    ASSERT_EQ(createProfile(u"Dee"), 0);
    PlayerInfo player;
    signIn(player, 0);
    player.profile.achievements = {true, false};
    player.profile.save();
    const std::string prof = bytesOf(profilePath("00.prof"));
    const std::string ach = bytesOf(profilePath("00.ach"));
    {
        FullDisk full;
        EXPECT_FALSE(deleteProfile(0));
    }
    EXPECT_EQ(listed().size(), 1u);
    EXPECT_EQ(bytesOf(profilePath("00.prof")), prof);

    // Only the profile file fails: its achievements must not go without it.
    const std::string profPath = profilePath("00.prof");
    setProfileFileFaults({{}, [&](const std::string& p) { return p == profPath; }});
    testing::internal::CaptureStdout();
    EXPECT_FALSE(deleteProfile(0));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(listed().size(), 1u);
    EXPECT_EQ(bytesOf(profilePath("00.ach")), ach);
    resetProfileList();
    PlayerInfo again;
    signIn(again, 0);
    EXPECT_EQ(again.profile.achievements, (std::vector<bool>{true, false}));

    setProfileFileFaults({});
    EXPECT_TRUE(deleteProfile(0));
    EXPECT_TRUE(listed().empty());
}

// Files are written case-blind, as every file of the game is looked up: so they are read. A
// profile whose file names came in capitals (copied from a disk that shows them so) is the
// slot's profile, and no new profile writes over it.
TEST_F(ProfileFiles, FilesNamedInOtherCaseAreReadAsTheyAreWritten) {
    writeBytes(profilePath("00.PROF"), kMark + "7\n1\nName:Old");
    writeBytes(profilePath("00.ACH"), kMark + "2\n1\n1");
    writeBytes(profilePath("01.PROF"), kMark + "5\nunlisted");
    const auto list = listed();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], (std::pair<int, Tolm::WString>{0, u"Old"}));
    EXPECT_EQ(createProfile(u"New"), 1);
    EXPECT_EQ(bytesOf(profilePath("00.PROF")), kMark + "7\n1\nName:Old");
    EXPECT_EQ(bytesOf(profilePath("01.PROF.bak")), kMark + "5\nunlisted") << "set aside, not written over";
    PlayerInfo player;
    signIn(player, 0);
    EXPECT_EQ(player.profile.options.depthLevel, 7);
    EXPECT_EQ(player.profile.achievements, (std::vector<bool>{true, true}));
    EXPECT_EQ(folderNames(), (std::set<std::string>{"00.ACH", "00.PROF", "01.PROF.bak", "01.ach", "01.prof"}));
}

TEST_F(ProfileFiles, ASlotLeftWithoutADeleteKeepsItsOldFilesAside) {
    const std::string prof = profilePath("00.prof");
    writeBytes(prof, kMark + "5\n5\nbroken");
    writeBytes(profilePath("00.ach"), kMark + "2\n1\n1");
    ASSERT_EQ(createProfile(u"Jo"), 0);
    EXPECT_EQ(bytesOf(prof + ".bak"), kMark + "5\n5\nbroken");
    EXPECT_EQ(bytesOf(profilePath("00.ach.bak")), kMark + "2\n1\n1");
    EXPECT_EQ(bytesOf(profilePath("00.ach")), kMark + "2\n0\n0");
    PlayerInfo player;
    signIn(player, 0);
    EXPECT_EQ(player.profile.achievements, (std::vector<bool>{false, false})) << "nothing inherited";

    const std::string unreadable = profilePath("01.prof");
    writeBytes(unreadable, kMark + "5\nName:Old");
    setProfileFileFaults({[&](const std::string& p) { return p == unreadable; }, {}});
    resetProfileList();
    ASSERT_EQ(listed().size(), 1u) << "a file that cannot be read lists no profile";
    ASSERT_EQ(createProfile(u"Lu"), 1);
    EXPECT_EQ(bytesOf(unreadable + ".bak"), kMark + "5\nName:Old") << "and is not written over";
}

TEST_F(ProfileFiles, ASlotLeftTwiceKeepsBothSetsOfOldFiles) {
    const std::string prof = profilePath("00.prof");
    const std::string ach = profilePath("00.ach");
    for (const char* broken : {"first", "second"}) {
        SCOPED_TRACE(broken);
        writeBytes(prof, kMark + "5\n" + broken);
        writeBytes(ach, kMark + "1\n1\n" + broken);
        resetProfileList();
        ASSERT_EQ(createProfile(u"Kim"), 0);
    }
    EXPECT_EQ(bytesOf(prof + ".bak"), kMark + "5\nfirst");
    EXPECT_EQ(bytesOf(ach + ".bak"), kMark + "1\n1\nfirst");
    EXPECT_EQ(bytesOf(prof + ".bak2"), kMark + "5\nsecond");
    EXPECT_EQ(bytesOf(ach + ".bak2"), kMark + "1\n1\nsecond");
}

TEST_F(ProfileFiles, ASlotWhoseOldFilesCannotBeSetAsideIsPassedOver) {
    const std::string prof = profilePath("00.prof");
    writeBytes(prof, kMark + "5\nonly copy");
    // Every backup name taken: the old profile has nowhere to go.
    writeBytes(prof + ".bak", "taken");
    for (int n = 2; n <= 100; ++n) writeBytes(prof + ".bak" + std::to_string(n), "taken");
    ASSERT_EQ(createProfile(u"Max"), 1);
    EXPECT_EQ(bytesOf(prof), kMark + "5\nonly copy") << "the old profile is not written over";
    EXPECT_EQ(bytesOf(profilePath("01.prof")), kMark + "Name:Max");
}

TEST_F(ProfileFiles, WithoutASavedGamesFolderNothingIsWritten) {
    const std::string home = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    setenv("XDG_DATA_HOME", "relative", 1);
    unsetenv("HOME");
    testing::internal::CaptureStdout();
    const int created = createProfile(u"Mo");
    profileSlots().slots[2] = {true, u"Mo"};
    PlayerInfo player;
    player.profile.assignSlot(2);
    EXPECT_TRUE(player.profile.load());
    player.profile.save();
    deleteProfile(2);
    testing::internal::GetCapturedStdout();
    if (!home.empty()) setenv("HOME", home.c_str(), 1);
    EXPECT_EQ(created, -1);
    EXPECT_FALSE(consumeSavedSlot(2));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(".")) {
        EXPECT_EQ(entry.path().string().find(".ach"), std::string::npos) << entry.path();
        EXPECT_EQ(entry.path().string().find(".prof"), std::string::npos) << entry.path();
    }
    EXPECT_FALSE(std::filesystem::exists("/02.ach")) << "never the bare name at the root";
}

// A "\" is an ordinary character of a folder's name here, and a data home may have one: the
// saves go into that folder and are found there again, not in folders of its pieces.
TEST_F(ProfileFiles, ADataHomeWithABackslashInItsNameKeepsEverySave) {
    const std::string dataHome = shell_.folder.path() + "/saves\\of\\Pat";
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    std::string saved;
    ASSERT_TRUE(savedFolder(saved));
    ASSERT_EQ(saved, dataHome + "/Brackwell/Korvane Vintaro");

    testing::internal::CaptureStdout();
    const int slot = createProfile(u"Pat");
    PlayerInfo& player = GameState::instance()->mainPlayer();
    player.profile.assignSlot(slot);
    player.profile.load();
    player.profile.missions[3].score = 77;
    player.profile.save();
    const bool ranked = updateLocalLeaderboard(77);
    ScoreTable table(saved + "/hs_save", "data/hs_save", [](const Tolm::WString&) { return u"Ace"; });
    table.resetScores();
    table.placeScore(77);
    const bool tableSaved = table.saveScores();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(slot, 0) << printed;
    EXPECT_TRUE(consumeSavedSlot(0)) << "the profile save";
    EXPECT_TRUE(ranked) << "the leaderboard";
    EXPECT_TRUE(tableSaved) << "the demo's score table";

    resetProfileList();
    resetLeaderboard();
    EXPECT_EQ(listed(), (std::vector<std::pair<int, Tolm::WString>>{{0, u"Pat"}}));
    PlayerInfo again;
    signIn(again, 0);
    EXPECT_EQ(again.profile.missions[3].score, 77);
    std::vector<LeaderboardEntry> rows;
    int place = 0;
    EXPECT_EQ(readLeaderboard(rows, place), 1);
    ScoreTable reread(saved + "/hs_save", "data/hs_save", [](const Tolm::WString&) { return u"Ace"; });
    reread.loadScores();
    EXPECT_EQ(reread.row(0).score, 77);
    EXPECT_TRUE(std::filesystem::exists(saved + "/profiles/00.ach"));
    EXPECT_FALSE(std::filesystem::exists(shell_.folder.path() + "/saves")) << "the name was taken apart";
}

int folderSyncError = 0;
int failFolderSync(const std::string&) { return folderSyncError; }

// Some file systems cannot sync a folder and answer EINVAL, ENOTSUP or EOPNOTSUPP (certain
// network, FUSE and cloud-backed mounts): there every save is written, and the log tells once
// that folders are not synced. Any other failure of the folder's sync fails a save, but the new
// file is in place: a profile made or deleted so is made or deleted, and its slot follows the
// file, or the next creation would set the made one aside as a profile left without a delete.
TEST_F(ProfileFiles, SavesWhereTheFolderCannotBeSyncedAreInPlaceAndCountOnlyWhereItNeverIs) {
    for (const FolderSyncAnswer& answer : kFolderSyncAnswers) {
        SCOPED_TRACE(answer.name);
        setenv("XDG_DATA_HOME", (shell_.folder.path() + "/" + answer.name).c_str(), 1);
        resetProfileList();
        resetLeaderboard();
        std::string saved;
        ASSERT_TRUE(savedFolder(saved));
        PlayerInfo& player = GameState::instance()->mainPlayer();
        ScoreTable table(saved + "/hs_save", "data/hs_save", [](const Tolm::WString&) { return u"Ace"; });
        const struct {
            const char* kind;
            std::function<bool()> save;  // whether the save said it was written
            std::function<bool()> inPlace;
            bool writtenWhenInPlace;  // the file in place decides, whatever became of the folder
        } saves[] = {
            {"a profile made",
             [] { return createProfile(u"Ann") == 0; },
             [] { return bytesOf(profilePath("00.prof")) == kMark + "Name:Ann"; }, true},
            {"another profile made",
             [] { return createProfile(u"Bea") == 1; },
             [] { return bytesOf(profilePath("01.prof")) == kMark + "Name:Bea"; }, true},
            {"a profile saved",
             [&] {
                 player.profile.assignSlot(0);
                 player.profile.load();
                 clearSavedSlots();
                 player.profile.options.musicVolume = 1;
                 player.profile.save();
                 return consumeSavedSlot(0);
             },
             [] {
                 resetProfileList();
                 PlayerInfo again;
                 signIn(again, 0);
                 return again.profile.options.musicVolume == 1 && again.profile.name == u"Ann";
             },
             false},
            {"the leaderboard", [] { return updateLocalLeaderboard(321); },
             [&] { return bytesOf(saved + "/leaderboards.bin").find("Ann,321,") != std::string::npos; }, false},
            {"the score table",
             [&] {
                 table.resetScores();
                 table.placeScore(654);
                 return table.saveScores();
             },
             [&] { return bytesOf(saved + "/hs_save").find("\n654\n") != std::string::npos; }, false},
            {"a profile deleted", [] { return deleteProfile(1); },
             [] { return bytesOf(profilePath("01.prof")) == kMark && listed().size() == 1; }, true},
        };
        folderSyncError = answer.error;
        Tolm::setFolderSyncFault(failFolderSync);
        // The outcomes are checked once the log is read: a failure told while it is captured
        // would go with it.
        std::vector<std::pair<bool, bool>> outcomes;
        testing::internal::CaptureStdout();
        for (const auto& save : saves) {
            const bool written = save.save();
            outcomes.emplace_back(written, save.inPlace());
        }
        const std::string printed = testing::internal::GetCapturedStdout();
        Tolm::setFolderSyncFault(nullptr);
        for (size_t i = 0; i < outcomes.size(); ++i) {
            SCOPED_TRACE(saves[i].kind);
            EXPECT_EQ(outcomes[i].first, answer.syncsNoFolders || saves[i].writtenWhenInPlace);
            EXPECT_TRUE(outcomes[i].second) << "the new file is not in place";
        }
        const std::string told = "does not sync folders";
        size_t tellings = 0;
        for (size_t at = printed.find(told); at != std::string::npos; at = printed.find(told, at + 1)) ++tellings;
        EXPECT_EQ(tellings, answer.syncsNoFolders ? 1u : 0u) << printed;
        EXPECT_EQ(folderNames(), (std::set<std::string>{"00.ach", "00.prof", "01.ach", "01.prof"}))
            << "a profile set aside, or a temporary file left";
    }
}

void killBeforeRename(const std::string&) { raise(SIGKILL); }

TEST_F(ProfileFiles, AWriterKilledBeforeTheRenameLeavesTheOldProfileWhole) {
    ASSERT_EQ(createProfile(u"Kim"), 0);
    PlayerInfo player;
    signIn(player, 0);
    const std::string before = bytesOf(profilePath("00.prof"));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Tolm::setBeforeReplaceHook(killBeforeRename);
        player.profile.options.musicVolume = 1;
        player.profile.save();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(bytesOf(profilePath("00.prof")), before);
    EXPECT_EQ(folderNames().size(), 3u) << "00.prof, 00.ach and the profile's temporary file";
    resetProfileList();
    PlayerInfo again;
    signIn(again, 0);
    EXPECT_EQ(again.profile.options.musicVolume, 5);
    EXPECT_EQ(folderNames(), (std::set<std::string>{"00.ach", "00.prof"})) << "the scan removed what the kill left";
}

// Only the temporary names a save makes are removed by the scan, whatever else lies there.
TEST_F(ProfileFiles, TheScanRemovesOnlyTheTemporaryFilesOfSaves) {
    const struct {
        const char* name;
        bool removed;
    } files[] = {
        {".00.prof.Ab12Cd", true}, {".08.ach.zzzzzz", true},  {".04.prof.000000", true},
        {"00.prof.Ab12Cd", false}, {".09.prof.Ab12Cd", false}, {".04.prof.Ab12C", false},
        {".04.prof.Ab12Cde", false}, {".04.prof.Ab-2Cd", false}, {".04.prof.bak", false},
        {"04.prof.bak", false},    {".4.prof.Ab12Cd", false},  {".leaderboards.bin.Ab12Cd", false},
        {".04.ach.Ab12Cd.x", false},
    };
    for (const auto& file : files) writeBytes(profilePath(file.name), "x");
    std::filesystem::create_directory(profilePath(".05.prof.Folder"));
    std::set<std::string> kept{".05.prof.Folder"};
    for (const auto& file : files)
        if (!file.removed) kept.insert(file.name);
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(folderNames(), kept);
}

}  // namespace
}  // namespace ProfileTest
