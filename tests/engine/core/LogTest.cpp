/*
 * Checks the exact text that logging, the debug console, fatal checks and missed lookups print.
 * Output cases run a lambda inside stdoutOf, which captures standard output around it. Debugger
 * copies and failed checks are read from standard error instead. Failing checks end the process,
 * so they run as death tests in a child process, where their pump and environment changes stay.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/DebugConsole.h"
#include "engine/core/FatalAssert.h"
#include "engine/core/Log.h"
#include "engine/core/MissedLookup.h"
#include "engine/core/StdoutOf.h"

TEST(Log, LevelsTwoAndThreePrintAndLevelFourIsOff) {
    // The log adds a newline after the message's own, hence two in the expected text.
    EXPECT_EQ(stdoutOf([] { Tolm::logError(Tolm::engineLog, "error %d\n", 2); }), "error 2\n\n");
    EXPECT_EQ(stdoutOf([] { Tolm::logWarning(Tolm::engineLog, "warning %s\n", "three"); }), "warning three\n\n");
    EXPECT_EQ(stdoutOf([] { Tolm::logInfo(Tolm::engineLog, "information\n"); }), "");
}

TEST(Log, LongMessagesAreCutTo4095Characters) {
    // The message has no newline, so the output is 4095 characters plus the one the log adds,
    // which the limit does not count.
    const std::string message(5000, 'x');
    const std::string out = stdoutOf([&] { Tolm::logError(Tolm::engineLog, "%s", message.c_str()); });
    EXPECT_EQ(out, std::string(4095, 'x') + "\n");
}

TEST(Log, MutedChannelAndSwitchedOffLevelsPrintNothing) {
    Tolm::Logger logger;
    logger.muted[0] = true;
    EXPECT_EQ(stdoutOf([&] { Tolm::logError(&logger, "muted\n"); }), "");
    Tolm::Logger quiet;
    // Levels are switched off by index: 2 silences logError, while logWarning on the same logger
    // still prints.
    quiet.levelOff[2] = true;
    EXPECT_EQ(stdoutOf([&] { Tolm::logError(&quiet, "off\n"); }), "");
    EXPECT_EQ(stdoutOf([&] { Tolm::logWarning(&quiet, "on\n"); }), "on\n\n");
    EXPECT_EQ(stdoutOf([] { Tolm::logError(nullptr, "no logger\n"); }), "");
}

TEST(Log, DebuggerCopyGoesToStandardError) {
    // Switched off again before the check, so that later tests do not write copies to standard
    // error.
    Tolm::setDebuggerOutput(true);
    testing::internal::CaptureStderr();
    Tolm::logWarning(Tolm::engineLog, "copied %d\n", 1);
    const std::string copy = testing::internal::GetCapturedStderr();
    Tolm::setDebuggerOutput(false);
    EXPECT_EQ(copy, "copied 1\n");
}

TEST(Log, PrintLineIndentsAndPads) {
    EXPECT_EQ(stdoutOf([] { Tolm::printLine("loaded"); }), "\tloaded \n");
}

TEST(DebugConsole, StreamsOnlyWhileOpen) {
    Tolm::DebugConsole console;
    EXPECT_EQ(stdoutOf([&] { console << "closed " << 1; }), "");
    EXPECT_EQ(Tolm::openDebugConsole(console, "Tolm", -1, -1, 2048, 800), 0);
    EXPECT_TRUE(console.open);
    // Streaming nullptr adds nothing to the line.
    EXPECT_EQ(stdoutOf([&] { console << "frame " << -42 << nullptr << "\n"; }), "frame -42\n");
    // A second console record opens without setting anything up again.
    Tolm::DebugConsole second;
    EXPECT_EQ(Tolm::openDebugConsole(second, "Tolm", 10, 10, 100, 100), 0);
    EXPECT_EQ(stdoutOf([&] { second << 5; }), "5");
}

TEST(FatalAssert, PassingCheckReturnsSilently) {
    EXPECT_EQ(stdoutOf([] { Tolm::fatalAssert(true, "never shown"); }), "");
}

TEST(FatalAssertDeathTest, FailingCheckPrintsAndExitsWithFailure) {
    // This style runs the test binary afresh for the child instead of only forking.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(Tolm::fatalAssert(false, "Brak pliku data/game.twk"), testing::ExitedWithCode(EXIT_FAILURE),
                "ASSERT: Brak pliku data/game.twk");
}

namespace {
int pumpCalls = 0;
// Stands in for the window's message pump: the window closes on the third pass.
bool pumpUntilClosed() {
    // Standard error is what EXPECT_EXIT matches. Passes 1 and 2 return true; on the third, 3 < 3
    // is false and pumping ends.
    std::fprintf(stderr, "pump %d\n", ++pumpCalls);
    return pumpCalls < 3;
}
}  // namespace

TEST(FatalAssertDeathTest, WithAWindowItKeepsPumpingUntilTheWindowCloses) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            unsetenv("TOLM_HEADLESS");
            unsetenv("SDL_VIDEODRIVER");
            Tolm::setFatalAssertPump(&pumpUntilClosed);
            Tolm::fatalAssert(false, "bad level script");
        },
        testing::ExitedWithCode(EXIT_FAILURE), "ASSERT: bad level script\npump 1\npump 2\npump 3\n");
}

// The loader's thread and the main thread may miss the same name at once: one line all the
// same, and the miss kept once.
TEST(MissedLookup, ASameMissFromManyThreadsIsLoggedOnce) {
    const std::string out = stdoutOf([] {
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([] {
                for (int k = 0; k < 100; ++k) Tolm::logMissedLookup("the data folder", "data/sounds/thread.wav");
            });
        // Joining inside the lambda keeps all 800 calls within the capture.
        for (std::thread& thread : threads) thread.join();
    });
    EXPECT_EQ(out, "Not in the data: the data folder has no \"data/sounds/thread.wav\"\n\n");
    const std::vector<std::string> missed = Tolm::missedLookups();
    // Counts this one text, so misses recorded by other tests do not matter.
    EXPECT_EQ(std::count(missed.begin(), missed.end(), "the data folder has no \"data/sounds/thread.wav\""), 1);
}
