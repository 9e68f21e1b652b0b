// Canvases and labels fading on the run loop's ticks, and the offset sentinel of every element.
#include <gtest/gtest.h>

#include "GuiFixture.h"
#include "game/gui/guiButton.h"
#include "game/gui/guiCanvas.h"
#include "game/gui/guiLabel.h"

namespace GuiTest {
namespace {

using GuiElements = GuiFixture;

TEST_F(GuiElements, CanvasesAndLabelsFadeInAndOutOnTheTick) {
    struct Case {
        const char* name;
        bool label;
        bool in;
        int ms;
        int lastTickBefore;  // the last tick at which the element is not yet there
    } cases[] = {
        {"canvas in over 250", false, true, 250, 24},
        {"label in over 250", true, true, 250, 24},
        // 80 ms steps by exactly 0.125: the label waits one tick at exactly 1.0.
        {"canvas in over 80", false, true, 80, 7},
        {"label in over 80", true, true, 80, 8},
        {"canvas out over 80", false, false, 80, 7},
        {"label out over 80", true, false, 80, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        guiCanvas canvas("", Tolm::Rect{0.0f, 0.0f, 0.5f, 0.5f});
        guiLabel label(Tolm::Rect{0.0f, 0.0f, 0.5f, 0.5f}, u"WhiteStd");
        // Both elements are built but only the chosen one runs. The casts give the two branches a
        // common type, which the conditional operator needs.
        ElementGUI& e = c.label ? static_cast<ElementGUI&>(label) : static_cast<ElementGUI&>(canvas);
        // The opposite state is set at once first, so the fade covers the full range from 0 to 1
        // or back.
        if (c.in) {
            e.hide(0);
            e.show(c.ms);
        } else {
            e.show(0);
            e.hide(c.ms);
        }
        GuiScreen screen;
        screen.elements = {&e};
        int arrived = -1;
        // Runs two ticks past the expected arrival, so a late element is reported with its real
        // tick; one that never arrives leaves -1.
        runTicks(screen, c.lastTickBefore + 3, [&](int tick) {
            const bool there = c.in ? e.isShown() : e.isHidden();
            if (there && arrived < 0) arrived = tick;
        });
        EXPECT_EQ(arrived, c.lastTickBefore + 1);
        const float alpha = c.label ? label.alpha : canvas.alpha;
        // Compared exactly, although fading continued to be ticked after the arrival: the alpha
        // must stop at the limit and not overshoot.
        EXPECT_EQ(alpha, c.in ? 1.0f : 0.0f);
    }
}

// No ticks run in this test, so show, hide and reset must all take effect within the call itself.
TEST_F(GuiElements, ShowAndHideWithZeroActAtOnceAndResetHides) {
    guiCanvas canvas("", Tolm::Rect{});
    guiLabel label(Tolm::Rect{}, u"WhiteStd");
    for (ElementGUI* e : {static_cast<ElementGUI*>(&canvas), static_cast<ElementGUI*>(&label)}) {
        e->show(0);
        EXPECT_TRUE(e->isShown());
        e->hide(0);
        EXPECT_TRUE(e->isHidden());
    }
    canvas.show(0);
    canvas.reset();
    EXPECT_TRUE(canvas.isHidden());
    EXPECT_EQ(canvas.alpha, 0.0f);
    label.show(0);
    label.setOffset(0.3f, 0.1f);
    label.setColour(1.0f, 0.0f, 0.0f);
    label.reset();
    EXPECT_EQ(label.alpha, 0.0f);
    EXPECT_EQ(label.offsetX(), 0.0f);
    // A reset label has alpha 0 and still answers true here, so isShown alone does not tell that a
    // label can be seen.
    EXPECT_TRUE(label.isShown()) << "a label's reset leaves its fade state";
}

TEST_F(GuiElements, AnXOffsetOfMinus55ChangesOnlyTheAlphaMultiplier) {
    guiCanvas canvas("", Tolm::Rect{0.1f, 0.2f, 0.5f, 0.5f});
    guiLabel label(Tolm::Rect{}, u"WhiteStd");
    Tolm::Rect rects[3];
    guiButton button({}, rects, Tolm::Rect{}, u"");

    canvas.setOffset(0.3f, 0.4f);
    label.setOffset(0.3f, 0.4f);
    button.setOffset(0.3f, 0.4f);
    // The y of 9 must be dropped along with the x of -55, leaving both earlier offsets as they
    // were.
    canvas.setAlphaAndOffset(0.5f, -55.0f, 9.0f);
    label.setAlphaAndOffset(0.5f, -55.0f, 9.0f);
    button.setAlphaAndOffset(0.5f, -55.0f, 9.0f);
    // Base plus offset: 0.1 + 0.3 and 0.2 + 0.4, with the size untouched.
    EXPECT_EQ(canvas.rect(), (Tolm::Rect{0.4f, 0.6f, 0.5f, 0.5f}));
    EXPECT_EQ(label.offsetX(), 0.3f);
    EXPECT_EQ(label.offsetY(), 0.4f);
    EXPECT_EQ(button.offsetX(), 0.3f);
    EXPECT_EQ(button.offsetY(), 0.4f);
    EXPECT_EQ(canvas.alphaMultiplier, 0.5f);
    EXPECT_EQ(label.alphaMultiplier, 0.5f);
    EXPECT_EQ(button.alphaMultiplier, 0.5f);

    // The neighbouring value -54 is an ordinary offset, so the sentinel is -55 itself and not a
    // range of far-off positions.
    canvas.setAlphaAndOffset(1.0f, -54.0f, 0.0f);
    EXPECT_EQ(canvas.rect().x, 0.1f - 54.0f);
    canvas.setBasePosition(0.0f, 0.0f);
    // An offset replaces the previous one instead of adding to it: from a base of 0 the x becomes
    // 0.25, with nothing left of the -54.
    canvas.setOffset(0.25f, 0.5f);
    EXPECT_EQ(canvas.rect(), (Tolm::Rect{0.25f, 0.5f, 0.5f, 0.5f}));
}

}  // namespace
}  // namespace GuiTest
