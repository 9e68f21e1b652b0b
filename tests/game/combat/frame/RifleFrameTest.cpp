// The sample rifle in the player's view as the weapon draws it with the level's muzzle-flash
// variant 2: the gun and flash sprites 2 and 4 show, sprites 1, 3 and 5 do not. The
// frame is read back and kept as a PNG under the build tree.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "DeviceRender.h"
#include "FrameFixture.h"
#include "RecordingHost.h"
#include "engine/files/Blob.h"
#include "engine/files/BlobWriter.h"
#include "engine/files/MemFile.h"
#include "game/combat/CombatAssets.h"
#include "game/combat/weapons/ProjectileDef.h"
#include "game/combat/weapons/Weapon.h"
#include "game/combat/weapons/WeaponDef.h"
#include "scene/SceneArena.h"
#include "scene/SceneCamera.h"
#include "scene/SceneFrame.h"
#include "scene/object/Object.h"

namespace Tolm_render::Test {
namespace {

using Tolm::Vec3;

class RifleFrameTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        if (HasFatalFailure()) return;
        render_ = std::make_unique<DeviceRender>(params_);
        std::ifstream in(std::string(TOLM_RUN_DIR) + "/data/assets/rifle.3DN", std::ios::binary);
        // If the file is missing, the stream yields no characters and bytes_ stays empty, so the
        // next assertion names the target to build instead of the loader failing.
        bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes_.empty()) << "the sample rifle is built by the target sample-weapons";
        Tolm::MemFile file(bytes_.data(), static_cast<int32_t>(bytes_.size()), Tolm::kFileRead, "rifle.3DN");
        ASSERT_TRUE(rifle_.load(&file, 0, nullptr));
        ASSERT_TRUE(rifle_.isReady());
        // With full ambient light the model shows without a lamp, so a black pixel means that
        // nothing was drawn there.
        ambient_.onBegin = [](RenderQueue& queue, FrameTargets&) {
            for (int c = 0; c < 3; ++c) queue.settings().ambient[c] = 1.0f;
            queue.settings().ambientPass = 1;
        };
    }
    // The model is unloaded while the renderer it was loaded under still exists.
    void TearDown() override {
        rifle_.unload();
        render_.reset();
        FrameTest::TearDown();
    }

    // The pixel of a point of the model's camera space (x right, y ahead, z up), as RGB.
    static uint32_t at(const std::vector<uint32_t>& pixels, const Vec3& p) {
        // Here depth is y and height is z, unlike a view along -z; y must be above 0. For (0.10,
        // 2.83, 0.2) the height is 0.2 / (2.83 * 0.577) = 0.12, so the row is about 0.44 of the
        // way down.
        const float t = std::tan(kFov / 2);
        const float ndcX = p.x / (p.y * t * float(kWidth) / kHeight);
        const float ndcY = p.z / (p.y * t);
        const int x = static_cast<int>((ndcX + 1.0f) * 0.5f * kWidth);
        const int y = static_cast<int>((1.0f - ndcY) * 0.5f * kHeight);
        // A point outside the picture fails the test, but the function still returns a pixel; the
        // clamps below keep the index in range for that case.
        EXPECT_TRUE(x >= 0 && x < kWidth && y >= 0 && y < kHeight) << p.x << "," << p.y << "," << p.z;
        return pixels[static_cast<size_t>(std::clamp(y, 0, kHeight - 1) * kWidth + std::clamp(x, 0, kWidth - 1))] &
               0xFFFFFFu;
    }

    static constexpr float kFov = 1.0471976f;  // the model camera's 60 degrees
    std::unique_ptr<DeviceRender> render_;
    std::vector<uint8_t> bytes_;
    Tolm::Object rifle_;
    Tolm::SceneArena arena_;
    HookEffect ambient_;
};

TEST_F(RifleFrameTest, MuzzleVariantTwoShowsFlashSpritesTwoAndFour) {
    BlobWriter writer;
    // The gun file holds nothing but a line break, so the definition gets its model by hand below.
    ASSERT_TRUE(writer.add("assets/guns/rifle.gun", {'\n'}));
    const Blob archive("fixture.zip", writer.build(), nullptr);
    NullAssets assets;
    WeaponDef def(assets, nullptr, "rifle", archive);
    def.weaponModel = &rifle_;
    WeaponTest::RecordingHost host;
    // The weapon is given the addresses of def and host. Both are declared before it and so are
    // destroyed after it.
    StdWeaponInstance weapon(0, nullptr, &def, &host);
    // Placed at the model's own camera, which the view is.
    weapon.bodyMatrix = weapon.poseMatrix = weapon.aimMatrix = Tolm::Matrix34();
    weapon.partMask = muzzleFlashMask(2);
    // Counted from 0, the characters stand for the layers: 0 is the gun, 2 and 4 are the sprites
    // of this variant. The ones at 1, 3 and 5 are off, which the pixel checks at the end confirm.
    ASSERT_EQ(weapon.partMask, "101010000000000000000000");

    queue_->reset();
    queue_->lockBuffers();
    queue_->setClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    queue_->addEffect(&ambient_);
    const Tolm::Matrix34 view = Tolm::lookAtMatrix34({0, 0, 0}, {0, 1, 0}, {0, 0, 1});
    // The near plane is at 0.1 because the gun is looked for at a depth of 1; a near plane there
    // or beyond would cut that point away.
    const Tolm::Matrix44 projection = Tolm::Matrix44::perspective(kFov, float(kWidth) / kHeight, 0.1f, 100.0f);
    Tolm::sceneCamera().set(view, projection, {0.1f, 100.0f});
    Tolm::SimpleScene_Internal::SimpleFrame::begin(&arena_, queue_);
    weapon.draw();
    Tolm::SimpleScene_Internal::SimpleFrame::end();
    const std::vector<uint32_t> pixels = drawFrame();
    savePicture("Rifle_muzzle_variant_2", pixels, kWidth, kHeight);

    // A spot up and to the left of gun and flash. It must be the black of the clear colour, or the
    // comparisons below would measure against something drawn.
    const uint32_t background = at(pixels, {-0.6f, 2.0f, 0.6f});
    EXPECT_EQ(background, 0u);
    EXPECT_NE(at(pixels, {0.35f, 1.0f, -0.35f}), background) << "the gun (layer 0)";
    EXPECT_NE(at(pixels, {0.10f, 2.83f, -0.3f}), background) << "flash sprite 2";
    EXPECT_NE(at(pixels, {0.35f, 2.83f, 0.2f}), background) << "flash sprite 4";
    // A hidden sprite is proved by the cleared background at its place, so these three points have
    // to stay clear of the gun and of sprites 2 and 4 if the model is changed.
    EXPECT_EQ(at(pixels, {0.35f, 2.83f, -0.05f}), background) << "flash sprite 1";
    EXPECT_EQ(at(pixels, {0.60f, 2.83f, -0.3f}), background) << "flash sprite 3";
    EXPECT_EQ(at(pixels, {0.10f, 2.83f, 0.2f}), background) << "flash sprite 5";
}

}  // namespace
}  // namespace Tolm_render::Test
