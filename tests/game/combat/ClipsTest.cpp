/*
 * Checks how readFrameFile turns an enemy's frame text into clips with a start and an end time.
 * The clips go into one list, while two maps, a general one and one for deaths, give a name's
 * position in it. Four fixed clips come first whether or not the file exists, so clips read from a
 * file start at position 4.
 */
#include <gtest/gtest.h>

#include "CombatFixtures.h"
#include "engine/core/Log.h"
#include "game/combat/ai/Clips.h"

namespace {

TEST(FrameFile, ClipsInBothTimeForms) {
    auto archive = CombatTest::makeArchive({{"assets/ai/grunt/frames.txt",
                                             "#\"DEATH_FRONT\", 0.10.00, 0.12.50\n"
                                             "#\"RELOAD\", 1.5, 3.25\n"
                                             "\"IGNORED\", 0.01.00, 0.02.00\n"
                                             "\n"
                                             "#\"BROKEN\", soon, later\n"
                                             "#\"TWO\"\"PARTS\", 0.00.50, 0.01.00\n"
                                             "#\"RELOAD\", 0.02.00, 0.03.00\n"}});
    std::vector<Clip> clips;
    ClipIndex index;
    ClipIndex death;
    // The warning is read from stderr, so debugger output is on just around the call.
    Tolm::setDebuggerOutput(true);
    testing::internal::CaptureStderr();
    readFrameFile(*archive, "assets/ai/grunt/frames.txt", clips, index, death);
    const std::string log = testing::internal::GetCapturedStderr();
    Tolm::setDebuggerOutput(false);
    EXPECT_EQ(log, "assets/ai/grunt/frames.txt:5: clip \"BROKEN\" has no start and end time\n");
    ASSERT_EQ(clips.size(), 9u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(clips[static_cast<size_t>(i)], Clip{}) << i;
    EXPECT_EQ(index.at("_START"), 0);
    EXPECT_EQ(index.at("_INSTANT"), 1);
    EXPECT_EQ(index.at(""), 2);
    EXPECT_EQ(index.at("__NULL__"), 3);
    // In the three-part form the middle part is seconds and the last is hundredths: 0.12.50 gives
    // 12.5.
    EXPECT_EQ(clips[4], (Clip{10.0f, 12.5f}));
    EXPECT_EQ(death.at("DEATH_FRONT"), 4);
    EXPECT_EQ(death.size(), 1u);
    EXPECT_EQ(clips[5], (Clip{1.5f, 3.25f}));
    // Times in neither form give an empty clip.
    EXPECT_EQ(index.at("BROKEN"), 6);
    EXPECT_EQ(clips[6], Clip{});
    // The name is every slice between the first and the last quote.
    EXPECT_EQ(index.at("TWOPARTS"), 7);
    EXPECT_EQ(clips[7], (Clip{0.5f, 1.0f}));
    // A repeated name keeps its last clip in the map; both stay in the list.
    EXPECT_EQ(index.at("RELOAD"), 8);
    EXPECT_EQ(clips[8], (Clip{2.0f, 3.0f}));
}

TEST(FrameFile, MissingFileGivesTheFixedClips) {
    auto archive = CombatTest::makeArchive({{"other.txt", "x"}});
    std::vector<Clip> clips;
    ClipIndex index;
    ClipIndex death;
    readFrameFile(*archive, "assets/ai/none/frames.txt", clips, index, death);
    EXPECT_EQ(clips.size(), 4u);
    EXPECT_EQ(index.size(), 4u);
    // An unknown name enters the map as clip 0.
    EXPECT_EQ(clipIndexOf(index, "MISSPELT"), 0);
    EXPECT_EQ(index.at("MISSPELT"), 0);
}

}  // namespace
