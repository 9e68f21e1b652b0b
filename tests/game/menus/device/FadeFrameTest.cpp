// The fade's black cover at half its way over a coloured screen, drawn through the frame
// pipeline and read back: every pixel at half the screen's colour.
#include <gtest/gtest.h>

#include <vector>

#include "MenuFrameFixture.h"
#include "draw2d/Image.h"
#include "game/menus/Fade.h"
#include "scene/SceneFrame.h"

namespace Tolm_render::Test {
namespace {

using FadeFrame = MenuFrameTest;

TEST_F(FadeFrame, AHalfFadeShowsHalfTheScreensColour) {
    constexpr int kWidth = 320, kHeight = 180;
    useScreen(kWidth, kHeight);

    Tolm::Image black;
    ASSERT_TRUE(black.load("data/black.png", 8));
    Fade fade;
    fade.blackImage = &black;
    fade.alpha = 0.5f;

    const auto frameAt = [&](float alpha, const char* name) {
        fade.alpha = alpha;
        queue_->reset();
        queue_->setClearColor(0.8f, 0.6f, 0.4f, 1.0f);
        Tolm::beginSceneFrame(nullptr, queue_);
        fade.render();
        Tolm::endSceneFrame();
        const std::vector<uint32_t> pixels = drawFrame(kWidth, kHeight);
        savePicture(name, pixels, kWidth, kHeight);
        return pixels;
    };
    const std::vector<uint32_t> screen = frameAt(0.0f, "FadeNone");
    const std::vector<uint32_t> half = frameAt(0.5f, "HalfFade");
    const std::vector<uint32_t> full = frameAt(1.0f, "FadeFull");
    for (size_t i = 0; i < half.size(); i += 97)
        for (int shift : {16, 8, 0}) {
            EXPECT_NEAR(channel(half[i], shift), channel(screen[i], shift) / 2.0, 2.0) << i << " " << shift;
            EXPECT_EQ(channel(full[i], shift), 0);
        }
}

}  // namespace
}  // namespace Tolm_render::Test
