// The fade's black cover at half its way over a coloured screen, drawn through the frame
// pipeline and read back: every pixel at half the screen's colour.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FrameFixture.h"
#include "draw2d/Image.h"
#include "engine/math/Screen.h"
#include "frame/RenderView.h"
#include "game/menus/Fade.h"
#include "render/DeferredRelease.h"
#include "render/RenderWindow.h"
#include "render/Render_DX9.h"
#include "scene/SceneFrame.h"

namespace Tolm_render::Test {
namespace {

namespace fs = std::filesystem;

fs::path runFolder() {
    const char* bin = std::getenv("TOLM_BIN");
    return bin != nullptr ? fs::path(bin).parent_path() / "run" : fs::path(TOLM_RUN_DIR);
}

int channel(uint32_t p, int shift) { return static_cast<int>(p >> shift & 0xFF); }

class FadeFrame : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        if (HasFatalFailure()) return;
        setRender(&render_);
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldCwd_ = cwd;
        ASSERT_EQ(chdir(runFolder().c_str()), 0) << runFolder();
    }
    void TearDown() override {
        EXPECT_EQ(chdir(oldCwd_.c_str()), 0);
        Tolm::renderViews[0].setWindow(nullptr);
        Tolm::screenAspect = 16.0f / 9.0f;
        setRender(nullptr);
        FrameTest::TearDown();
    }

    Render_DX9 render_;  // not started: the pictures go to the fixture's device context
    RenderWindow window_;
    std::string oldCwd_;
};

TEST_F(FadeFrame, AHalfFadeShowsHalfTheScreensColour) {
    constexpr int kWidth = 320, kHeight = 180;
    deferredRelease(destination_);
    destination_ = dx9Context->createTexture(kTexture2D, 1, kTextureRenderTarget, kWidth, kHeight, "screen");
    ASSERT_NE(destination_, nullptr);
    window_.desc().width = kWidth;
    window_.desc().height = kHeight;
    window_.desc().scale = 1.0f;
    Tolm::renderViews[0].setWindow(&window_);
    Tolm::screenAspect = static_cast<float>(kWidth) / static_cast<float>(kHeight);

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
