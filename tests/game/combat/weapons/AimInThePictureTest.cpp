// The players' aim in a live level on real input (the mouse through SDL's events, player 1's
// stick and trigger on one of SDL's virtual pads), on screens of several shapes: pushed as far
// as they go, the pointers stop at the edges of the world the players see, or at the weapon's
// own bounds, which mark the same part of that world on every screen, and the rounds fired
// there are aimed there, never into the letterbox bands of a screen narrower than 16:9.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "WeaponFixture.h"
#include "engine/math/Screen.h"
#include "game/level/Level.h"
#include "game/shell/Fonts.h"
#include "game/shell/ScreenResults.h"

namespace WeaponTest {
namespace {

void expectAt(const Tolm::Vec2& actual, const Tolm::Vec2& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
}

class AimInThePicture : public WeaponFixture {
protected:
    void TearDown() override {
        Tolm::screenAspect = 16.0f / 9.0f;
        WeaponFixture::TearDown();
    }
    // The last shot of the player since index `from`; null without one.
    const RecordingHost::Shot* lastShotOf(int player, size_t from) const {
        const RecordingHost::Shot* found = nullptr;
        for (size_t i = from; i < host.shots.size(); ++i)
            if (host.shots[i].player == player) found = &host.shots[i];
        return found;
    }
};

// Each row's screen: the world fills its width, and its height down to the 16:9 picture's on a
// narrower screen (at 1024 x 768 the bands above and below are 96 pixels, at 800 x 800 175).
// A rifle's bounds are the picture's edges. The tank's, top 0.8 and bottom -0.6 as its file
// gives them (y grows downward), are measured on the 16:9 picture: the rail camera keeps its
// width of view, so on a 4:3 screen they lie at 0.75 of that, at 1:1 at 0.5625, and on a
// 32:9 screen, which shows the middle half of the 16:9 view's height, beyond the picture.
// The mouse and the stick push to the top-left corner and fire, then to the bottom-right.
TEST_F(AimInThePicture, PointersAndShotsStayOnTheWorldTheScreenShowsAndInTheWeaponsBounds) {
    const struct {
        bool tank;
        int width, height;
        float right, top, bottom;  // where the pointers stop, in screen space
    } rows[] = {
        {false, 1280, 720, 16.0f / 9.0f, -1.0f, 1.0f},
        {false, 1024, 768, 4.0f / 3.0f, -0.75f, 0.75f},
        {false, 800, 800, 1.0f, -0.5625f, 0.5625f},
        {false, 2560, 720, 32.0f / 9.0f, -1.0f, 1.0f},
        {true, 1280, 720, 16.0f / 9.0f, -0.6f, 0.8f},
        {true, 1024, 768, 4.0f / 3.0f, -0.45f, 0.6f},
        {true, 800, 800, 1.0f, -0.3375f, 0.45f},
        {true, 2560, 720, 32.0f / 9.0f, -1.0f, 1.0f},
    };
    ASSERT_NO_FATAL_FAILURE(armMouseAndPadPlayers());
    WeaponDef& tank = define("tank", "Cursor Boundary Top: 0.8\nCursor Boundary Bottom: -0.6\n");
    const ControlsTest::VirtualPad& pad = pads_.at(0);
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.tank ? "tank " : "rifle ") + std::to_string(row.width) + " x " +
                     std::to_string(row.height));
        if (row.tank && weapons.front()->def != &tank) {
            weapons.clear();
            arm(tank, 0);
            arm(tank, 1);
        }
        Tolm::screenAspect = static_cast<float>(row.width) / static_cast<float>(row.height);
        PlayerControls& controls = *PlayerControls::instance();
        // A fast pad: the stick crosses the screen in a few dozen ticks.
        controls.padSpeedX[1] = controls.padSpeedY[1] = 0.2f;
        struct Corner {
            int mouseX, mouseY;
            int16_t stick;
            Tolm::Vec2 expected;
        };
        const Corner corners[] = {
            {100, 100, -32768, {-row.right, row.top}},
            {30000, 30000, 32767, {row.right, row.bottom}},
        };
        for (const Corner& corner : corners) {
            SCOPED_TRACE(corner.stick < 0 ? "top left" : "bottom right");
            const size_t before = host.shots.size();
            Tolm::Vec2 mouseBeforeFire, padBeforeFire;
            int ticks = 0;
            level_->onUpdate = [&] {
                ++ticks;
                if (ticks == 1) mouseMove(corner.stick < 0 ? 20000 : 100, corner.stick < 0 ? 20000 : 100);
                if (ticks == 2) {
                    mouseMove(corner.mouseX, corner.mouseY);
                    padAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, corner.stick);
                    padAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, corner.stick);
                }
                if (ticks == 80) {
                    mouseBeforeFire = controls.pointerPosition(0);
                    padBeforeFire = controls.pointerPosition(1);
                    // The click where the mouse stands: a button's event moves the mouse too.
                    mouseButton(SDL_BUTTON_LEFT, true, corner.mouseX, corner.mouseY);
                    press(Press::PadTrigger);
                }
                tick();
                if (ticks == 90) {
                    mouseButton(SDL_BUTTON_LEFT, false, corner.mouseX, corner.mouseY);
                    release(Press::PadTrigger);
                    padAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
                    padAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, 0);
                    level_->finish(kResultEnd);
                }
            };
            EXPECT_EQ(level_->play(false, nullptr), kResultEnd);
            expectAt(mouseBeforeFire, corner.expected, "the mouse's pointer");
            expectAt(padBeforeFire, corner.expected, "the stick's pointer");
            for (int player : {0, 1}) {
                const RecordingHost::Shot* shot = lastShotOf(player, before);
                ASSERT_NE(shot, nullptr) << "player " << player << " fired";
                expectAt(shot->aim, corner.expected, "player " + std::to_string(player) + "'s round");
            }
            tick(5);
        }
    }
}


// The stick turns the aim over the world at one pace on every screen shape: the rail camera
// keeps its width of view, so a screen unit spans 16:9 / aspect of a 16:9 screen's, narrower
// or wider. From the top-left corner the stick is pushed right and down for 20 ticks at a
// slow speed, well short of the far edges.
TEST_F(AimInThePicture, TheStickTurnsTheAimOverTheWorldAtOnePaceOnEveryShape) {
    ASSERT_NO_FATAL_FAILURE(armMouseAndPadPlayers());
    const ControlsTest::VirtualPad& pad = pads_.at(0);
    PlayerControls& controls = *PlayerControls::instance();
    // How far the stick's pointer went, in the units of a 16:9 screen's view.
    const auto turned = [&](int width, int height) {
        Tolm::screenAspect = static_cast<float>(width) / static_cast<float>(height);
        Tolm::Vec2 start, end;
        int ticks = 0;
        level_->onUpdate = [&] {
            ++ticks;
            if (ticks == 1) {
                controls.padSpeedX[1] = controls.padSpeedY[1] = 0.2f;
                padAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, -32768);
                padAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, -32768);
            }
            if (ticks == 80) {
                padAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
                padAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, 0);
            }
            if (ticks == 81) {
                controls.padSpeedX[1] = controls.padSpeedY[1] = 0.01f;
                start = controls.pointerPosition(1);
                padAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 32767);
                padAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, 32767);
            }
            tick();
            if (ticks == 100) {
                end = controls.pointerPosition(1);
                padAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
                padAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, 0);
                level_->finish(kResultEnd);
            }
        };
        EXPECT_EQ(level_->play(false, nullptr), kResultEnd);
        tick(5);
        const float toView = Tolm::kUiScale / Tolm::screenAspect;
        return Tolm::Vec2{(end.x - start.x) * toView, (end.y - start.y) * toView};
    };
    const Tolm::Vec2 atSixteenNine = turned(1280, 720);
    ASSERT_GT(atSixteenNine.x, 0.05f);
    ASSERT_GT(atSixteenNine.y, 0.05f);
    for (const auto& [width, height] : {std::pair{1024, 768}, {800, 800}, {2560, 720}, {1800, 600}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const Tolm::Vec2 moved = turned(width, height);
        EXPECT_NEAR(moved.x, atSixteenNine.x, 1e-4f) << "across";
        EXPECT_NEAR(moved.y, atSixteenNine.y, 1e-4f) << "down";
    }
}

}  // namespace
}  // namespace WeaponTest
