// Layout files read into elements and helper rectangles: the element kinds, the screen
// rectangles on screens of several aspects, texture corners, button states, and files that
// are short, broken or missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/math/Screen.h"
#include "game/gui/LayoutGUI.h"
#include "game/gui/guiButton.h"
#include "game/gui/guiCanvas.h"
#include "game/gui/guiLabel.h"
#include "game/shell/ShellFiles.h"

namespace {

// Feeds small layout texts to LayoutGUI and checks which elements come out, of which class, and
// where they lie. The fixture registers the layer recognizers and sets a 16:9 aspect, a test
// passes its text to load, and expectRect compares the resulting rectangles. These are in screen
// units: on a 16:9 screen y runs from -1 at the top to 1 at the bottom and x from -16/9 to 16/9,
// so one pixel of a 1920 by 1080 canvas is 1/540. The two derived fixtures run one body over
// several aspects and over broken files.
class Layout : public ::testing::Test {
protected:
    // The recognizers and the aspect outlive a test, and LayoutAspect changes the aspect, so both
    // are set here and put back in TearDown.
    void SetUp() override {
        registerStandardRecognizers();
        Tolm::screenAspect = 16.0f / 9.0f;
    }
    void TearDown() override {
        clearRecognizersForTests();
        Tolm::screenAspect = 16.0f / 9.0f;
    }
    // Writes the layout file into the folder "ui/" and loads it.
    void load(const std::string& text) {
        shell_.folder.write("ui/layers_JX.txt", text);
        layout.load("ui/");
    }
    // The tolerance is far below one canvas pixel (1/540, about 0.00185), so it forgives float
    // rounding but not a shift by a pixel.
    static void expectRect(const Tolm::Rect& got, const Tolm::Rect& want) {
        EXPECT_NEAR(got.x, want.x, 1e-5f);
        EXPECT_NEAR(got.y, want.y, 1e-5f);
        EXPECT_NEAR(got.width, want.width, 1e-5f);
        EXPECT_NEAR(got.height, want.height, 1e-5f);
    }

    // Declared before layout, so it is built first and destroyed after it.
    ShellFolder shell_;
    LayoutGUI layout;
};

struct AspectCase {
    const char* name;
    float aspect;
    // Where a 1920 by 1080 layer has to lie, in screen units.
    Tolm::Rect covered;
};

class LayoutAspect : public Layout, public ::testing::WithParamInterface<AspectCase> {};

// A full-canvas layer covers the 16:9 area of the screen: all of it at 16:9, the full width
// between bars at 4:3, the full height between bars at 21:9.
TEST_P(LayoutAspect, AFullCanvasLayerCoversTheSixteenByNineArea) {
    Tolm::screenAspect = GetParam().aspect;
    load("1920, 1080, 0\nlayer bkg.png CANVAS_Back 0 0 1920 1080\n");
    ASSERT_EQ(layout.elements().size(), 1u);
    EXPECT_EQ(layout.elements()[0].first, u"CANVAS_Back");
    // The cast gives null for a missing element and for one of another class, so the assert below
    // catches both.
    auto* canvas = dynamic_cast<guiCanvas*>(layout.element(u"CANVAS_Back"));
    ASSERT_NE(canvas, nullptr);
    expectRect(canvas->rect(), GetParam().covered);
    EXPECT_EQ(canvas->imagePath(), "ui/bkg.png");
    expectRect(canvas->texCoords(), {0.0f, 0.0f, 1.0f, 1.0f});
}

// At 4:3 the width is 8/3, so the 16:9 area is 8/3 * 9/16 = 1.5 high and starts at -0.75, which
// leaves bars of 0.25 above and below. At 21:9 the half width is 21/9 but the area ends at 16/9,
// which leaves 5/9 on either side.
INSTANTIATE_TEST_SUITE_P(
    Screens, LayoutAspect,
    ::testing::Values(AspectCase{"Wide16x9", 16.0f / 9.0f, {-16.0f / 9.0f, -1.0f, 32.0f / 9.0f, 2.0f}},
                      AspectCase{"Box4x3", 4.0f / 3.0f, {-4.0f / 3.0f, -0.75f, 8.0f / 3.0f, 1.5f}},
                      AspectCase{"Ultra21x9", 21.0f / 9.0f, {-16.0f / 9.0f, -1.0f, 32.0f / 9.0f, 2.0f}}),
    [](const ::testing::TestParamInfo<AspectCase>& info) { return std::string(info.param.name); });

// The last part of a label's name is its font: LABEL_Title_Big becomes the element LABEL_Title
// with the font Big.
TEST_F(Layout, LabelsHelpersAndButtonsAreBuiltFromTheirLayerNames) {
    load("1920, 1080, 0\n"
         "layer title.png LABEL_Title_Big 960 0 960 540\n"
         "layer`p1.png`HELPER_P1_Marker`0`540`960`540\n"
         "groupBegin BTN_Start\n"
         "layer n.png NORMAL 0 0 192 108\n"
         "groupEnd BTN_Start\n"
         "groupBegin BTN_Both\n"
         "layer n.png NORMAL 0 0 192 108\n"
         "layer o.png OVER 0 0 384 216\n"
         "layer c.png LABEL_Caption_Small 96 54 96 54\n"
         "groupEnd BTN_Both\n");
    // The label and the two buttons. The helper is no element, and the layers between groupBegin
    // and groupEnd, LABEL_Caption_Small among them, add none of their own.
    ASSERT_EQ(layout.elements().size(), 3u);

    auto* label = dynamic_cast<guiLabel*>(layout.element(u"LABEL_Title"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->fontName(), u"Big");
    EXPECT_EQ(label->text(), u"!_setText");
    EXPECT_TRUE(label->isHidden());
    // 960 pixels are 960/540 = 16/9 units, so the left edge is -16/9 + 16/9 = 0.
    expectRect(label->rect(), {0.0f, -1.0f, 16.0f / 9.0f, 1.0f});

    // The helper's suffix is dropped; backticks separate like spaces.
    expectRect(layout.helperRect(u"HELPER_P1"), {-16.0f / 9.0f, 0.0f, 16.0f / 9.0f, 1.0f});
    EXPECT_EQ(layout.layerImagePath(u"HELPER_P1"), "ui/p1.png");

    // 192 by 108 pixels divided by 540 are 3.2/9 by 0.2 units; the OVER layer is twice that.
    const Tolm::Rect small{-16.0f / 9.0f, -1.0f, 3.2f / 9.0f, 0.2f};
    const Tolm::Rect large{-16.0f / 9.0f, -1.0f, 6.4f / 9.0f, 0.4f};
    auto* start = dynamic_cast<guiButton*>(layout.element(u"BTN_Start"));
    ASSERT_NE(start, nullptr);
    // With a NORMAL layer alone, each state falls back to its rectangle.
    for (int s = 0; s < guiButton::kStates; ++s) expectRect(start->originalStateImage(s).rect, small);
    auto* both = dynamic_cast<guiButton*>(layout.element(u"BTN_Both"));
    ASSERT_NE(both, nullptr);
    expectRect(both->originalStateImage(guiButton::kNormal).rect, small);
    expectRect(both->originalStateImage(guiButton::kOver).rect, large);
    expectRect(both->originalStateImage(guiButton::kClick).rect, large);  // CLICK shows the OVER image
}

// Names repeat in real layouts; a lookup gets the first element of the name, and every other
// name still finds its own element.
TEST_F(Layout, ALookupFindsTheFirstElementOfARepeatedName) {
    // CANVAS_B stands before CANVAS_A and both return further down, so a lookup that lets a later
    // element replace an earlier one, or loses the file order, gives a wrong pointer.
    load("1920, 1080, 0\n"
         "layer a.png CANVAS_B 0 0 960 540\n"
         "layer a.png CANVAS_A 0 0 1920 1080\n"
         "layer b.png CANVAS_B 960 540 960 540\n"
         "layer c.png CANVAS_C 0 0 10 10\n"
         "layer d.png CANVAS_A 0 0 10 10\n");
    ASSERT_EQ(layout.elements().size(), 5u);
    for (const char16_t* name : {u"CANVAS_A", u"CANVAS_B", u"CANVAS_C"}) {
        const Tolm::WString wanted(name);
        ElementGUI* first = nullptr;
        // A plain walk in file order finds the expected element; addresses are compared because
        // repeated names cannot tell the elements apart.
        for (const auto& [elementName, element] : layout.elements())
            if (elementName == wanted && first == nullptr) first = element;
        EXPECT_EQ(layout.element(wanted), first);
    }
    EXPECT_EQ(layout.element(u"CANVAS_D"), nullptr);
    EXPECT_EQ(layout.element(u""), nullptr);
    // Clearing has to empty the lookup as well as the list, or it would still hand out an old
    // element.
    layout.clear();
    EXPECT_EQ(layout.element(u"CANVAS_A"), nullptr);
}

// Both sides are divided by 128, the power of two that holds the longer side of 100: the width is
// 100/128 = 0.78125 and the height 50/128 = 0.390625. The picture sits at the far end of v, so it
// starts at 1 - 0.390625 = 0.609375.
TEST_F(Layout, TextureFlagOnePlacesThePictureInAPowerOfTwoTexture) {
    load("1920, 1080, 1\nlayer a.png CANVAS_A 0 0 100 50\n");
    auto* canvas = dynamic_cast<guiCanvas*>(layout.element(u"CANVAS_A"));
    ASSERT_NE(canvas, nullptr);
    expectRect(canvas->texCoords(), {0.0f, 1.0f - 50.0f / 128.0f, 100.0f / 128.0f, 50.0f / 128.0f});
}

TEST_F(Layout, LoadingAgainReplacesTheElementsAndEmptyLayoutsAreAllHidden) {
    EXPECT_TRUE(layout.allHidden());
    const std::string text = "1920, 1080, 0\nlayer a.png CANVAS_A 0 0 10 10\nlayer b.png LABEL_B_F 0 0 10 10\n";
    load(text);
    load(text);
    // Two and not four: the second load drops what the first one built.
    EXPECT_EQ(layout.elements().size(), 2u);
    // The label is named without its font suffix, as in the lookups.
    layout.showAllExceptNamed(0, {u"LABEL_B"});
    EXPECT_TRUE(layout.allShownExcept({u"LABEL_B"}));
    EXPECT_FALSE(layout.allShown());
    layout.hideAll(0);
    EXPECT_TRUE(layout.allHidden());
}

TEST_F(Layout, LabelFontsBuildLabelsWithTheirRecords) {
    Tolm::FontRecord big;
    big.size = 0.25f;
    // Set before the load, because a label gets its record while it is built.
    layout.setLabelFonts({{u"Big", big}});
    load("1920, 1080, 0\nlayer t.png LABEL_Title_Big 0 0 10 10\n");
    auto* label = dynamic_cast<guiLabel*>(layout.element(u"LABEL_Title"));
    ASSERT_NE(label, nullptr);
    ASSERT_NE(label->fontRecord(), nullptr);
    EXPECT_EQ(label->fontRecord()->size, 0.25f);
}

struct BrokenCase {
    const char* name;
    const char* text;
    // Expected size of elements(); helpers are not counted in it.
    size_t elements;
};

class LayoutBroken : public Layout, public ::testing::WithParamInterface<BrokenCase> {};

// Short layer lines are skipped (the lines after them still count), a group without its end
// keeps its button, and a file without a usable canvas size builds nothing.
TEST_P(LayoutBroken, BuildsOnlyWhatTheFileReallyHolds) {
    load(GetParam().text);
    EXPECT_EQ(layout.elements().size(), GetParam().elements);
    // The element count cannot reveal a helper, so this checks the two HELPER_Short lines: one
    // lacks its fourth number, the other has a refused path.
    EXPECT_FALSE(layout.hasHelper(u"HELPER_Short"));
}

// A layer needs an image, a name and four numbers, so only CANVAS_D survives in ShortLayers. Image
// paths that climb out with ".." or start at the root are refused even when the rest of the line
// is complete. In NoHeader the layer line stands where the canvas size belongs.
INSTANTIATE_TEST_SUITE_P(
    Files, LayoutBroken,
    ::testing::Values(
        BrokenCase{"ShortLayers",
                   "1920, 1080, 0\nlayer a.png CANVAS_A 0 0\nlayer b.png LABEL_B\nlayer c.png HELPER_Short 1 2 3\n"
                   "layer LABEL_X\nlayer d.png CANVAS_D 0 0 10 10\n",
                   1},
        BrokenCase{"GroupWithoutEnd", "1920, 1080, 0\ngroupBegin BTN_Go\nlayer n.png NORMAL 0 0 10 10\nlayer x", 1},
        BrokenCase{"RefusedImagePaths",
                   "1920, 1080, 0\nlayer ../a.png CANVAS_A 0 0 10 10\nlayer /etc/b.png CANVAS_B 0 0 10 10\n"
                   "layer ../s.png HELPER_Short 0 0 10 10\n",
                   0},
        BrokenCase{"Empty", "", 0}, BrokenCase{"NoHeader", "layer a.png CANVAS_A 0 0 10 10\n", 0},
        BrokenCase{"ZeroWidth", "0, 1080, 0\nlayer a.png CANVAS_A 0 0 10 10\n", 0},
        BrokenCase{"ZeroHeight", "1920, 0, 0\nlayer a.png CANVAS_A 0 0 10 10\n", 0}),
    [](const ::testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

TEST_F(Layout, AMissingFileBuildsNothingAndAMissingImagePathIsEmpty) {
    layout.load("nowhere/");
    EXPECT_TRUE(layout.elements().empty());
    EXPECT_EQ(layout.layerImagePath(u"HELPER_None"), "");
    // Asking for the path remembers it as empty, but makes no helper rectangle.
    EXPECT_EQ(layout.layerImagePath(u"HELPER_None"), "");
    EXPECT_FALSE(layout.hasHelper(u"HELPER_None"));
    EXPECT_EQ(layout.findHelper(u"HELPER_None"), nullptr);
}

// LayoutBroken only counts the button; this one checks that its name comes from the groupBegin
// line.
TEST_F(Layout, AButtonGroupWithoutEndIsNamedByItsBeginning) {
    load("1920, 1080, 0\ngroupBegin BTN_Go\nlayer n.png NORMAL 0 0 10 10\n");
    EXPECT_NE(dynamic_cast<guiButton*>(layout.element(u"BTN_Go")), nullptr);
}

using LayoutDeathTest = Layout;

// GoogleTest runs suites whose names end in DeathTest before the others. The "threadsafe" style
// starts the test program anew for each child, so SetUp runs there again.
TEST_F(LayoutDeathTest, AMissingFontOrHelperStopsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Once a font table is given, even an empty one, a label whose font is not in it ends the
    // program; without a table, as in the label test above, the label is built. The exit happens
    // in the child, whose stderr must match the message.
    EXPECT_EXIT(
        {
            layout.setLabelFonts({});
            load("1920, 1080, 0\nlayer t.png LABEL_Title_Huge 0 0 10 10\n");
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), "Nie ma takiego fonta jak Huge");
    EXPECT_EXIT(layout.helperRect(u"HELPER_Gone"), ::testing::ExitedWithCode(EXIT_FAILURE),
                "Nie ma takiego Helpera:HELPER_Gone");
}

}  // namespace
