// The sample on-camera asset in its loop, drawn through the whole frame in front of a camera of
// the level's: the crate it holds appears low and to the right, where its own camera projects
// it, though the frame ends with the level's camera (the level applies it again after the
// assets). Frames are kept as PNGs under the build tree.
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

    // A camera of the level's, far from the asset's own and turned from it, with the asset
    // camera's field of view.
    void applyLevelCamera() {
        const float pair[2] = {0.0f, 0.0f};
        Tolm::engine.setCameraLookAt(kLevelEye, kLevelEye + kLevelForward, kLevelUp, fov_, pair, 0.1f, 3000.0f);
    }
    static Tolm::Matrix44 levelCamera() {
        Tolm::Matrix44 m;
        for (int r = 0; r < 3; ++r) {
            m.m[r][0] = kLevelForward[r];
            m.m[r][1] = 0.0f;  // as a free camera leaves it
            m.m[r][2] = kLevelUp[r];
            m.m[r][3] = kLevelEye[r];
        }
        return m;
    }

    std::vector<uint32_t> frame() {
        queue_->reset();
        queue_->setClearColor(0.3f, 0.45f, 0.7f, 1.0f);
        // The queue reads the engine camera when the frame runs.
        applyLevelCamera();
        queue_->setCamera(&Tolm::engine.viewMatrix, &Tolm::engine.projection, nullptr);
        HookEffect ambient;
        ambient.onBegin = [](RenderQueue& queue, FrameTargets&) {
            for (int c = 0; c < 3; ++c) queue.settings().ambient[c] = 0.6f;
            queue.settings().ambientPass = 1;
        };
        queue_->addEffect(&ambient);
        Tolm::beginSceneFrame(&arena_, queue_);
        asset_.draw(levelCamera());
        applyLevelCamera();
        Tolm::endSceneFrame();
        return drawFrame();
    }

    static constexpr Tolm::Vec3 kLevelEye{40.0f, -30.0f, 5.0f};
    static constexpr Tolm::Vec3 kLevelForward{0.6f, 0.8f, 0.0f};
    static constexpr Tolm::Vec3 kLevelUp{0.0f, 0.0f, 1.0f};
    float fov_ = 60.0f;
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
    // The crate's centre through the asset's own camera.
    Tolm::Matrix44 own;
    model_.getCameraFromNode(asset_.frame, "Camera001", &own, &fov_, 0.0f);
    const float pair[2] = {0.0f, 0.0f};
    Tolm::engine.setCameraLookAtFloats(own.m[0][3], own.m[1][3], own.m[2][3], own.m[0][3] + own.m[0][0],
                                       own.m[1][3] + own.m[1][0], own.m[2][3] + own.m[2][0], own.m[0][2], own.m[1][2],
                                       own.m[2][2], fov_, pair);
    const int node = model_.findNode("held");
    ASSERT_GE(node, 0);
    const Tolm::Vec3 centre = model_.getNodeTransform(node, asset_.frame).translation();
    Tolm::Matrix44 viewProjection = Tolm::engine.projection;
    viewProjection.multiply(Tolm::Matrix44(Tolm::engine.viewMatrix));
    const Tolm::Vec3 clip = viewProjection.project(centre);
    ASSERT_GT(clip.x, 0.0f);  // right of centre
    ASSERT_LT(clip.y, 0.0f);  // below centre
    const std::vector<uint32_t> shown = frame();
    savePicture("OnCamera_loop", shown, kWidth, kHeight);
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
