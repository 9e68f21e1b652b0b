// The particle viewer's frame drawn by the frame pipeline and read back: after some steps the
// additive blob of its emitter lies where the scene camera sees the emitter node.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "FrameFixture.h"
#include "ViewerFolder.h"
#include "render/RenderView.h"
#include "game/particles/ParticleImageSink.h"
#include "game/particles/viewer/ParticleViewer.h"
#include "input/Input.h"
#include "render/RenderWindow.h"
#include "render/Render_DX9.h"
#include "scene/SceneFrame.h"

namespace Tolm_render::Test {
namespace {

class ParticleViewerFrameTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        if (HasFatalFailure()) return;
        setRender(&render_);
        // The engine's camera takes its aspect from render view 0.
        window_.desc().width = kWidth;
        window_.desc().height = kHeight;
        Tolm::renderViews[0].setSize(kWidth, kHeight);
        Tolm::renderViews[0].setWindow(&window_);
    }
    void TearDown() override {
        Tolm::renderViews[0].setWindow(nullptr);
        setRender(nullptr);
        FrameTest::TearDown();
    }

    Render_DX9 render_;  // not started: the viewer's textures go to the fixture's device context
    RenderWindow window_;
};

TEST_F(ParticleViewerFrameTest, TheBlobShowsWhereTheSceneCameraSeesTheEmitter) {
    // The fixture runs in the run folder, where the device finds its shader database; the
    // viewer's run folder gets the same, and the label font of the sample data.
    const std::filesystem::path sample = std::filesystem::current_path();
    ViewerTest::ViewerFolder run;
    std::filesystem::create_symlink(sample / "shaders.cache", "shaders.cache");
    for (const char* file : {"font.png", "font.data"})
        std::filesystem::create_symlink(sample / "data/particleEditorData" / file, std::string("data/particleEditorData/") + file);
    ParticleViewer viewer("data", "editor/");
    ASSERT_TRUE(viewer.start(0));
    // I, pressed once, turns to the scene camera; then a quarter of a second runs.
    ViewerTest::queueKey('I', true);
    viewer.fixedStep();
    ViewerTest::queueKey('I', false);
    for (int i = 0; i < 25; ++i) viewer.fixedStep();
    ASSERT_EQ(viewer.cameraMode(), ParticleViewer::kScene);
    ASSERT_GT(viewer.manager().particleCount(), 0);

    ParticleImageSink sink;
    Tolm::beginSceneFrame(nullptr, queue_);
    viewer.drawScene(sink);
    Tolm::endSceneFrame();
    queue_->setClearColor(0, 0, 0, 1);
    const std::vector<uint32_t> pixels = drawFrame();
    const std::string path = savePicture("ParticleViewer_blob", pixels, kWidth, kHeight);

    // The camera node stands at (0, -12, 1) looking along +y with z up, 50 degrees wide.
    float emitter[3];
    ViewerTest::emitterAt(viewer.animationTime(), emitter);
    const double depth = emitter[1] + 12.0;
    const double scale = 1.0 / std::tan(50.0 * 3.14159265358979 / 360.0);
    const double ndcX = emitter[0] * scale / depth;
    const double ndcY = (emitter[2] - 1.0) * scale * (static_cast<double>(kWidth) / kHeight) / depth;
    const int px = static_cast<int>((ndcX + 1.0) * 0.5 * kWidth);
    const int py = static_cast<int>((1.0 - ndcY) * 0.5 * kHeight);
    ASSERT_TRUE(px >= 0 && px < kWidth && py >= 0 && py < kHeight) << px << ", " << py;
    const auto brightness = [&](int x, int y) {
        const uint32_t argb = pixels[static_cast<size_t>(y * kWidth + x)];
        return std::min({argb >> 16 & 0xFF, argb >> 8 & 0xFF, argb & 0xFF});
    };
    // White, added over black and tone mapped.
    EXPECT_GE(brightness(px, py), static_cast<uint32_t>(hdrToLdr(1.0)) - 3) << px << ", " << py << " " << path;
    // Across the screen, and above and below the blob, the frame stays black.
    const int mirrored = kWidth - 1 - px;
    ASSERT_GT(std::abs(mirrored - px), 40) << path;
    EXPECT_EQ(brightness(mirrored, py), 0u) << path;
    EXPECT_EQ(brightness(px, py - 30), 0u) << path;
    EXPECT_EQ(brightness(px, py + 30), 0u) << path;
    // The mode label in the top left corner, white.
    int labelPixels = 0;
    for (int y = 0; y < kHeight / 8; ++y)
        for (int x = 0; x < kWidth / 2; ++x) labelPixels += brightness(x, y) > 100 ? 1 : 0;
    EXPECT_GT(labelPixels, 50) << path;
}

}  // namespace
}  // namespace Tolm_render::Test

