// The program's own options on a command line: a mode no row names, and words that are not ours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/shell/RunMode.h"

namespace {

void runNothing() {}

// Reads the words as the program's command line (after its path); answers what standard error got.
std::string readOptions(std::vector<std::string> words, bool& read) {
    words.insert(words.begin(), "tolm");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    testing::internal::CaptureStderr();
    read = Tolm::readProgramOptions(static_cast<int>(argv.size()), argv.data());
    return testing::internal::GetCapturedStderr();
}

class ProgramOptionWords : public testing::Test {
protected:
    void SetUp() override { Tolm::setRunModes({{"game", &runNothing}, {"movescript", &runNothing}}); }
    void TearDown() override {
        bool read = false;
        (void)readOptions({"--mode", "game", "--editor-root", "../../"}, read);
    }
};

TEST_F(ProgramOptionWords, AnUnknownModeIsNamedAndRefused) {
    bool read = false;
    (void)readOptions({"--mode", "viewr"}, read);
    ASSERT_TRUE(read);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Tolm::selectedRunModeExists());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("\"viewr\""), std::string::npos);

    (void)readOptions({"--mode", "movescript"}, read);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(Tolm::selectedRunModeExists());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// An unknown "--" word gets a warning line and is otherwise left alone; the move-script mode's
// plain words and negative shifts, and the values of our options, get none.
TEST_F(ProgramOptionWords, OnlyUnknownDoubleDashWordsAreWarnedOf) {
    const struct {
        std::vector<std::string> words;
        std::vector<std::string> warned;
    } cases[] = {
        {{"--mode", "game", "--colour", "red"}, {"--colour"}},
        {{"--fullscreen", "--editor-root", "../../", "--x=1"}, {"--fullscreen", "--x=1"}},
        {{"--mode", "movescript", "7", "-00.01.00", "2", "-1"}, {}},
        {{"--editor-root", "--odd/", "-x", "plain"}, {}},
        {{"--"}, {"--"}},
    };
    for (const auto& c : cases) {
        bool read = false;
        const std::string printed = readOptions(c.words, read);
        EXPECT_TRUE(read) << c.words[0];
        size_t lines = 0;
        for (const char ch : printed) lines += ch == '\n' ? 1 : 0;
        EXPECT_EQ(lines, c.warned.size()) << printed;
        for (const std::string& word : c.warned)
            EXPECT_NE(printed.find("\"" + word + "\""), std::string::npos) << word << " in " << printed;
    }
}

}  // namespace
