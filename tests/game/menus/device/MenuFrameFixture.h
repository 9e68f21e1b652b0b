#pragma once
// Menu pictures drawn through the frame pipeline into a screen-sized target and read back,
// with the run folder's sample data as the working directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "FrameFixture.h"
#include "engine/math/Screen.h"
#include "render/RenderView.h"
#include "render/DeferredRelease.h"
#include "render/RenderWindow.h"
#include "render/Render_DX9.h"

namespace Tolm_render::Test {

inline int channel(uint32_t pixel, int shift) { return static_cast<int>(pixel >> shift & 0xFF); }

class MenuFrameTest : public FrameTest {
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
    // Draws into a target of the size, which the first render view and the screen take on.
    void useScreen(int width, int height) {
        deferredRelease(destination_);
        destination_ = dx9Context->createTexture(kTexture2D, 1, kTextureRenderTarget, width, height, "screen");
        ASSERT_NE(destination_, nullptr);
        window_.desc().width = width;
        window_.desc().height = height;
        window_.desc().scale = 1.0f;
        Tolm::renderViews[0].setWindow(&window_);
        Tolm::screenAspect = static_cast<float>(width) / static_cast<float>(height);
    }

private:
    static std::filesystem::path runFolder() {
        const char* bin = std::getenv("TOLM_BIN");
        return bin != nullptr ? std::filesystem::path(bin).parent_path() / "run" : std::filesystem::path(TOLM_RUN_DIR);
    }

    Render_DX9 render_;  // not started: the pictures go to the fixture's device context
    RenderWindow window_;
    std::string oldCwd_;
};

}  // namespace Tolm_render::Test
