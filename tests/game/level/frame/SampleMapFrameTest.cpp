// The sample mission's map drawn through the whole frame from its rail camera: the map model
// the build makes with tolm-model, its map file's lamp light, the sun of its scene property
// file, and the lamp's lens flare with the dots the build makes. Frames are read back and
// kept as PNGs under the build tree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "LevelFrameFixture.h"
#include "draw2d/Image.h"
#include "engine/files/FileSystem.h"
#include "engine/files/LineFiles.h"
#include "engine/files/Blob.h"
#include "render/RenderView.h"
#include "game/level/map/Flare.h"
#include "game/level/map/MapOutput.h"
#include "game/level/map/ZqMap.h"
#include "game/shell/IdleScreen.h"
#include "game/shell/Modul.h"
#include "render/DeferredRelease.h"
#include "render/RenderWindow.h"
#include "render/Render_DX9.h"
#include "render/materials/TextureMap.h"
#include "render/queue/QueueRecords.h"
#include "scene/SceneArena.h"
#include "scene/SceneCamera.h"
#include "scene/SceneFrame.h"
#include "scene/object/Object.h"
#include "frame/Engine.h"
#include "render/effects/Glow.h"
#include "game/level/map/SceneEffects.h"

namespace Tolm_render::Test {
namespace {

namespace fs = std::filesystem;

class Visibility final : public Level::VisibilityTest {
public:
    bool isVisible(const Tolm::Vec3&, const Tolm::Vec3&, const Tolm::Vec3&) override { return visible; }
    bool visible = true;
};

// The rail camera's first frame, as the scene text places it.
const Tolm::Vec3 kEye{-18, -22, 6};
const Tolm::Vec3 kTarget{0, 10, 2};

class SampleMapFrame : public LevelFrameTest {
protected:
    void SetUp() override {
        LevelFrameTest::SetUp();
        if (HasFatalFailure()) return;
        const fs::path run = runFolderOfBuild();
        loadModel(model_, "data/assets/level23/level.3DN");
        if (HasFatalFailure()) return;

        map_.models = {&model_};
        map_.settings = Level::MapSettings{};

        std::vector<std::string> properties;
        Tolm::readNarrowLines(properties, (run / "data/levels/level23/level23_medium.scnprop").string());
        map_.loadSceneProperties(properties);
        ASSERT_TRUE(map_.sun.on);
        types_ = Level::makeEditorNodeTypes();
        std::vector<std::string> mapLines;
        Tolm::readNarrowLines(mapLines, (run / "data/levels/level23/level23_map.zq3map").string());
        ASSERT_FALSE(mapLines.empty());
        Blob noArchive("none", {}, nullptr);
        std::vector<Tolm::WString> enemies;
        ASSERT_TRUE(map_.loadMapLines(noArchive, level_, mapLines, "level23_map.zq3map", {}, types_, enemies));

        for (const char* dot : {"dot1.dds", "dot2.dds"}) {
            auto image = std::make_unique<Tolm::Image>();
            ASSERT_TRUE(image->load((run / "data/assets/flare/default" / dot).string().c_str(), 0)) << dot;
            ASSERT_TRUE(image->isReady());
            dots_.push_back(std::move(image));
        }
        Level::FlareElement core{0.9f, dots_[0].get(), 0.3f, 0.3f, 1.0f, 1.0f};
        Level::FlareElement ghost{0.9f, dots_[1].get(), 0.15f, 0.15f, -0.5f, -0.5f};
        flare_.addElement(core);
        flare_.addElement(ghost);
        flare_.visibility = &visibility_;
        flare_.reset();

        view_ = Tolm::lookAtMatrix34(kEye, kTarget, {0, 0, 1});
        projection_ = Tolm::perspectiveDegrees(45.0f, float(kWidth) / kHeight, 0.5f, 1000.0f);
        camera_.setTranslation(kEye);
    }
    void TearDown() override {
        map_.loadSceneProperties({});
        // Everything made on the device goes before the fixture's device does.
        flare_.clear();
        dots_.clear();
        map_.models.clear();
        model_.unload();
        LevelFrameTest::TearDown();
    }

    // One frame of the map at level time `time`, the flare updated at the same time.
    std::vector<uint32_t> frame(float time, const std::vector<std::string>& hidden, bool withFlare) {
        queue_->reset();
        queue_->setClearColor(0.3f, 0.45f, 0.7f, 1.0f);
        queue_->setCamera(&view_, &projection_, nullptr);
        Tolm::sceneCamera().set(view_, projection_, {0.5f, 1000.0f});
        HookEffect ambient;
        ambient.onBegin = [](RenderQueue& queue, FrameTargets&) {
            for (int c = 0; c < 3; ++c) queue.settings().ambient[c] = 0.5f;
            queue.settings().ambientPass = 1;
        };
        queue_->addEffect(&ambient);
        Tolm::beginSceneFrame(&arena_, queue_);
        map_.render(Tolm::Matrix44(camera_), time, hidden);
        if (withFlare) flare_.update(kEye, flarePoint(), time, Level::engineMapOutput(), flareView());
        Tolm::endSceneFrame();
        return drawFrame(viewWidth_, viewHeight_);
    }
    // Frames from now on are views of the size (at most the fixture's target), drawn into the
    // target's top-left corner; frame() then returns the whole target.
    void setViewSize(int width, int height) {
        viewWidth_ = width;
        viewHeight_ = height;
        window_.desc().width = width;
        window_.desc().height = height;
        projection_ = Tolm::perspectiveDegrees(45.0f, float(width) / height, 0.5f, 1000.0f);
    }

    // The pixel of a world point in a picture of the view's proportions, width pixels wide,
    // straight from the camera's clip coordinates.
    std::pair<int, int> pixelOf(const Tolm::Vec3& point, int width, int height) const {
        const Tolm::Vec4 clip = projection_.transform(view_.transform({point.x, point.y, point.z, 1.0f}));
        EXPECT_GT(clip.w, 0.0f);
        return {static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(width)),
                static_cast<int>((0.5f - clip.y / clip.w * 0.5f) * static_cast<float>(height))};
    }
    static int channelOf(uint32_t argb, int shift) { return static_cast<int>(argb >> shift & 0xFF); }
    Level::FlareView flareView() const {
        Level::FlareView view;
        view.view = view_;
        view.projection = projection_;
        view.renderAspect = float(viewWidth_) / viewHeight_;
        return view;
    }
    Tolm::Vec3 flarePoint() {
        Tolm::Matrix34 lamp;
        return map_.nodeMatrix(lamp, map_.findNode("FLARE[default]"), 0.0f).translation();
    }

    // Pixels whose colour differs by more than the frame-to-frame drift of the exposure.
    static int differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        int count = 0;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
            for (int shift : {0, 8, 16})
                if (std::abs(static_cast<int>(a[i] >> shift & 0xFF) - static_cast<int>(b[i] >> shift & 0xFF)) > 12) {
                    ++count;
                    break;
                }
        return count;
    }

    Tolm::Object model_;
    Level::ZqMap map_;
    Tolm::SceneArena arena_;
    IdleScreen level_;
    std::vector<std::unique_ptr<Level::EditorNodeType>> types_;
    std::vector<std::unique_ptr<Tolm::Image>> dots_;
    Visibility visibility_;
    Level::Flare flare_;
    Tolm::Matrix34 view_;
    Tolm::Matrix44 projection_;
    Tolm::Matrix34 camera_;
    int viewWidth_ = kWidth;
    int viewHeight_ = kHeight;
};

// The yard's concrete is grey: its grain shades the ground lighter and darker but never tints it,
// so that the ground's pixels in front of the camera all keep one hue (the light's), within what
// the texture's compression leaves.
TEST_F(SampleMapFrame, TheGroundIsGreyWithoutTintedBlotches) {
    const std::vector<uint32_t> pixels = frame(0.0f, {}, false);
    savePicture("SampleMapFrame_ground", pixels, kWidth, kHeight);
    std::vector<int> redLean, blueLean;  // red and blue against green, pixel by pixel
    for (int x = -14; x <= -2; ++x)
        for (int y = -14; y <= -4; ++y) {
            const auto [column, row] = pixelOf({static_cast<float>(x), static_cast<float>(y), 0.0f}, kWidth, kHeight);
            if (column < 0 || column >= kWidth || row < 0 || row >= kHeight) continue;
            const uint32_t p = pixels[static_cast<size_t>(row) * kWidth + static_cast<size_t>(column)];
            redLean.push_back(channelOf(p, 16) - channelOf(p, 8));
            blueLean.push_back(channelOf(p, 0) - channelOf(p, 8));
        }
    ASSERT_GT(redLean.size(), 100u) << "the ground is out of the view";
    for (std::vector<int>* lean : {&redLean, &blueLean}) {
        std::vector<int> sorted = *lean;
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
        const int median = sorted[sorted.size() / 2];
        const auto tinted = std::count_if(lean->begin(), lean->end(), [&](int v) { return std::abs(v - median) > 6; });
        EXPECT_LE(tinted, static_cast<std::ptrdiff_t>(lean->size() / 20))
            << (lean == &redLean ? "red" : "blue") << " against green strays from " << median << " in " << tinted << " of "
            << lean->size() << " ground pixels";
    }
}

TEST_F(SampleMapFrame, HidingTheDoorChangesItsPixels) {
    const std::vector<uint32_t> withDoor = frame(0.0f, {}, false);
    savePicture("SampleMap_door", withDoor, kWidth, kHeight);
    const std::vector<uint32_t> withoutDoor = frame(0.0f, {"door"}, false);
    savePicture("SampleMap_noDoor", withoutDoor, kWidth, kHeight);
    const std::vector<uint32_t> again = frame(0.0f, {}, false);
    EXPECT_EQ(differing(withDoor, again), 0);
    EXPECT_GT(differing(withDoor, withoutDoor), 100);
}

TEST_F(SampleMapFrame, TheLampsFlareShowsWhileVisibleAndGoesAfterTwoHundredMilliseconds) {
    // The core element's square on the lamp: 0.3 units of the 2-unit-high screen.
    const std::pair<int, int> core = pixelOf(flarePoint(), kWidth, kHeight);
    const int cx = core.first, cy = core.second;
    const int half = static_cast<int>(0.15f / 2.0f * kHeight);
    const auto inCore = [&](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        std::vector<uint32_t> ca, cb;
        for (int py = std::max(0, cy - half); py < std::min(kHeight, cy + half); ++py)
            for (int px = std::max(0, cx - half); px < std::min(kWidth, cx + half); ++px) {
                ca.push_back(a[static_cast<std::size_t>(py * kWidth + px)]);
                cb.push_back(b[static_cast<std::size_t>(py * kWidth + px)]);
            }
        return differing(ca, cb);
    };

    const std::vector<uint32_t> plain = frame(1.0f, {}, false);
    visibility_.visible = true;
    const std::vector<uint32_t> shown = frame(1.0f, {}, true);
    savePicture("SampleMap_flare", shown, kWidth, kHeight);
    EXPECT_GT(inCore(plain, shown), half * half);

    visibility_.visible = false;
    const std::vector<uint32_t> fading = frame(1.1f, {}, true);
    savePicture("SampleMap_flareFading", fading, kWidth, kHeight);
    EXPECT_NEAR(flare_.fade(), 0.5f, 1e-3f);
    EXPECT_GT(inCore(plain, fading), 0);
    const std::vector<uint32_t> gone = frame(1.2f, {}, true);
    savePicture("SampleMap_flareGone", gone, kWidth, kHeight);
    EXPECT_EQ(flare_.fade(), 0.0f);
    EXPECT_EQ(inCore(plain, gone), 0);
}

// The flare drawn on views of the shapes players' windows have, each scaled into the fixture's
// target (16:9, 4:3, 7:3 and 32:9): the core element, which sits on the point, is centred on the
// pixel where the camera shows the lamp's flare node, whatever the view's shape beside the
// 16:9 layout. The centre is where the flare brightens the yard, weighted by how much.
TEST_F(SampleMapFrame, TheFlareStaysOnTheLampOnViewsOfEveryShape) {
    struct Shape {
        const char* window;
        int width, height;
    };
    const Shape shapes[] = {{"1280x720", 256, 144}, {"1024x768", 192, 144}, {"1680x720", 252, 108}, {"2560x720", 256, 72}};
    const Level::FlareElement core = flare_.elements()[0];
    flare_.clear();
    flare_.addElement(core);
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.window);
        setViewSize(shape.width, shape.height);
        const auto crop = [&](const std::vector<uint32_t>& whole) {
            std::vector<uint32_t> view;
            for (int y = 0; y < shape.height; ++y)
                view.insert(view.end(), whole.begin() + y * kWidth, whole.begin() + y * kWidth + shape.width);
            return view;
        };
        const std::vector<uint32_t> plain = crop(frame(1.0f, {}, false));
        flare_.reset();
        const std::vector<uint32_t> shown = crop(frame(1.0f, {}, true));
        savePicture(std::string("SampleMap_flareAt") + shape.window, shown, shape.width, shape.height);
        ASSERT_EQ(flare_.fade(), 1.0f);

        double weight = 0, sumX = 0, sumY = 0;
        for (int y = 0; y < shape.height; ++y)
            for (int x = 0; x < shape.width; ++x) {
                const std::size_t i = static_cast<std::size_t>(y * shape.width + x);
                int rise = 0;
                for (int s : {0, 8, 16}) rise += channelOf(shown[i], s) - channelOf(plain[i], s);
                if (rise <= 12) continue;  // the exposure's drift between frames
                weight += rise;
                sumX += rise * (x + 0.5);
                sumY += rise * (y + 0.5);
            }
        ASSERT_GT(weight, 0.0) << "the flare does not show";
        const auto [lampX, lampY] = pixelOf(flarePoint(), shape.width, shape.height);
        EXPECT_NEAR(sumX / weight, lampX + 0.5, 1.5);
        EXPECT_NEAR(sumY / weight, lampY + 0.5, 1.5);
    }
}

// The yard's ambient box: the ambient buffer takes its cool colour where the scene lies inside it
// (the ground by the door), the frame's ambient grey in the open yard.
TEST_F(SampleMapFrame, TheAmbientBoxTintsTheYardsFarLeftCorner) {
    const std::vector<uint32_t> picture = frame(0.0f, {}, false);
    savePicture("SampleMap_ambientBox", picture, kWidth, kHeight);
    ASSERT_EQ(framePipeline->bucket(kBucketAmbientBox).size(), 1u);
    const std::vector<uint32_t> ambient = readTarget(framePipeline->targets()->ambient);
    savePicture("SampleMap_ambientBuffer", ambient, kWidth / 2, kHeight / 2);
    const auto ambientAt = [&](const Tolm::Vec3& point) {
        const auto [x, y] = pixelOf(point, kWidth / 2, kHeight / 2);
        return ambient[static_cast<std::size_t>(y * (kWidth / 2) + x)];
    };
    struct Place {
        const char* what;
        Tolm::Vec3 point;
        float colour[3];
    };
    const Place places[] = {
        {"ground by the door, inside the box", {-6, 15, 0}, {0.45f, 0.6f, 1.0f}},
        {"wall inside the box", {-12, 19.5f, 3}, {0.45f, 0.6f, 1.0f}},
        {"open ground", {4, 0, 0}, {0.5f, 0.5f, 0.5f}},
        {"wall right of the box", {8, 19.5f, 3}, {0.5f, 0.5f, 0.5f}},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.what);
        const uint32_t argb = ambientAt(place.point);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(channelOf(argb, 16 - 8 * c), std::lround(place.colour[c] * 255.0f), 2) << "channel " << c;
    }
}

// The lamp's self-lit material shines unlit in its warm colour, brighter than the lit concrete
// beside it.
TEST_F(SampleMapFrame, TheSelfLitLampShinesUnlit) {
    Tolm::Matrix34 node;
    const Tolm::Vec3 lamp = map_.nodeMatrix(node, map_.findNode("lamp"), 0.0f).translation();
    const std::pair<int, int> centre = pixelOf(lamp, kWidth, kHeight);
    const std::vector<uint32_t> picture = frame(0.0f, {}, false);
    savePicture("SampleMap_lamp", picture, kWidth, kHeight);
    const uint32_t lit = picture[static_cast<std::size_t>(centre.second * kWidth + centre.first)];
    EXPECT_GE(channelOf(lit, 16), 190) << std::hex << lit;
    EXPECT_GT(channelOf(lit, 16), channelOf(lit, 0)) << "warm light " << std::hex << lit;
}

// The lamp under the scene properties the game loads first (high quality, with the glow
// effect): its self-lit colour blooms into a halo round the box, and the light shafts stream
// from it away from the sun, which stands high above the rail camera's top edge. Each frame is
// compared with the same frame drawn without the effect (the halo) or with an effect that draws
// no shafts (the shafts), so the checks hold however the yard's lighting drifts.
TEST_F(SampleMapFrame, TheLampGlowsAndThrowsLightShaftsUnderTheGlowEffect) {
    Tolm::Matrix34 node;
    const Tolm::Vec3 lamp = map_.nodeMatrix(node, map_.findNode("lamp"), 0.0f).translation();
    const std::pair<int, int> centre = pixelOf(lamp, kWidth, kHeight);
    const std::vector<uint32_t> plain = frame(0.0f, {}, false);
    savePicture("SampleMap_lampWithoutGlow", plain, kWidth, kHeight);

    std::vector<std::string> properties;
    Tolm::readNarrowLines(properties, (runFolderOfBuild() / "data/levels/level23/level23_high.scnprop").string());
    map_.loadSceneProperties(properties);
    ASSERT_EQ(Level::sceneEffects().active().size(), 1u);
    RenderEffect* glow = Level::sceneEffects().active()[0].effect;
    ASSERT_NE(glow, nullptr);
    // The map hands its effects to the engine's queue of the frame being filled.
    Tolm::engine.currentQueue = queue_;
    const std::vector<uint32_t> glowing = frame(0.0f, {}, false);
    glow->setValue("lightshafts", 0, 0, 0, 0);
    const std::vector<uint32_t> noShafts = frame(0.0f, {}, false);
    Tolm::engine.currentQueue = nullptr;
    savePicture("SampleMap_lampGlow", glowing, kWidth, kHeight);
    savePicture("SampleMap_lampGlowWithoutShafts", noShafts, kWidth, kHeight);

    // How much brighter `after` is than `before`, on average over the pixels whose offset (dx, dy)
    // from the lamp's centre lies in the rectangle and whose distance from it lies in
    // [inner, outer): the three channels summed, 0..765.
    const auto gain = [&](const std::vector<uint32_t>& before, const std::vector<uint32_t>& after, int x0, int y0,
                          int x1, int y1, float inner, float outer) {
        long sum = 0, count = 0;
        for (int dy = y0; dy <= y1; ++dy)
            for (int dx = x0; dx <= x1; ++dx) {
                const float r = std::sqrt(static_cast<float>(dx * dx + dy * dy));
                const int x = centre.first + dx, y = centre.second + dy;
                if (r < inner || r >= outer || x < 0 || y < 0 || x >= kWidth || y >= kHeight) continue;
                const std::size_t i = static_cast<std::size_t>(y * kWidth + x);
                for (int shift : {16, 8, 0}) sum += channelOf(after[i], shift) - channelOf(before[i], shift);
                ++count;
            }
        EXPECT_GT(count, 0) << "the region lies off the frame";
        return count > 0 ? static_cast<float>(sum) / static_cast<float>(count) : 0.0f;
    };
    // The box covers about 3 pixels and the halo fades out some 12 pixels from its centre (y
    // grows downwards); the shafts run down from the lamp well past the halo, a narrow streak.
    struct Region {
        const char* what;
        bool shafts;  // compares the frames with and without shafts, else those without and with the effect
        int x0, y0, x1, y1;
        float inner, outer;
        float least, most;
    };
    const Region regions[] = {
        {"the halo: a ring round the box", false, -8, -8, 8, 8, 3.0f, 8.0f, 30.0f, 765.0f},
        {"beside the halo, left", false, -40, -4, -20, 4, 0.0f, 100.0f, -2.0f, 2.0f},
        {"beside the halo, right", false, 20, -4, 40, 4, 0.0f, 100.0f, -2.0f, 2.0f},
        {"the shafts below the lamp, past the halo", true, -4, 16, 4, 36, 0.0f, 100.0f, 8.0f, 765.0f},
        {"above the lamp, against the shafts", true, -4, -36, 4, -16, 0.0f, 100.0f, -2.0f, 2.0f},
        {"beside the shafts", true, -40, 16, -24, 36, 0.0f, 100.0f, -2.0f, 2.0f},
    };
    for (const Region& region : regions) {
        SCOPED_TRACE(region.what);
        const float raised = region.shafts ? gain(noShafts, glowing, region.x0, region.y0, region.x1, region.y1,
                                                  region.inner, region.outer)
                                           : gain(plain, noShafts, region.x0, region.y0, region.x1, region.y1,
                                                  region.inner, region.outer);
        EXPECT_GE(raised, region.least);
        EXPECT_LE(raised, region.most);
    }
}

}  // namespace
}  // namespace Tolm_render::Test
