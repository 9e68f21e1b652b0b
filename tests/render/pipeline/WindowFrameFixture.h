#pragma once
// A frame test whose 2D draws go through a renderer that is never started (its texture loads go
// to the fixture's device context), into render view 0 with a window of the given size; with a
// target name, the frame's destination is a render-target texture of that size too.
#include "FrameFixture.h"
#include "render/DeferredRelease.h"
#include "render/RenderView.h"
#include "render/RenderWindow.h"
#include "render/Render_DX9.h"

namespace Tolm_render::Test {

class WindowFrameTest : public FrameTest {
protected:
    WindowFrameTest(int32_t width, int32_t height, const char* targetName = nullptr)
        : windowWidth_(width), windowHeight_(height), targetName_(targetName) {}

    void SetUp() override {
        FrameTest::SetUp();
        if (HasFatalFailure()) return;
        setRender(&render_);
        if (targetName_ != nullptr) {
            deferredRelease(destination_);
            destination_ = dx9Context->createTexture(kTexture2D, 1, kTextureRenderTarget, windowWidth_,
                                                     windowHeight_, targetName_);
            ASSERT_NE(destination_, nullptr);
        }
        window_.desc().width = windowWidth_;
        window_.desc().height = windowHeight_;
        Tolm::renderViews[0].setWindow(&window_);
    }
    void TearDown() override {
        Tolm::renderViews[0].setWindow(nullptr);
        setRender(nullptr);
        FrameTest::TearDown();
    }

    Render_DX9 render_;
    RenderWindow window_;

private:
    int32_t windowWidth_;
    int32_t windowHeight_;
    const char* targetName_;
};

}  // namespace Tolm_render::Test
