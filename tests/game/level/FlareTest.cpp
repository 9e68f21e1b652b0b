/*
 * Checks flares from their text form to the images drawn in a frame. The parsing tests hand lines
 * straight to the reader and look at the elements kept and the line numbers warned of, while the
 * loading test goes through an archive built in memory. The frame tests share a fixture whose
 * flare carries its fade and last time from one update to the next, so the order and times of the
 * calls decide what is expected.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MapFixtures.h"
#include "draw2d/Image.h"
#include "engine/files/Blob.h"
#include "engine/files/BlobWriter.h"
#include "engine/strings/WideNarrow.h"
#include "game/level/map/Flare.h"

namespace {

// Answers with the flag the test has set, whatever the points are, and keeps the last direction so
// that its length can be checked.
class FakeVisibility final : public Level::VisibilityTest {
public:
    bool isVisible(const Tolm::Vec3&, const Tolm::Vec3&, const Tolm::Vec3& direction) override {
        lastDirection = direction;
        return visible;
    }
    bool visible = true;
    Tolm::Vec3 lastDirection{};
};

constexpr float kAspect = 16.0f / 9.0f;

// The 60 degrees span the height: at depth 10 the top edge lies 10 * tan 30 = 5.77 up and the
// right edge 5.77 * 16 / 9 = 10.26 across. OffScreenOrBlockedPointsFadeOut depends on these
// numbers.
Level::FlareView cameraAtOrigin() {
    Level::FlareView view;
    view.projection = Tolm::perspectiveDegrees(60.0f, kAspect, 1.0f, 1000.0f);
    view.renderAspect = kAspect;
    return view;
}

TEST(FlareFile, ElementsNeedPositionSizeAndImage) {
    std::vector<Tolm::WString> lines;
    // The blank third line gives no warning but still counts, so the lines lacking a size and an
    // image are reported as 5 and 6. The fourth shows that the fields may come in another order.
    for (const char* line : {"Brightness: 0.8", "Pos: 1 Size: 0.2 [dot.dds]", "", "[ring.dds] Size:0.1 Pos:-0.5",
                             "Pos: 1 [x.dds]", "Size: 1 Pos: 1"})
        lines.push_back(Tolm::widen(line));
    const Level::FlareFileContents f = Level::readFlareFile(lines);
    EXPECT_FLOAT_EQ(f.brightness, 0.8f);
    ASSERT_EQ(f.elements.size(), 2u);
    EXPECT_EQ(f.elements[0].image, "dot.dds");
    EXPECT_FLOAT_EQ(f.elements[0].size, 0.2f);
    EXPECT_EQ(f.elements[1].image, "ring.dds");
    EXPECT_FLOAT_EQ(f.elements[1].position, -0.5f);
    ASSERT_EQ(f.warnings.size(), 2u);
    EXPECT_EQ(f.warnings[0].line, 5);
    EXPECT_EQ(f.warnings[1].line, 6);
}

TEST(FlareFile, NumbersThatAreNotFiniteAreNotTaken) {
    // sscanf reads "nan" and "inf"; every element of the flare would be drawn at NaN or in NaN.
    std::vector<Tolm::WString> lines;
    for (const char* line : {"Brightness: nan", "Pos: inf Size: 0.2 [dot.dds]", "Pos: 1 Size: nan [ring.dds]",
                             "Pos: -0.5 Size: 0.1 [glow.dds]"})
        lines.push_back(Tolm::widen(line));
    const Level::FlareFileContents f = Level::readFlareFile(lines);
    // A refused brightness leaves 0 and does not end the reading: the element lines after it are
    // still judged one by one.
    EXPECT_EQ(f.brightness, 0.0f);
    ASSERT_EQ(f.elements.size(), 1u);
    EXPECT_EQ(f.elements[0].image, "glow.dds");
    ASSERT_EQ(f.warnings.size(), 3u);
    EXPECT_EQ(f.warnings[0].line, 1);
    EXPECT_EQ(f.warnings[1].line, 2);
    EXPECT_EQ(f.warnings[2].line, 3);
}

class FlareFrames : public ::testing::Test {
protected:
    // Factor 1 puts the first element on the point itself, factor -0.5 puts the second across the
    // centre at half the distance. The flare is given the addresses of visibility and image, which
    // are declared before it and so outlive it.
    FlareFrames() {
        flare.visibility = &visibility;
        Level::FlareElement element;
        element.brightness = 0.5f;
        element.image = &image;
        element.width = element.height = 0.2f;
        element.factorX = element.factorY = 1.0f;
        flare.addElement(element);
        element.factorX = element.factorY = -0.5f;
        flare.addElement(element);
        flare.reset();
    }
    // One frame with the point ahead of the camera (or behind it); returns the fade.
    float frame(float time, float z = -10.0f) {
        output.clear();
        flare.update({0, 0, 0}, {2, 1, z}, time, output, view);
        return flare.fade();
    }
    Tolm::Image image;
    FakeVisibility visibility;
    Level::Flare flare;
    MapTest::RecordingOutput output;
    Level::FlareView view = cameraAtOrigin();
};

TEST_F(FlareFrames, FadesOverTwoHundredMilliseconds) {
    EXPECT_EQ(frame(1.0f), 1.0f);  // the first frame after a reset shows at once
    ASSERT_EQ(output.images.size(), 2u);
    EXPECT_EQ(output.images[0].colour[0], 0.5f);
    visibility.visible = false;
    // Half of the 0.2 s has passed, so the fade is 1 - 0.1 / 0.2 = 0.5, and the element's
    // brightness of 0.5 times that gives the colour 0.25.
    EXPECT_NEAR(frame(1.1f), 0.5f, 1e-4f);
    EXPECT_NEAR(output.images[0].colour[0], 0.25f, 1e-4f);
    EXPECT_EQ(frame(1.2f), 0.0f);
    EXPECT_TRUE(output.images.empty());
    // The fade stops at 0, and this hidden frame still moves the last time on to 1.5, so the frame
    // at 1.6 rises by 0.1 / 0.2 = 0.5.
    EXPECT_EQ(frame(1.5f), 0.0f);
    visibility.visible = true;
    EXPECT_NEAR(frame(1.6f), 0.5f, 1e-4f);
    EXPECT_EQ(frame(1.8f), 1.0f);
    // The direction handed to the test is normalised.
    EXPECT_NEAR(visibility.lastDirection.x * visibility.lastDirection.x +
                    visibility.lastDirection.y * visibility.lastDirection.y +
                    visibility.lastDirection.z * visibility.lastDirection.z,
                1.0f, 1e-5f);
}

TEST_F(FlareFrames, HiddenOnTheFirstFrameStaysDark) {
    visibility.visible = false;
    EXPECT_EQ(frame(3.0f), 0.0f);
    EXPECT_TRUE(output.images.empty());
}

TEST_F(FlareFrames, BehindTheCameraDrawsNothingAndStartsAgain) {
    visibility.visible = false;
    frame(1.0f);
    frame(1.1f, 10.0f);  // behind: nothing drawn, fade kept
    EXPECT_TRUE(output.images.empty());
    // A last time of -1 stands for no earlier frame. Without it the frame at 1.15 would fade in
    // from 0 by 0.05 / 0.2 and show 0.25, not 1.
    EXPECT_EQ(flare.lastTime(), -1.0f);
    visibility.visible = true;
    EXPECT_EQ(frame(1.15f), 1.0f);  // a first frame again
}

TEST_F(FlareFrames, OffScreenOrBlockedPointsFadeOut) {
    frame(1.0f);
    // Just inside the right edge but blocked.
    visibility.visible = false;
    output.clear();
    // At depth 10 the edge is at 10.26, so 10.2 is still on screen and the fall to 0.5 comes from
    // the visibility test alone.
    flare.update({0, 0, 0}, {10.2f, 0, -10}, 1.1f, output, view);
    EXPECT_NEAR(flare.fade(), 0.5f, 1e-4f);
    // Outside the screen, though nothing blocks it.
    visibility.visible = true;
    flare.update({0, 0, 0}, {30, 0, -10}, 1.2f, output, view);
    EXPECT_EQ(flare.fade(), 0.0f);
}

TEST_F(FlareFrames, ElementsLieAlongTheLineThroughTheCentre) {
    frame(1.0f);
    float x = 0, y = 0;
    bool behind = true;
    Level::Flare::project({2, 1, -10}, view, x, y, behind);
    EXPECT_FALSE(behind);
    EXPECT_GT(x, 0.0f);
    EXPECT_LT(y, 0.0f);  // above the centre: y grows downwards
    ASSERT_EQ(output.images.size(), 2u);
    // An image is placed by its top left corner; half of its 0.2 size leads back to its centre.
    EXPECT_FLOAT_EQ(output.images[0].x + 0.1f, x);
    EXPECT_FLOAT_EQ(output.images[0].y + 0.1f, y);
    EXPECT_FLOAT_EQ(output.images[1].x + 0.1f, -0.5f * x);
    EXPECT_FLOAT_EQ(output.images[1].y + 0.1f, -0.5f * y);
    EXPECT_EQ(output.images[1].flags, 2);
}

TEST(FlareLoad, ReadsTheArchiveEntryAndRequestsImages) {
    const std::string dat = "Brightness: 0.7\nPos: 1 Size: 0.2 [dot.dds]\nPos: 0.5 Size: 0.1 [ring.dds]\n";
    BlobWriter writer;
    ASSERT_TRUE(writer.add("assets/flare/default/flare.dat", {dat.begin(), dat.end()}));
    ASSERT_TRUE(writer.add("assets/flare/bare/flare.dat", {'B', ':', '1'}));
    Blob archive("ai.zip", writer.build(), nullptr);
    MapTest::TestLevel screen;
    Tolm::Image dot, ring;
    // Images are requested under "data/", then the entry's own folder, then the name in brackets.
    screen.provide("data/assets/flare/default/dot.dds", &dot);
    screen.provide("data/assets/flare/default/ring.dds", &ring);
    Level::Flare flare;
    ASSERT_TRUE(flare.load(archive, "default", screen));
    ASSERT_EQ(flare.elements().size(), 2u);
    EXPECT_EQ(flare.elements()[1].image, &ring);
    EXPECT_FLOAT_EQ(flare.elements()[1].brightness, 0.7f);
    EXPECT_FLOAT_EQ(flare.elements()[1].height, 0.1f);

    // Only a first line: a flare without elements, which draws nothing.
    ASSERT_TRUE(flare.load(archive, "bare", screen));
    // A second load replaces the two elements of the first instead of adding to them.
    EXPECT_TRUE(flare.elements().empty());
    FakeVisibility visible;
    flare.visibility = &visible;
    MapTest::RecordingOutput output;
    flare.update({0, 0, 0}, {0, 0, -10}, 1.0f, output, cameraAtOrigin());
    EXPECT_TRUE(output.images.empty());
    EXPECT_FALSE(flare.load(archive, "missing", screen));
}

}  // namespace
