// Frames with nothing in 3D: the pipeline clears the back buffer and draws the 2D alone, and
// the picture is the one the whole pipeline draws (an effect in the queue, even one with no
// hooks of its own, keeps the 3D passes on).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FrameFixture.h"
#include "render/DrawStats.h"
#include "render/RenderTexture.h"

namespace Tolm_render::Test {
namespace {

class OverlayOnlyFrameTest : public FrameTest {
protected:
    // A textured blended square, a white one over it and a textured opaque one, as menus draw.
    void queueOverlay() {
        RenderTexture* stripes = texture({0x80FF0000u, 0xFF00FF00u, 0x400000FFu, 0xFFFFFFFFu}, 2, 2);
        RenderTexture* white = texture({0xFFFFFFFFu}, 1, 1);
        const float uv[4][4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0}};
        const float half[4][4] = {{1, 1, 1, 0.5f}, {1, 1, 1, 0.5f}, {1, 1, 1, 0.5f}, {1, 1, 1, 0.5f}};
        const float opaque[4][4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
        const float a[4][2] = {{0.1f, 0.1f}, {0.6f, 0.1f}, {0.6f, 0.7f}, {0.1f, 0.7f}};
        const float b[4][2] = {{0.4f, 0.3f}, {0.9f, 0.3f}, {0.9f, 0.9f}, {0.4f, 0.9f}};
        const float c[4][2] = {{0.7f, 0.05f}, {0.95f, 0.05f}, {0.95f, 0.25f}, {0.7f, 0.25f}};
        queue_->addQuad2DEx(a, 0.5f, uv, half, stripes, nullptr, 1);
        queue_->addQuad2DEx(b, 0.5f, uv, half, white, nullptr, 1);
        queue_->addQuad2DEx(c, 0.5f, uv, opaque, stripes, nullptr, 0);
    }
    // A frame with a lit cube and 2D over it, leaving the targets and states a 3D frame leaves.
    void frameWith3D() {
        queue_->reset();
        queue_->lockBuffers();
        perspectiveCamera();
        addCube(0, 0, -5, makeMaterial(solidTexture(0xFF8040C0u)));
        queueOverlay();
        (void)drawFrame();
    }
};

TEST_F(OverlayOnlyFrameTest, TheOverlayAloneGivesTheWholePipelinesPicture) {
    HookEffect idle;  // no hooks: it only keeps the 3D passes on
    struct Case {
        const char* name;
        float clear[3];
        bool shortcut;  // black passes the HDR curve unchanged; another colour does not
    };
    for (const Case& c : {Case{"black", {0, 0, 0}, true}, Case{"blue", {0.1f, 0.2f, 0.4f}, false}}) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> pictures[2];
        uint32_t draws[2] = {};
        for (int whole = 0; whole < 2; ++whole) {
            frameWith3D();
            queue_->reset();
            queue_->lockBuffers();
            identityCamera();
            queue_->setClearColor(c.clear[0], c.clear[1], c.clear[2], 1.0f);
            queueOverlay();
            if (whole == 1) queue_->addEffect(&idle);
            resetDrawStats();
            pictures[whole] = drawFrame();
            draws[whole] = drawStats.drawCalls;
            savePicture(std::string("OverlayOnly_") + c.name + (whole == 1 ? "_whole" : "_alone"), pictures[whole],
                        kWidth, kHeight);
        }
        ASSERT_EQ(pictures[0].size(), pictures[1].size());
        int differing = 0;
        for (size_t i = 0; i < pictures[0].size(); ++i) differing += pictures[0][i] != pictures[1][i] ? 1 : 0;
        EXPECT_EQ(differing, 0);
        if (c.shortcut)
            EXPECT_LT(draws[0], draws[1]) << "the 3D passes were skipped";
        else
            EXPECT_EQ(draws[0], draws[1]);
    }
}

}  // namespace
}  // namespace Tolm_render::Test
