// The ease curve against a float32 emulation, the three animator registries and the shared
// frame of the menu screens.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PythonScript.h"
#include "game/gui/LayoutGUI.h"
#include "game/gui/guiButton.h"
#include "game/gui/guiCanvas.h"
#include "game/menus/MenuAnimators.h"
#include "game/menus/MenuManager.h"
#include "game/menus/MenuScreens.h"
#include "game/shell/IdleScreen.h"

namespace {

// The script prints rows of power, t and the expected result, and each is compared with exact
// equality, not a tolerance. A change to easeInOut that only alters the order of its float
// operations can therefore fail here.
TEST(EaseInOut, EqualsAFloat32EmulationForBothPowers) {
    if (!havePython()) GTEST_SKIP() << "python3 is not available";
    std::ifstream file(TOLM_MENUS_TEST_DIR "/ease_in_out.py");
    std::stringstream script;
    script << file.rdbuf();
    int status = -1;
    // Ten values of t go in, and the table should hold each of them once per power.
    const std::string table = runPython(script.str(), "0 0.25 0.5 0.75 1 0.1 0.4 0.6 0.9 0.999", &status);
    ASSERT_EQ(status, 0);
    std::istringstream lines(table);
    float p = 0.0f, t = 0.0f, expected = 0.0f;
    int rows = 0;
    // Extraction stops at the first text that is not a number, so a broken table ends the loop
    // without an error.
    while (lines >> p >> t >> expected) {
        EXPECT_EQ(easeInOut(t, p), expected) << "p " << p << " t " << t;
        ++rows;
    }
    // Ten values times two powers. Without this count an empty or cut-off table would pass,
    // because the loop would simply compare fewer rows.
    EXPECT_EQ(rows, 20);
}

TEST(EaseInOut, IsClampedOutsideZeroToOne) {
    EXPECT_EQ(easeInOut(-0.5f, 3.0f), 0.0f);
    EXPECT_EQ(easeInOut(1.5f, 4.0f), 1.0f);
    EXPECT_EQ(easeInOut(0.5f, 4.0f), 0.5f);
}

// Buttons and canvases that count their own updates and draws.
class CountingButton : public guiButton {
public:
    CountingButton() : guiButton({}, kNoRects, Tolm::Rect{}, u"") {}
    // The base update is not called, so a count rises only when an animator passes the update on,
    // whatever the mouse does.
    void update() override { ++updates; }
    void draw() override {
        ++draws;
        // Alpha and offset are captured during the draw because the animators set the button's
        // alpha back to 0 afterwards; reading alphaMultiplier after the call would miss the drawn
        // value.
        lastAlpha = alphaMultiplier;
        lastOffset = offsetX();
    }
    int updates = 0;
    int draws = 0;
    float lastAlpha = -1.0f;
    float lastOffset = 0.0f;

private:
    // Static because the base constructor receives it before any ordinary member of this class
    // exists.
    static inline const Tolm::Rect kNoRects[kStates] = {};
};

using Screen = IdleScreen;

// The registries belong to a singleton and are keyed by screen address, with records that point at
// buttons local to each test. The instance is reset after every test so that no record outlives
// its button into the next one, and each new fixture fetches the instance again.
class Registries : public ::testing::Test {
protected:
    void TearDown() override { menuManagerModul::instance(true); }
    menuManagerModul& menus = *menuManagerModul::instance();
    Screen a, b;
};

// A record running at -1 ignores a request for 1, while -1 and 0 are taken at once. The way back
// to 1 leads through 0, which is why the second half sets 0 first.
TEST_F(Registries, DirectionOneGoesOnlyToIdleRecords) {
    CountingButton button;
    menus.setStaggerAnimators(&a, {StaggerAnimator{0, 0.0f, &button, 0}});
    menus.setSlideAnimators(&a, {SlideAnimator{0, 0.0f, &button, true}});
    menus.setStaggerDirection(&a, -1);
    menus.setSlideDirection(&a, -1);
    menus.setStaggerDirection(&a, 1);
    menus.setSlideDirection(&a, 1);
    EXPECT_EQ(menus.staggerAnimators[&a][0].direction, -1);
    EXPECT_EQ(menus.slideAnimators[&a][0].direction, -1);
    menus.setStaggerDirection(&a, 0);
    menus.setSlideDirection(&a, 0);
    menus.setStaggerDirection(&a, 1);
    menus.setSlideDirection(&a, 1);
    EXPECT_EQ(menus.staggerAnimators[&a][0].direction, 1);
    EXPECT_EQ(menus.slideAnimators[&a][0].direction, 1);
}

TEST_F(Registries, ADisabledSlideRecordStepsUnseen) {
    CountingButton button;
    SlideAnimator record{1, 0.0f, &button, false};
    menus.setSlideAnimators(&a, {record});
    // With the frame arrived, input would reach an enabled button, so the zero update count below
    // can only come from the record's disabled flag.
    menus.frameTargets[0].progress = 1.0f;
    for (int tick = 0; tick < 30; ++tick) {
        menus.updateSlideAnimators(&a);
        menus.drawSlideAnimators();
    }
    // Thirty ticks of 1/60 each make 0.5: the record keeps time although its button is neither
    // updated nor drawn.
    EXPECT_FLOAT_EQ(menus.slideAnimators[&a][0].progress, 0.5f);
    EXPECT_EQ(button.updates, 0);
    EXPECT_EQ(button.draws, 0);
    EXPECT_EQ(button.alphaMultiplier, 1.0f) << "never touched";
}

// The limit is strict: a frame progress of 0.99 still blocks input and 0.9901 lets it through. The
// screen passed to the update counts as the current one, so the button registered for the other
// screen gets no input in any row.
TEST_F(Registries, SlideInputOnlyForTheCurrentScreenOnceTheFrameHasArrived) {
    CountingButton onA, onB;
    menus.setSlideAnimators(&a, {SlideAnimator{1, 0.0f, &onA, true}});
    menus.setSlideAnimators(&b, {SlideAnimator{1, 0.0f, &onB, true}});
    const struct {
        float frameProgress;
        int updatesA;
    } rows[] = {{0.5f, 0}, {0.99f, 0}, {0.9901f, 1}, {1.0f, 1}};
    for (const auto& row : rows) {
        // Cleared per row, so that each expectation counts a single update call.
        onA.updates = onB.updates = 0;
        menus.frameTargets[0].progress = row.frameProgress;
        menus.updateSlideAnimators(&a);
        EXPECT_EQ(onA.updates, row.updatesA) << row.frameProgress;
        EXPECT_EQ(onB.updates, 0) << "not the current screen";
        EXPECT_EQ(onA.alphaMultiplier, 0.0f) << "alpha 0 outside the animator";
    }
    // Drawing takes no screen argument and covers the lists of both screens, which lets a screen
    // that is being left finish its slide.
    menus.drawSlideAnimators();
    EXPECT_EQ(onB.draws, 1) << "drawn all the same";
}

TEST_F(Registries, ReRegistrationKeepsDirectionAndProgressAndTakesTheNewElements) {
    CountingButton first, second;
    guiCanvas firstCanvas("", {}), secondCanvas("", {});
    menus.setStaggerAnimators(&a, {StaggerAnimator{0, 0.0f, &first, 0}});
    menus.setFadeAnimators(&a, {FadeAnimator(&firstCanvas)});
    menus.setSlideAnimators(&a, {SlideAnimator{0, 0.0f, &first, true}});
    menus.setStaggerDirection(&a, 1);
    menus.setSlideDirection(&a, 1);
    // Index -1 picks no single record, yet the fade advances with the others below.
    menus.setFadeDirection(&a, 1, -1);
    for (int tick = 0; tick < 12; ++tick) {
        menus.updateStaggerAnimators();
        menus.updateSlideAnimators(&a);
        menus.updateFadeAnimators();
    }
    // The new lists have the same length as the old ones, so their 0 direction and 0 progress are
    // ignored in favour of the running values: 12 ticks of 1/60 give the 0.2 expected below.
    menus.setStaggerAnimators(&a, {StaggerAnimator{0, 0.0f, &second, 0}});
    menus.setFadeAnimators(&a, {FadeAnimator(&secondCanvas)});
    menus.setSlideAnimators(&a, {SlideAnimator{0, 0.0f, &second, true}});
    EXPECT_EQ(menus.staggerAnimators[&a][0].button, &second);
    EXPECT_EQ(menus.staggerAnimators[&a][0].direction, 1);
    EXPECT_FLOAT_EQ(menus.staggerAnimators[&a][0].progress, 0.2f);
    EXPECT_EQ(menus.fadeAnimators[&a][0].canvas, &secondCanvas);
    EXPECT_FLOAT_EQ(menus.fadeAnimators[&a][0].progress, 0.2f);
    EXPECT_EQ(menus.slideAnimators[&a][0].button, &second);
    EXPECT_FLOAT_EQ(menus.slideAnimators[&a][0].progress, 0.2f);

    // A slide list of another length replaces the old one.
    menus.setSlideAnimators(&a, {SlideAnimator{0, 0.0f, &first, true}, SlideAnimator{0, 0.0f, &second, true}});
    EXPECT_EQ(menus.slideAnimators[&a].size(), 2u);
    EXPECT_EQ(menus.slideAnimators[&a][0].progress, 0.0f);
}

TEST_F(Registries, FadeDirectionByIndexAndStaggerDone) {
    guiCanvas one("", {}), two("", {});
    menus.setFadeAnimators(&a, {FadeAnimator(&one), FadeAnimator(&two)});
    menus.setFadeDirection(&a, 1, 1);
    // Index 2 lies past the end of the two-record list and must change nothing.
    menus.setFadeDirection(&a, -1, 2);
    EXPECT_EQ(menus.fadeAnimators[&a][0].direction, 0);
    EXPECT_EQ(menus.fadeAnimators[&a][1].direction, 1);
    EXPECT_TRUE(menus.staggerAnimationDone(&b)) << "no records";
    CountingButton button;
    menus.setStaggerAnimators(&b, {StaggerAnimator{1, 0.0f, &button, 3}});
    int ticks = 0;
    // The cap of 100 keeps an animator that never finishes from hanging the test.
    while (!menus.staggerAnimationDone(&b) && ticks < 100) {
        menus.updateStaggerAnimators();
        ++ticks;
    }
    // Sixty steps of 1/60 should reach 1, but the rounded float sum may fall just short and need
    // one more tick.
    EXPECT_TRUE(ticks == 60 || ticks == 61) << ticks;
    menus.removeFadeAnimators(&a);
    // Uses count because operator[] would insert an empty entry and hide whether the key was
    // removed.
    EXPECT_EQ(menus.fadeAnimators.count(&a), 0u);
}

TEST_F(Registries, StaggerAndSlideDrawOffsets) {
    CountingButton stagger, slideIn, slideOut;
    menus.setStaggerAnimators(&a, {StaggerAnimator{1, 0.7f, &stagger, 3}});
    menus.setSlideAnimators(&a, {SlideAnimator{1, 1.0f, &slideIn, true}, SlideAnimator{-1, 0.5f, &slideOut, true}});
    menus.drawStaggerAnimators();
    menus.drawSlideAnimators();
    EXPECT_NEAR(stagger.lastOffset, 0.0f, 1e-5f) << "index 3 arrives at progress 0.7";
    EXPECT_EQ(stagger.lastAlpha, 1.0f);
    EXPECT_EQ(slideIn.lastOffset, 0.0f);
    EXPECT_EQ(slideIn.lastAlpha, 1.0f);
    // Progress 0.5 reads the curve at 0.5 + 0.5 / 2 = 0.75. At the curve's end the same formula
    // gives (1 - 0.5) * 4 - 2 = 0, the resting offset that slideIn shows.
    EXPECT_FLOAT_EQ(slideOut.lastOffset, (easeInOut(0.75f, 4.0f) - 0.5f) * 4.0f - 2.0f);
    EXPECT_EQ(slideOut.lastAlpha, 0.5f);
    EXPECT_EQ(stagger.alphaMultiplier, 0.0f);
}

// The main menu's frame canvases and a screen's helper rectangles, from layout lines.
class SharedFrame : public ::testing::Test {
protected:
    void SetUp() override {
        registerStandardRecognizers();
        std::vector<std::string> frame = {"1920, 1080, 0"}, screen = {"1920, 1080, 0"};
        int i = 0;
        for (const char16_t* canvasName : menuManagerModul::kFrameCanvasNames) {
            const std::string name(canvasName, canvasName + std::char_traits<char16_t>::length(canvasName));
            frame.push_back("layer frame.png " + name + " " + std::to_string(100 * i) + " " + std::to_string(50 * i) +
                            " 200 100");
            // Only the first kFrameTargets canvases get a helper rectangle. Positions differ for
            // each index, so a canvas sent to another one's helper would be noticed.
            if (i < menuManagerModul::kFrameTargets)
                screen.push_back("layer frame.png HELPER_" + name.substr(7) + " " + std::to_string(1700 - 90 * i) +
                                 " " + std::to_string(900 - 40 * i) + " 200 100");
            ++i;
        }
        frameLayout.loadLines("frame/", frame);
        screenLayout.loadLines("screen/", screen);
        saved = menuScreens();
        // The lambda captures this fixture, so TearDown has to put the saved screens back before
        // the fixture is destroyed.
        menuScreens().frameLayout = [this] { return &frameLayout; };
    }
    void TearDown() override {
        menuScreens() = saved;
        menuManagerModul::instance(true);
        clearRecognizersForTests();
    }
    guiCanvas* canvas(int i) {
        return dynamic_cast<guiCanvas*>(frameLayout.element(menuManagerModul::kFrameCanvasNames[i]));
    }

    LayoutGUI frameLayout, screenLayout;
    MenuScreens saved;
    menuManagerModul& menus = *menuManagerModul::instance();
};

TEST_F(SharedFrame, ZeroOffsetsEndEveryCanvasOnItsHelperAfterEightyTicks) {
    // Copied before the transition starts, since the canvases' own rectangles change as they move.
    const Tolm::Rect motion3 = canvas(9)->rect(), motion3b = canvas(10)->rect();
    // An offset of zero means that the canvas travels to its helper in the screen's layout.
    menus.beginFrameTransition(screenLayout, {});
    int movingTicks = 0;
    for (int tick = 0; tick < 80; ++tick) {
        menus.updateFrame();
        menus.drawFrame(false, 1.0f);
        movingTicks += frameMoving;
    }
    // One tick less than 80 is accepted, as the flag may already drop on the last one.
    EXPECT_GE(movingTicks, 79);
    for (int i = 0; i < menuManagerModul::kFrameTargets; ++i) {
        const Tolm::Rect target =
            screenLayout.helperRect(u"HELPER_" + Tolm::WString(menuManagerModul::kFrameCanvasNames[i]).substr(7));
        EXPECT_FLOAT_EQ(canvas(i)->rect().x, target.x) << i;
        EXPECT_FLOAT_EQ(canvas(i)->rect().y, target.y) << i;
    }
    // The eleventh canvas moves with the ninth record.
    EXPECT_FLOAT_EQ(canvas(10)->rect().x - motion3b.x, canvas(9)->rect().x - motion3.x);
    EXPECT_FLOAT_EQ(canvas(10)->rect().y - motion3b.y, canvas(9)->rect().y - motion3.y);
    // The next ticks settle the canvases there for good.
    for (int tick = 0; tick < 3; ++tick) {
        menus.updateFrame();
        menus.drawFrame(true, 1.0f);
    }
    EXPECT_EQ(frameMoving, 0);
    EXPECT_FLOAT_EQ(canvas(0)->rect().x, screenLayout.helperRect(u"HELPER_FrameTable").x);
    EXPECT_EQ(menus.frameTargets[0].dx, 0.0f);
}

// A non-zero offset replaces the helper as the goal: canvas 1 ends 3 to the right of its start,
// although the layout lines give it a helper at 1610 900-40, far from its own 100 50.
TEST_F(SharedFrame, ANonZeroOffsetSlidesThatCanvasSideways) {
    const Tolm::Rect before = canvas(1)->rect();
    std::array<float, menuManagerModul::kFrameTargets> offsets{};
    offsets[1] = 3.0f;
    menus.beginFrameTransition(screenLayout, offsets);
    // A few ticks more than the 80 a transition takes, so the settled position is checked.
    for (int tick = 0; tick < 85; ++tick) {
        menus.updateFrame();
        menus.drawFrame(false, 1.0f);
    }
    EXPECT_FLOAT_EQ(canvas(1)->rect().x, before.x + 3.0f);
    EXPECT_EQ(canvas(1)->rect().y, before.y);
}

}  // namespace
