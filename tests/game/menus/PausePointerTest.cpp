// The mouse's pointer in the level and in its pause menu on real input (SDL's events), on
// screens of several shapes: pushed as far as it goes, it stops at the edges of what each
// shows. The level's world fills a wider screen's width, and the 16:9 picture's height on a
// narrower one; the menu's picture is the 16:9 layout alone, with bands beside it on a wider
// screen and above and below it on a narrower one.
#include <string>

#include "PauseOnRealInputFixture.h"
#include "engine/math/Screen.h"

namespace {

using namespace OptionsTest;

class PausePointer : public PauseOnRealInputFixture {
protected:
    void TearDown() override {
        Tolm::screenAspect = 16.0f / 9.0f;
        PauseOnRealInputFixture::TearDown();
    }
};

void expectAt(const Tolm::Vec2& actual, float x, float y, const char* where) {
    EXPECT_NEAR(actual.x, x, 1e-5f) << where;
    EXPECT_NEAR(actual.y, y, 1e-5f) << where;
}

// In the level the mouse pushes to the top-left corner; the pause menu opens, and there it
// pushes to the bottom-right one; Escape closes it, and the level ends.
TEST_F(PausePointer, TheMouseStopsAtTheEdgesOfTheLevelsWorldAndOfItsPauseMenu) {
    const struct {
        int width, height;
        float levelLeft, levelTop;    // the world's top-left corner in screen space
        float menuRight, menuBottom;  // the menu picture's bottom-right corner
    } rows[] = {
        {1280, 720, -16.0f / 9.0f, -1.0f, 16.0f / 9.0f, 1.0f},
        {1024, 768, -4.0f / 3.0f, -0.75f, 4.0f / 3.0f, 0.75f},
        {800, 800, -1.0f, -0.5625f, 1.0f, 0.5625f},
        {2560, 720, -32.0f / 9.0f, -1.0f, 16.0f / 9.0f, 1.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + " x " + std::to_string(row.height));
        Tolm::screenAspect = static_cast<float>(row.width) / static_cast<float>(row.height);
        PlayerControls& controls = *PlayerControls::instance();
        controls.resetCursorBounds();  // the defaults of the row's screen
        // A mouse set fast, and the input window's breadth takes the pointer across the screen:
        // an uncaptured mouse stops at the window's edges.
        controls.mouseSpeed[0] = 20.0f;
        const int pushAt = level->ticks + 20;
        int firstPass = -1, endAt = -1, pauseLetGoAt = -1;
        bool shown = false;
        Tolm::Vec2 inLevel{99.0f, 99.0f}, menuTopLeft{99.0f, 99.0f}, inMenu{99.0f, 99.0f};
        std::function<void(int)> onOptions = wrap([&](int t) {
            // One move at a time, each across the picture. The menu's update pumps on every tick
            // and the controls are polled on every other pass: of the two moves checked, on passes
            // of either parity, one is taken by the update's pump, not by the poll's.
            if (t == 10) mouseMove(190, 95);
            if (t == 21) mouseMove(10, 10);
            if (t == 31) menuTopLeft = controls.pointerPosition(0);
            if (t == 32) mouseMove(190, 95);
            if (t == 42) {
                inMenu = controls.pointerPosition(0);
                key(SDL_SCANCODE_ESCAPE, true);
            }
            if (t == 46) key(SDL_SCANCODE_ESCAPE, false);
        });
        const int startPass = MenusTest::passes;
        MenusTest::onPass = [&](int pass) {
            if (overran(startPass, pass)) return;
            Modul* const now = Modul::current();
            // The pause key goes up whichever screen has come up meanwhile.
            if (pass == pauseLetGoAt) key(SDL_SCANCODE_ESCAPE, false);
            if (now == options) {
                shown = true;
                onOptions(pass);
                return;
            }
            if (now != level.get()) return;
            if (shown) {
                if (endAt < 0) endAt = pass + 20;
                if (pass == endAt) level->finish(u"LEVEL GOES ON");
                return;
            }
            if (firstPass < 0) {
                if (level->ticks < pushAt) return;
                firstPass = pass;
            }
            const int k = pass - firstPass;
            if (k == 0) mouseMove(190, 95);
            if (k == 10) mouseMove(10, 10);
            if (k == 30) {
                inLevel = controls.pointerPosition(0);
                key(SDL_SCANCODE_ESCAPE, true);
                pauseLetGoAt = pass + 4;
            }
        };
        EXPECT_EQ(level->play(false, nullptr), u"LEVEL GOES ON");
        MenusTest::onPass = nullptr;
        ASSERT_TRUE(shown) << "the pause opened the menu";
        expectAt(inLevel, row.levelLeft, row.levelTop, "in the level");
        expectAt(menuTopLeft, -row.menuRight, -row.menuBottom, "in the pause menu, pushed up and left");
        expectAt(inMenu, row.menuRight, row.menuBottom, "in the pause menu, pushed down and right");
    }
}

}  // namespace
