// The sample on-camera asset in its loop, drawn through the whole frame from its own camera:
// the crate it holds appears low and to the right, where that camera projects it. Frames are
// kept as PNGs under the build tree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "LevelFrameFixture.h"
#include "engine/files/FileSystem.h"
#include "engine/files/LineFiles.h"
#include "frame/Engine.h"
#include "render/RenderView.h"
#include "game/level/OnCameraAsset.h"
#include "game/particles/ParticleManager.h"
#include "render/RenderWindow.h"
#include "render/Render_DX9.h"
#include "render/materials/TextureMap.h"
#include "scene/SceneArena.h"
#include "scene/SceneCamera.h"
#include "scene/SceneFrame.h"
#include "scene/object/Object.h"

namespace Tolm_render::Test {
namespace {

class OnCameraFrame : public LevelFrameTest {
protected:
    void SetUp() override {
        LevelFrameTest::SetUp();
        if (HasFatalFailure()) return;
        loadModel(model_, "data/assets/onCamera/hands.3DN");
        if (HasFatalFailure()) return;
        std::vector<std::string> lines;
        Tolm::readNarrowLines(lines, (runFolderOfBuild() / "data/assets/onCamera/hands.dat").string());
        asset_.name = "hands";
        asset_.model = &model_;
        asset_.apply(Level::readOnCameraDescription(lines));
    }
    void TearDown() override {
        asset_.model = nullptr;
        model_.unload();
        LevelFrameTest::TearDown();
    }

    std::vector<uint32_t> frame() {
        queue_->reset();
        queue_->setClearColor(0.3f, 0.45f, 0.7f, 1.0f);
        // The asset sets the engine camera as it draws; the queue reads it when the frame runs.
        queue_->setCamera(&Tolm::engine.viewMatrix, &Tolm::engine.projection, nullptr);
        HookEffect ambient;
        ambient.onBegin = [](RenderQueue& queue, FrameTargets&) {
            for (int c = 0; c < 3; ++c) queue.settings().ambient[c] = 0.6f;
            queue.settings().ambientPass = 1;
        };
        queue_->addEffect(&ambient);
        Tolm::beginSceneFrame(&arena_, queue_);
        asset_.draw();
        Tolm::endSceneFrame();
        return drawFrame();
    }

    Tolm::Object model_;
    Tolm::SceneArena arena_;
    Level::OnCameraAsset asset_;
};

TEST_F(OnCameraFrame, TheLoopingAssetShowsWhereItsCameraPutsIt) {
    asset_.bindParticles(ParticleManager());
    const std::vector<uint32_t> empty = frame();  // inactive: nothing drawn
    savePicture("OnCamera_inactive", empty, kWidth, kHeight);

    asset_.start();
    int ticks = 0;
    while (asset_.state != Level::OnCameraAsset::kLooping && ticks < 1000) {
        asset_.update();
        ++ticks;
    }
    ASSERT_EQ(asset_.state, Level::OnCameraAsset::kLooping);
    EXPECT_EQ(ticks, 34);  // 10 frames at 30 fps, 0.3 of a frame a tick
    const std::vector<uint32_t> shown = frame();
    savePicture("OnCamera_loop", shown, kWidth, kHeight);

    // The crate's centre through the camera the asset set.
    const int node = model_.findNode("held");
    ASSERT_GE(node, 0);
    const Tolm::Vec3 centre = model_.getNodeTransform(node, asset_.frame).translation();
    Tolm::Matrix44 viewProjection = Tolm::engine.projection;
    viewProjection.multiply(Tolm::Matrix44(Tolm::engine.viewMatrix));
    const Tolm::Vec3 clip = viewProjection.project(centre);
    ASSERT_GT(clip.x, 0.0f);  // right of centre
    ASSERT_LT(clip.y, 0.0f);  // below centre
    const int px = static_cast<int>((clip.x + 1.0f) * 0.5f * kWidth);
    const int py = static_cast<int>((1.0f - clip.y) * 0.5f * kHeight);
    const auto at = [](const std::vector<uint32_t>& f, int x, int y) { return f[static_cast<size_t>(y * kWidth + x)]; };
    EXPECT_NE(at(shown, px, py), at(empty, px, py));
    // The mirrored point, up and to the left, keeps the background.
    EXPECT_EQ(at(shown, kWidth - 1 - px, kHeight - 1 - py), at(empty, kWidth - 1 - px, kHeight - 1 - py));
    int changed = 0;
    for (size_t i = 0; i < shown.size(); ++i) changed += shown[i] != empty[i] ? 1 : 0;
    EXPECT_GT(changed, 100);
    EXPECT_LT(changed, kWidth * kHeight / 2);
}

}  // namespace
}  // namespace Tolm_render::Test
