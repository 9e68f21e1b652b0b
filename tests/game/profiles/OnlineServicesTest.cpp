// The online start-up and login on a scripted kit.
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "ProfileFixture.h"
#include "ScriptedKit.h"

namespace ProfileTest {
namespace {

using Online = ProfileFixture;
using std::chrono::milliseconds;
using testing::HasSubstr;

// Each case scripts the kit's availability answers and runs the whole start-up on them. It then
// compares the printed text with the state left behind: status 1 when available, 0 when
// temporarily unavailable, -1 when unavailable or failed.
TEST_F(Online, StartUpFollowsTheAvailabilityAnswer) {
    struct Case {
        std::deque<int> answers;
        // A nonzero result fails the start-up even after the kit answered available: the fourth
        // case passes 5, prints both messages and ends at -1 without credentials.
        int competition;
        const char* printed;
        int status;
        bool credentials;
    };
    // The last answer in a row decides how its case ends. In the first row it comes on the third
    // check, so two pumps are expected; a row with a single conclusive answer expects none.
    const Case cases[] = {
        {{0, 0, OnlineKit::kAvailable}, 0, "Online Services are available\n", 1, true},
        {{OnlineKit::kUnavailable}, 0, "Online services are unavailable\n", -1, false},
        {{0, OnlineKit::kTemporarilyUnavailable}, 0, "Online services are temporarily unavailable.\n", 0, false},
        {{OnlineKit::kAvailable}, 5, "Online Services are available\nFailed to initialize sc\n", -1, false},
        {{OnlineKit::kPending}, 0, "Online services are unavailable\n", -1, false},
    };
    for (const Case& c : cases) {
        // Status and mutexes live outside the kit, so without this a case would start from what
        // the one before it left.
        resetOnlineServices();
        ScriptedKit kit;
        kit.availability = c.answers;
        kit.competitionResult = c.competition;
        int pumps = 0;
        // A check that answers gets a limit no machine runs out of while it sleeps between its
        // steps; the one that never answers has a short one to give up at.
        const bool answers = c.answers.back() != OnlineKit::kPending;
        testing::internal::CaptureStdout();
        const auto start = std::chrono::steady_clock::now();
        initOnlineServices(kit, [&] { ++pumps; }, answers ? milliseconds(600000) : milliseconds(100));
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr(c.printed));
        EXPECT_EQ(onlineServiceStatus(), c.status) << c.printed;
        EXPECT_EQ(kit.credentialsSet, c.credentials) << c.printed;
        EXPECT_EQ(onlineLeaderboardMutex() != nullptr, c.credentials) << "the mutexes come last";
        EXPECT_EQ(pumps, kit.steps - 1) << "a pump and a sleep between checks";
        if (!answers) {
            // Ten times the 100 ms limit, so that a slow machine does not fail the case while an
            // endless wait still would.
            EXPECT_LT(took, milliseconds(1000)) << "a check that never answers gives up";
        }
    }
}

TEST_F(Online, OfflineKitLeavesTheGameOfflineAndLoginsUnavailable) {
    OfflineKit kit;
    testing::internal::CaptureStdout();
    initOnlineServices(kit);
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("Online services are unavailable\n"));
    requestOnlineLogin("nick", "secret");
    // -4 is the answer once a start-up has ended in unavailable; a login with no start-up before
    // it gets -3 instead.
    EXPECT_EQ(pollOnlineLogin(), -4);
    EXPECT_FALSE(isLeaderboardReady()) << "answers without the mutex";
}

TEST_F(Online, LoginBeforeTheStartUpIsTemporarilyUnavailable) {
    requestOnlineLogin("nick", "secret");
    EXPECT_EQ(pollOnlineLogin(), -3);
}

TEST_F(Online, LoginResultsComeFromTheCallback) {
    OnlineLoginResponse ok;
    ok.profileId = 77;
    ok.nick = "Ace";
    ok.certificate.fill(0xAB);
    OnlineLoginResponse refused;
    refused.loginResult = 3;
    struct Case {
        ScriptedKit::Login login;
        int result;
        const char* printed;
    };
    // The two failures are told apart by where they arise. The 404 row carries a response that is
    // otherwise good, so the HTTP error must win over it and give -1; the refused row has no HTTP
    // error, so its login result 3 gives -2.
    const Case cases[] = {
        {{0, ok}, 1, "Player 'Ace' logged in.\n"},
        {{404, ok}, -1, "Failed on player login, HTTP error: 404"},
        {{0, refused}, -2, "Failed on player login, Login result: 3"},
    };
    for (const Case& c : cases) {
        resetOnlineServices();
        ScriptedKit kit;
        testing::internal::CaptureStdout();
        initOnlineServices(kit);
        // Drops the start-up's messages, so that the next capture holds only what the login
        // prints.
        testing::internal::GetCapturedStdout();
        requestOnlineLogin("Ace", "pw");
        ASSERT_EQ(kit.requests.size(), 1u);
        EXPECT_EQ(kit.requests[0].password, "pw");
        EXPECT_EQ(kit.requests[0].namespaceId, 1);
        EXPECT_EQ(pollOnlineLogin(), 0) << "pending until the kit answers";
        // The answer is scripted only after the first poll, which therefore had to report 0. The
        // poll takes no kit: it reaches the one given at start-up, which must outlive it.
        kit.logins.push_back(c.login);
        testing::internal::CaptureStdout();
        EXPECT_EQ(pollOnlineLogin(), c.result);
        EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr(c.printed));
    }
    // The first case logged Ace in, so the empty nick also shows that the reset between cases
    // forgets a login.
    EXPECT_EQ(onlineNick(), "") << "the last case failed";
}

TEST_F(Online, ASecondRequestWhilePendingDoesNotBlock) {
    ScriptedKit kit;
    testing::internal::CaptureStdout();
    initOnlineServices(kit);
    requestOnlineLogin("one", "a");
    requestOnlineLogin("two", "b");
    // Both requests must have reached the kit already, before either is answered or polled.
    ASSERT_EQ(kit.requests.size(), 2u);
    OnlineLoginResponse first;
    first.nick = "one";
    first.profileId = 5;
    OnlineLoginResponse second;
    second.nick = "two";
    second.profileId = 6;
    kit.logins = {{0, first}, {0, second}};
    // One poll takes in both waiting answers, and the login that stands is that of the later
    // request: nick "two" with id 6.
    EXPECT_EQ(pollOnlineLogin(), 1);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(onlineNick(), "two");
    EXPECT_EQ(onlineProfileId(), 6);
    EXPECT_FALSE(isLeaderboardReady()) << "the leaderboard's mutex is free";
}

// A request left waiting (the dialog cancelled) may be answered while a later one, for another
// nick, waits: that answer logs nobody in for the later nick, whichever way it went.
TEST_F(Online, AnAnswerCountsOnlyForTheNickItWasAskedFor) {
    OnlineLoginResponse alice;
    alice.nick = "alice";
    alice.profileId = 5;
    OnlineLoginResponse refused;
    refused.loginResult = 3;
    struct Case {
        std::vector<std::pair<std::string, std::string>> requests;
        ScriptedKit::Login firstAnswer;
        int afterFirst;
        const char* nickAfterFirst;
    };
    // A refusal here carries no nick of its own, so the third case passes only if an answer is
    // matched to the nick of its request, not to the one in the response.
    const Case cases[] = {
        {{{"alice", "right"}, {"bob", "wrong"}}, {0, alice}, 0, ""},
        {{{"alice", "right"}, {"bob", "wrong"}}, {404, alice}, 0, ""},
        {{{"bob", "wrong"}, {"alice", "right"}}, {0, refused}, 0, ""},
        // The same nick asked again: the first answer is that nick's login.
        {{{"alice", "right"}, {"alice", "typo"}}, {0, alice}, 1, "alice"},
    };
    for (const Case& c : cases) {
        resetOnlineServices();
        ScriptedKit kit;
        testing::internal::CaptureStdout();
        initOnlineServices(kit);
        testing::internal::GetCapturedStdout();
        for (const auto& [nick, password] : c.requests) requestOnlineLogin(nick, password);
        // With two requests waiting, this single answer belongs to the first; the second stays
        // pending.
        kit.logins.push_back(c.firstAnswer);
        EXPECT_EQ(pollOnlineLogin(), c.afterFirst) << c.requests[1].first;
        EXPECT_EQ(onlineNick(), c.nickAfterFirst) << c.requests[1].first;
        // The case with the same nick twice has already ended in a login, so only the others still
        // wait for a second answer. The passwords are mere labels: the scripted refusal decides
        // the -2.
        if (c.afterFirst == 0) {
            kit.logins.push_back({0, refused});
            EXPECT_EQ(pollOnlineLogin(), -2) << "the later request's own answer counts";
        }
    }
}

TEST_F(Online, TheIdentityIsHandedOverButNeverPrinted) {
    // The identity is shared state that the start-up reads, so it is set before the call and
    // emptied afterwards to keep it from later tests.
    onlineIdentity() = {"tolmgame", 1234, "0123456789abcdef0123456789abcdef", "s3cr3t"};
    ScriptedKit kit;
    testing::internal::CaptureStdout();
    initOnlineServices(kit);
    const std::string printed = testing::internal::GetCapturedStdout();
    onlineIdentity() = {};
    EXPECT_EQ(kit.checkedName, "tolmgame");
    EXPECT_EQ(kit.givenAccessKey, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(printed.find("s3cr3t"), std::string::npos);
    // Searching for the first half of the access key also catches a message that prints it cut
    // short.
    EXPECT_EQ(printed.find("0123456789abcdef"), std::string::npos);
}

}  // namespace
}  // namespace ProfileTest
