// A layout of a canvas, a label and a button drawn through the frame pipeline and read back on
// a 16:9 and a 4:3 screen: each element lands where the layout puts it, the 16:9 canvas
// letterboxed on the narrower screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FrameFixture.h"
#include "draw2d/Draw2DFakes.h"
#include "draw2d/Image.h"
#include "engine/files/TempFolder.h"
#include "engine/math/Screen.h"
#include "render/RenderView.h"
#include "game/gui/LayoutGUI.h"
#include "game/gui/guiButton.h"
#include "game/gui/guiCanvas.h"
#include "game/gui/guiLabel.h"
#include "game/shell/Fonts.h"
#include "render/DeferredRelease.h"
#include "render/RenderWindow.h"
#include "render/Render_DX9.h"
#include "scene/SceneFrame.h"

namespace Tolm_render::Test {
namespace {

namespace fs = std::filesystem;

// Draws one layout on two screen sizes and finds each element again by its colour in the pixels
// read back. The fixture moves into the run folder, taken from beside TOLM_BIN's folder or else
// from TOLM_RUN_DIR, because the fonts are loaded from there. The test then makes a target of the
// screen's size, loads the layout, gives the elements solid pictures and a text, and draws them
// between beginSceneFrame and endSceneFrame. boxOf turns the pixels of one colour into a box,
// which is compared with the layout's fractions of the 16:9 area.
fs::path runFolder() {
    const char* bin = std::getenv("TOLM_BIN");
    return bin != nullptr ? fs::path(bin).parent_path() / "run" : fs::path(TOLM_RUN_DIR);
}

// The box of the pixels that pass the test; right and bottom are one past the last.
struct Box {
    // The start values lie outside any picture used here, so the first hit replaces all four. If
    // nothing passes, right stays -1, which the checks below read as "nothing found".
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};

template <class Test>
Box boxOf(const std::vector<uint32_t>& pixels, int width, int height, Test test) {
    Box box;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (test(pixels[static_cast<size_t>(y * width + x)])) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return box;
}

// Pixels are 0xAARRGGBB, so 0xFFFF0000 is opaque red.
int red(uint32_t p) { return static_cast<int>(p >> 16 & 0xFF); }
int green(uint32_t p) { return static_cast<int>(p >> 8 & 0xFF); }
int blue(uint32_t p) { return static_cast<int>(p & 0xFF); }

// As fractions of the canvas: red fills the bottom right quarter, the label spans columns 1/4 to
// 3/4 of the top quarter, and the button spans the left quarter from 1/2 to 3/4 of the height.
constexpr const char* kLayout =
    "1920, 1080, 0\n"
    "layer red.png CANVAS_Quarter 960 540 960 540\n"
    "layer none.png LABEL_Title_WhiteStd 480 0 960 270\n"
    "groupBegin BTN_Go\n"
    "layer green.png NORMAL 0 540 480 270\n"
    "groupEnd BTN_Go\n";

struct ScreenCase {
    const char* name;
    int width;
    int height;
    // For 1024x768 the area is 1024 * 9/16 = 576 rows high and starts at (768 - 576) / 2 = 96.
    int canvasTop;  // the 16:9 area's first row
    int canvasHeight;
};

class LayoutFrame : public FrameTest, public ::testing::WithParamInterface<ScreenCase> {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so it has to be asked
        // for here before the device is used.
        if (HasFatalFailure()) return;
        setRender(&render_);
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldCwd_ = cwd;
        ASSERT_EQ(chdir(runFolder().c_str()), 0) << runFolder();
        Tolm::loadFonts(Tolm::kUiScale);
        // The label layer names this font, so stop here if the run folder did not supply it.
        ASSERT_EQ(Tolm::fontTable.count(u"WhiteStd"), 1u);
        registerStandardRecognizers();
    }
    void TearDown() override {
        clearRecognizersForTests();
        Tolm::releaseFonts();
        EXPECT_EQ(chdir(oldCwd_.c_str()), 0);
        // The view and the current render are global and point at members of this fixture, so both
        // are cleared before those members are destroyed. The base TearDown comes last, after the
        // fonts are released.
        Tolm::renderViews[0].setWindow(nullptr);
        Tolm::screenAspect = 16.0f / 9.0f;
        setRender(nullptr);
        FrameTest::TearDown();
    }

    Render_DX9 render_;  // not started: the pictures go to the fixture's device context
    RenderWindow window_;
    std::string oldCwd_;
};

TEST_P(LayoutFrame, ElementsLandWhereTheLayoutPutsThem) {
    const ScreenCase& screen = GetParam();
    // The fixture's target is replaced by one of this case's size; the old one goes through the
    // deferred release.
    deferredRelease(destination_);
    destination_ = dx9Context->createTexture(kTexture2D, 1, kTextureRenderTarget, screen.width, screen.height, "screen");
    ASSERT_NE(destination_, nullptr);
    window_.desc().width = screen.width;
    window_.desc().height = screen.height;
    window_.desc().scale = 1.0f;
    Tolm::renderViews[0].setWindow(&window_);
    // Set before the layout is loaded and drawn, so that its rectangles are for this screen.
    Tolm::screenAspect = static_cast<float>(screen.width) / static_cast<float>(screen.height);

    TempFolder folder;
    const std::string ui = folder.path() + "/ui/";
    fs::create_directories(ui);
    Tolm::Test::writeBytes(ui + "red.png", Tolm::Test::pngOf(8, 8, std::vector<uint32_t>(64, 0xFFFF0000u)));
    Tolm::Test::writeBytes(ui + "green.png", Tolm::Test::pngOf(8, 8, std::vector<uint32_t>(64, 0xFF00FF00u)));
    Tolm::Test::writeText(ui + "layers_JX.txt", kLayout);
    LayoutGUI layout;
    layout.load(ui);
    // none.png is never written, and the label still has to count: building the layout does not
    // need the picture.
    ASSERT_EQ(layout.elements().size(), 3u);

    Tolm::Image redImage, greenImage;
    ASSERT_TRUE(redImage.load((ui + "red.png").c_str(), 8));
    ASSERT_TRUE(greenImage.load((ui + "green.png").c_str(), 8));
    auto* canvas = dynamic_cast<guiCanvas*>(layout.element(u"CANVAS_Quarter"));
    auto* label = dynamic_cast<guiLabel*>(layout.element(u"LABEL_Title"));
    auto* button = dynamic_cast<guiButton*>(layout.element(u"BTN_Go"));
    ASSERT_TRUE(canvas != nullptr && label != nullptr && button != nullptr);
    canvas->setImage(&redImage);
    // Every state gets the green picture in its own rectangle, so the box does not depend on which
    // state the button draws.
    for (int s = 0; s < guiButton::kStates; ++s)
        button->setStateImage(s, {&greenImage, button->originalStateImage(s).rect});
    label->setText(u"Tolm", 0, 1, true);
    // A label starts out hidden, so without this no text would be drawn.
    layout.showAll(0);

    queue_->reset();
    // Opaque black matches none of the colour tests below and lets the bar check treat any other
    // colour as a stray drawing.
    queue_->setClearColor(0, 0, 0, 1);
    Tolm::beginSceneFrame(nullptr, queue_);
    layout.drawAll();
    Tolm::endSceneFrame();
    const std::vector<uint32_t> pixels = drawFrame(screen.width, screen.height);
    // Saved before the checks, so that each failure can name the picture.
    const std::string path = savePicture(std::string("Layout_") + screen.name, pixels, screen.width, screen.height);

    const int w = screen.width;
    const int h = screen.canvasHeight;
    const int top = screen.canvasTop;
    // The limits of 200 and 60 leave out blended edge pixels, and the boxes may be off by one
    // pixel. At 1024x768 the red box is expected from 512 to 1024 across and from 96 + 288 = 384
    // to 672 down.
    const Box canvasBox = boxOf(pixels, screen.width, screen.height,
                                [](uint32_t p) { return red(p) > 200 && green(p) < 60 && blue(p) < 60; });
    EXPECT_NEAR(canvasBox.left, w / 2, 1) << path;
    EXPECT_NEAR(canvasBox.right, w, 1) << path;
    EXPECT_NEAR(canvasBox.top, top + h / 2, 1) << path;
    EXPECT_NEAR(canvasBox.bottom, top + h, 1) << path;

    const Box buttonBox = boxOf(pixels, screen.width, screen.height,
                                [](uint32_t p) { return green(p) > 200 && red(p) < 60 && blue(p) < 60; });
    EXPECT_NEAR(buttonBox.left, 0, 1) << path;
    EXPECT_NEAR(buttonBox.right, w / 4, 1) << path;
    EXPECT_NEAR(buttonBox.top, top + h / 2, 1) << path;
    // At 1024x768 this is 96 + 432 = 528.
    EXPECT_NEAR(buttonBox.bottom, top + h * 3 / 4, 1) << path;

    // White text inside the label's rectangle, the top quarter's middle half.
    const Box textBox = boxOf(pixels, screen.width, screen.height,
                              [](uint32_t p) { return red(p) > 150 && green(p) > 150 && blue(p) > 150; });
    // An empty box would pass the upper bounds below, so the presence of text is checked first.
    // The text need not fill the label, so only its limits are tested.
    ASSERT_GE(textBox.right, 0) << "the label drew nothing: " << path;
    EXPECT_GE(textBox.left, w / 4) << path;
    EXPECT_LE(textBox.right, w * 3 / 4) << path;
    EXPECT_GE(textBox.top, top) << path;
    EXPECT_LE(textBox.bottom, top + h / 4) << path;

    // The bars of the narrower screen stay black.
    if (top > 0) {
        // Passing top as the height limits the scan to the rows above the canvas. The mask drops
        // alpha, which is set even in black pixels.
        const Box barBox = boxOf(pixels, screen.width, top, [](uint32_t p) { return (p & 0xFFFFFF) != 0; });
        EXPECT_EQ(barBox.right, -1) << "the top bar: " << path;
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, LayoutFrame,
                         ::testing::Values(ScreenCase{"1280x720", 1280, 720, 0, 720},
                                           ScreenCase{"1024x768", 1024, 768, 96, 576}),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) {
                             // GoogleTest allows only letters, digits and underscores here;
                             // "1280x720" becomes "Screen1280_720".
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), 'x', '_');
                             return "Screen" + name;
                         });

}  // namespace
}  // namespace Tolm_render::Test
