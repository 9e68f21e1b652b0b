// The frame's passes case by case: the hook order, the ambient and alpha-accumulation buffers,
// the published exposure, mirrored views, the target-set cache, batched quads, the 2D pass's
// batches, the stereo eyes, debug text, and a frame drawn before any target was chosen.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "FrameFixture.h"
#include "LogCapture.h"
#include "engine/math/ColorPacking.h"
#include "render/DrawStats.h"
#include "render/RenderTarget.h"
#include "render/RenderTexture.h"
#include "render/RenderWindow.h"
#include "render/Render_DX9.h"
#include "render/pipeline/DrawHelpers.h"
#include "render/shaders/GlobalDefines.h"
#include "render/shaders/RenderLock.h"
#include "render/shaders/ShaderDatabase.h"

namespace Tolm_render::Test {
namespace {

namespace Gpu = Tolm::Gpu;

uint32_t at(const std::vector<uint32_t>& pixels, int width, int x, int y) {
    return pixels[static_cast<size_t>(y * width + x)] & 0xFFFFFFu;
}

class LogEffect : public RenderEffect {
public:
    LogEffect(std::string name, std::string& log) : RenderEffect("Log"), name_(std::move(name)), log_(log) {}
    void beginFrame(RenderQueue&, FrameTargets&) override { log_ += name_ + "3 "; }
    void afterDepthPass(RenderQueue&, FrameTargets&) override { log_ += name_ + "4 "; }
    void afterLighting(RenderQueue&, FrameTargets&) override { log_ += name_ + "5 "; }
    void beforeColorPass(RenderQueue&, FrameTargets&) override { log_ += name_ + "6 "; }
    void postProcess(RenderQueue&, FrameTargets&) override { log_ += name_ + "7 "; }
    void endFrame(RenderQueue&, FrameTargets&) override { log_ += name_ + "8 "; }

private:
    std::string name_;
    std::string& log_;
};

class FramePassesTest : public FrameTest {
protected:
    // The first byte of a target of any format (blue of A8R8G8B8, the value of L8).
    uint8_t firstByte(RenderTarget* target) {
        Gpu::Surface* copy = device_->createOffscreenPlainSurface(target->surface()->width(), target->surface()->height(),
                                                                  target->format(), Gpu::Pool::SystemMem);
        uint8_t value = 0;
        Gpu::LockedRect locked{};
        if (device_->getRenderTargetData(target->surface(), copy) == Gpu::Result::Ok &&
            copy->lockRect(locked, nullptr, Gpu::Lock::ReadOnly) == Gpu::Result::Ok) {
            value = *static_cast<const uint8_t*>(locked.bits);
            copy->unlockRect();
        }
        copy->release();
        return value;
    }
};

TEST_F(FramePassesTest, HooksRunInTurnLastAddedFirst) {
    perspectiveCamera();
    std::string log;
    LogEffect a("A", log), b("B", log);
    queue_->addEffect(&a);
    queue_->addEffect(&b);
    (void)drawFrame();
    EXPECT_EQ(log, "B3 A3 B4 A4 B5 A5 B6 A6 B7 A7 B8 A8 ");

    // The hooks alone run in the same turn and leave what the passes draw as it was.
    log.clear();
    FrameTargets* targets = framePipeline->targets();
    dx9Context->setRenderTargets(nullptr, targets->normal->surface(), nullptr, nullptr, nullptr, false);
    dx9Context->clear(true, false, false, 0xFF565656, 1.0f, 0);
    framePipeline->setTargetTexture(destination_, -1);
    framePipeline->sortQueue(queue_);
    framePipeline->runEffectHooks({0, 0, kWidth, kHeight});
    framePipeline->endFrame();
    EXPECT_EQ(log, "B3 A3 B4 A4 B5 A5 B6 A6 B7 A7 B8 A8 ");
    EXPECT_EQ(readTarget(targets->normal)[0] & 0xFFFFFFu, 0x565656u);
}

TEST_F(FramePassesTest, AmbientAndAlphaAccumulationBuffersAreOnlyDrawnWhenAskedFor) {
    perspectiveCamera();
    // Something in 3D, away from the corner the checks read: a frame with nothing in 3D skips
    // the 3D passes whole.
    addCube(0.0f, 0.0f, -6.0f, makeMaterial(solidTexture(0xFF808080u)));
    (void)drawFrame();
    FrameTargets* targets = framePipeline->targets();
    ASSERT_NE(targets, nullptr);
    // Mark both buffers (grey: the accumulation buffer may have one channel), then draw a frame without the ambient flag and without bucket 5.
    for (RenderTarget* target : {targets->ambient, targets->alphaAccumulation}) {
        dx9Context->setRenderTargets(nullptr, target->surface(), nullptr, nullptr, nullptr, false);
        dx9Context->clear(true, false, false, 0xFF565656, 1.0f, 0);
    }
    (void)drawFrame();
    EXPECT_EQ(readTarget(targets->ambient)[0] & 0xFFFFFFu, 0x565656u) << "ambient buffer touched without the flag";
    EXPECT_EQ(firstByte(targets->alphaAccumulation), 0x56u) << "accumulation cleared for an empty bucket 5";

    // With the flag and no ambient boxes the buffer is cleared to the ambient colour.
    queue_->settings().ambient[0] = 0.25f;
    queue_->settings().ambient[1] = 0.5f;
    queue_->settings().ambient[2] = 1.0f;
    queue_->settings().ambientPass = 1;
    (void)drawFrame();
    EXPECT_EQ(readTarget(targets->ambient)[0] & 0xFFFFFFu, Tolm::packColor(0.25f, 0.5f, 1.0f, 1.0f) & 0xFFFFFFu);

    // An item of bucket 5 (alpha with depth write) away from the corner: the buffer is cleared
    // to white first.
    Material* alphaZ = makeMaterial(texture({0x80FFFFFF}, 1, 1), {{"blend", "ADD ONE ONE_MINUS_SRC_ALPHA"}, {"zwrite", "0.25"}});
    ASSERT_EQ(alphaZ->drawClass(), kClassAlphaZ);
    addPlane(-1.0f, -1.0f, 1.0f, 1.0f, -4.0f, alphaZ);
    (void)drawFrame();
    ASSERT_EQ(framePipeline->bucket(kBucketAlphaDepthWrite).size(), 1u);
    EXPECT_EQ(firstByte(targets->alphaAccumulation), 0xFFu);
}

TEST_F(FramePassesTest, PublishedExposureReachesTheConversion) {
    perspectiveCamera();
    HookEffect ambient;
    ambient.onBegin = [](RenderQueue& queue, FrameTargets&) {
        queue.settings().ambient[0] = queue.settings().ambient[1] = queue.settings().ambient[2] = 1.0f;
        queue.settings().ambientPass = 1;
    };
    queue_->addEffect(&ambient);
    addCube(0.0f, 0.0f, -6.0f, makeMaterial(texture({0xFFFFFFFF}, 1, 1)));
    const uint32_t neutral = at(drawFrame(), kWidth, 128, 72);
    EXPECT_NEAR(static_cast<int>(neutral & 0xFF), hdrToLdr(1.0), 1);

    RenderTarget exposure(1, 1, Gpu::Format::R32F, "exposure", 0);
    HookEffect publisher;
    publisher.onBegin = [&exposure](RenderQueue&, FrameTargets& targets) {
        dx9Context->setRenderTargets(nullptr, exposure.surface(), nullptr, nullptr, nullptr, false);
        dx9Context->clear(true, false, false, 0xFF800000, 1.0f, 0);  // red 128: 0.502
        targets.hdrConfig = &exposure;
    };
    queue_->addEffect(&publisher);
    const uint32_t exposed = at(drawFrame(), kWidth, 128, 72);
    EXPECT_NEAR(static_cast<int>(exposed & 0xFF), hdrToLdr(1.0, 128.0 / 255.0), 1);
    EXPECT_NE(exposed, neutral);
}

TEST_F(FramePassesTest, MirroredViewFlipsCulling) {
    // A single face towards the camera: drawn only while culling removes the other side.
    HookEffect ambient;
    ambient.onBegin = [](RenderQueue& queue, FrameTargets&) {
        queue.settings().ambient[0] = queue.settings().ambient[1] = queue.settings().ambient[2] = 1.0f;
        queue.settings().ambientPass = 1;
    };
    queue_->addEffect(&ambient);
    addPlane(-1.0f, -1.0f, 1.0f, 1.0f, -4.0f, makeMaterial(texture({0xFFFFFFFF}, 1, 1)));
    const Tolm::Matrix44 projection = Tolm::Matrix44::perspective(1.5707964f, float(kWidth) / kHeight, 1.0f, 100.0f);
    for (const float sx : {1.0f, -1.0f}) {
        const Tolm::Matrix34 view(sx, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0);
        queue_->setCamera(&view, &projection, nullptr);
        const std::vector<uint32_t> pixels = drawFrame();
        EXPECT_EQ(dx9Context->mirror(), sx < 0.0f);
        EXPECT_NEAR(static_cast<int>(at(pixels, kWidth, 128, 72) & 0xFF), hdrToLdr(1.0), 1) << "view x scale " << sx;
    }
}

TEST_F(FramePassesTest, TargetSetsAreSharedBySizeAndForgottenPerWindow) {
    RenderTexture* a = dx9Context->createTexture(kTexture2D, 1, kTextureRenderTarget, 32, 16, "a");
    RenderTexture* b = dx9Context->createTexture(kTexture2D, 1, kTextureRenderTarget, 32, 16, "b");
    RenderTexture* c = dx9Context->createTexture(kTexture2D, 1, kTextureRenderTarget, 16, 16, "c");
    textures_.insert(textures_.end(), {a, b, c});
    auto select = [&](RenderTexture* t) {
        framePipeline->setTargetTexture(t, -1);
        FrameTargets* set = framePipeline->targets();
        EXPECT_EQ(set->finalColor->attachedTexture(), t);
        framePipeline->endFrame();
        EXPECT_EQ(set->finalColor->attachedTexture(), nullptr) << "the destination is let go after the frame";
        return set;
    };
    FrameTargets* first = select(a);
    EXPECT_EQ(select(b), first);
    EXPECT_NE(select(c), first);
    RenderWindow* window = dx9Context->getWindow(0);
    framePipeline->setTargetWindow(window);
    FrameTargets* windowSet = framePipeline->targets();
    EXPECT_EQ(windowSet->width, kSize);
    framePipeline->endFrame();
    EXPECT_EQ(frameTargetSets().size(), 3u);
    framePipeline->forgetWindow(window);
    EXPECT_EQ(frameTargetSets().size(), 2u);
    EXPECT_EQ(select(a), first);
}

TEST_F(FramePassesTest, TwoThousandQuadsAreEachDrawnOnce) {
    // A 50 x 40 grid of additive quads under the identity camera, one per cell: a record lost
    // or drawn twice between the two index-buffer locks leaves its cell dark or doubled.
    identityCamera();
    RenderTexture* white = texture({0xFFFFFFFF}, 1, 1);
    constexpr int kColumns = 50, kRows = 40;
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const float x0 = -1.0f + 2.0f * column / kColumns, x1 = -1.0f + 2.0f * (column + 1) / kColumns;
            const float y0 = 1.0f - 2.0f * row / kRows, y1 = 1.0f - 2.0f * (row + 1) / kRows;
            // Every corner samples the texel centre: the quad program's border addressing fades
            // the edges of a stretched 1 x 1 texture.
            WorldQuadDesc quad{{0.25f, 0.25f, 0.25f, 1.0f}, {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}}, {0.5f, 0.5f, 0.5f, 0.5f}};
            queue_->addWorldQuad(white, 2, 0, &quad);
        }
    }
    ASSERT_EQ(queue_->quadRecords().size(), 2000u);
    const std::vector<uint32_t> pixels = drawFrame();
    (void)savePicture("FramePasses_quadGrid", pixels, kWidth, kHeight);
    const int expected = hdrToLdr(std::floor(0.25 * 255) / 255);
    int wrong = 0;
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const int x = (2 * column + 1) * kWidth / (2 * kColumns), y = (2 * row + 1) * kHeight / (2 * kRows);
            if (std::abs(static_cast<int>(at(pixels, kWidth, x, y) & 0xFF) - expected) > 1) ++wrong;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(FramePassesTest, TwoDimensionalRecordsBatchUpToSixteen) {
    identityCamera();
    RenderTexture* white = texture({0xFFFFFFFF}, 1, 1);
    const float uv[4][4] = {};
    const float color[4][4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    struct Case {
        int records;
        uint32_t calls;
        uint32_t triangles;
    };
    for (const Case c : {Case{1, 1, 2}, Case{2, 1, 8}, Case{16, 1, 16 * 2 + 15 * 4}, Case{17, 2, 16 * 2 + 15 * 4 + 2}}) {
        queue_->reset();
        for (int i = 0; i < c.records; ++i) {
            const float x = static_cast<float>(i) / 20.0f;
            const float corners[4][2] = {{x, 0}, {x + 0.04f, 0}, {x + 0.04f, 0.1f}, {x, 0.1f}};
            queue_->addQuad2DEx(corners, 0.5f, uv, color, white, nullptr, 0);
        }
        framePipeline->setTargetTexture(destination_, -1);
        framePipeline->sortQueue(queue_);
        resetDrawStats();
        framePipeline->draw2D();
        framePipeline->endFrame();
        EXPECT_EQ(drawStats.drawCalls, c.calls) << c.records << " records";
        EXPECT_EQ(drawStats.primitivesDrawn, c.triangles) << c.records << " records";
    }
}

TEST_F(FramePassesTest, StereoEyesAndZeroSeparation) {
    perspectiveCamera();
    const RenderCamera before = queue_->camera();
    (void)drawFrame();
    EXPECT_EQ(std::memcmp(&before, &queue_->camera(), sizeof(RenderCamera)), 0) << "a single view is left alone";

    const Tolm::Matrix44 projection = before.projection;
    Tolm::Matrix44 p1, p2;
    Tolm::Matrix34 v1, v2;
    stereoCameras(projection, before.view, 0.5f, 0.1f, p1, v1, p2, v2);
    const float d = 0.5f * 0.1f / projection.m[0][0];
    EXPECT_FLOAT_EQ(v1.m[0][3], d);
    EXPECT_FLOAT_EQ(v2.m[0][3], -d);
    // S(s) x P adds s x (row 3 of P) to row 0.
    for (int c = 0; c < 4; ++c) {
        EXPECT_FLOAT_EQ(p1.m[0][c], projection.m[0][c] - 0.1f * projection.m[3][c]);
        EXPECT_FLOAT_EQ(p2.m[0][c], projection.m[0][c] + 0.1f * projection.m[3][c]);
    }
    queue_->settings().stereoSeparation = 0.1f;
    (void)drawFrame();
    EXPECT_FLOAT_EQ(queue_->camera().view.m[0][3], d);
    EXPECT_FLOAT_EQ(queue_->secondCamera().view.m[0][3], -d);
}

TEST(DebugText, CharactersOutsideTheFontDrawNothingAndAdvance) {
    std::vector<ScreenVertex> vertices;
    const char text[] = {'A', '\n', static_cast<char>(200), 'B', 0};
    buildDebugText(text, vertices);
    ASSERT_EQ(vertices.size(), 12u);
    // 'B' is the fourth character: x = 3 x 0.0135 in 0..1 units, -1..1 in clip space.
    EXPECT_FLOAT_EQ(vertices[6].x, 3 * 0.0135f * 2 - 1);
    // 'A' (33 after 32) is cell column 1, row 4: u from 0.125.
    EXPECT_FLOAT_EQ(vertices[0].u, 0.125f);
    EXPECT_FLOAT_EQ(vertices[1].v, 4.0f / 12.0f);
}

// With the debug text atlas of the build in the engine folder.
class DebugTargetTest : public FramePassesTest {
protected:
    void prepareEngineFolder() override {
        FramePassesTest::prepareEngineFolder();
        std::filesystem::copy_file(std::filesystem::path(TOLM_RUN_DIR) / "Engine" / "Textures" / "devfont.png",
                                   engineFolder_ + "/Textures/devfont.png");
    }
};

// The debug target view, asked for at the end of a frame as an effect would: with another index,
// or none chosen, nothing is drawn; with its index the target covers the screen scaled, its
// centre is magnified, the caption is written in the corner where the text starts (0, 0 of the
// 0..1 screen units: bottom left), and drawing goes on into the final target.
TEST_F(DebugTargetTest, ViewDrawsOnlyTheChosenIndex) {
    perspectiveCamera();
    queue_->setClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    // 64 x 32: left half red, right half blue, the four centre texels green.
    RenderTarget source(64, 32, Gpu::Format::A8R8G8B8, "debug source", 0);
    fillTargetRect(&source, {0, 0, 32, 32}, 1.0f, 0.0f, 0.0f);
    fillTargetRect(&source, {32, 0, 64, 32}, 0.0f, 0.0f, 1.0f);
    fillTargetRect(&source, {31, 15, 33, 17}, 0.0f, 1.0f, 0.0f);
    const char* const label = "source";
    const char* returned = nullptr;
    bool finalBound = false;
    HookEffect viewer;
    viewer.onEnd = [&](RenderQueue&, FrameTargets& targets) {
        returned = framePipeline->debugShowTarget(3, &source, 0.5f, label);
        finalBound = dx9Context->currentColorTarget(0) == targets.finalColor->surface();
    };
    queue_->addEffect(&viewer);

    struct Case {
        int32_t chosen;
        bool drawn;
    };
    const std::vector<uint32_t> plain = drawFrame();
    for (const Case c : {Case{0, false}, Case{2, false}, Case{3, true}}) {
        SCOPED_TRACE(c.chosen);
        FramePipeline::debugTargetIndex = c.chosen;
        returned = nullptr;
        const std::vector<uint32_t> pixels = drawFrame();
        FramePipeline::debugTargetIndex = 0;
        EXPECT_EQ(returned, label);
        EXPECT_TRUE(finalBound);
        if (!c.drawn) {
            EXPECT_EQ(pixels, plain) << "nothing drawn";
            continue;
        }
        (void)savePicture("FramePasses_debugTarget", pixels, kWidth, kHeight);
        // Whole screen, colour x 0.5: red on the left, blue on the right.
        EXPECT_NEAR(static_cast<int>(at(pixels, kWidth, 40, 100) >> 16), 128, 1);
        EXPECT_EQ(at(pixels, kWidth, 40, 100) & 0xFFFF, 0u);
        EXPECT_NEAR(static_cast<int>(at(pixels, kWidth, 216, 100) & 0xFF), 128, 1);
        EXPECT_EQ(at(pixels, kWidth, 216, 100) >> 8, 0u);
        // 0.4 to 0.6 of the screen shows only the green centre texels.
        for (const auto& [x, y] : {std::pair{106, 60}, std::pair{150, 84}, std::pair{128, 72}}) {
            EXPECT_NEAR(static_cast<int>(at(pixels, kWidth, x, y) >> 8 & 0xFF), 128, 1) << x << ", " << y;
            EXPECT_EQ(at(pixels, kWidth, x, y) & 0xFF00FF, 0u) << x << ", " << y;
        }
        // "RT 3 (64x32): source", 20 glyphs 3.5 pixels apart in the bottom 3.6 rows: white
        // strokes over the red, nothing to its right.
        int lit = 0;
        for (int y = kHeight - 4; y < kHeight; ++y)
            for (int x = 0; x < 72; ++x) lit += (at(pixels, kWidth, x, y) & 0xFFFF) != 0;
        EXPECT_GT(lit, 20) << "caption";
        for (int y = kHeight - 4; y < kHeight; ++y) EXPECT_EQ(at(pixels, kWidth, 200, y), 0x000080u) << "row " << y;
    }
}

TEST_F(FramePassesTest, FrameBeforeAnyTargetIsSkipped) {
    Render_DX9 render;  // drives the fixture's pipeline; init is not called
    LogCapture log;
    resetDrawStats();
    render.renderQueue(queue_);
    render.renderQueue(queue_);
    const std::string text = log.text();
    EXPECT_EQ(drawStats.drawCalls, 0u);
    EXPECT_NE(text.find("before any target"), std::string::npos) << text;
    EXPECT_EQ(text.find("before any target"), text.rfind("before any target")) << "logged once";
    // The render mutex is free for another thread.
    auto other = std::async(std::launch::async, [] {
        RenderLock lock;
        return true;
    });
    ASSERT_EQ(other.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    // Once a target was chosen, a frame without a new one draws into it again.
    perspectiveCamera();
    addCube(0.0f, 0.0f, -6.0f, makeMaterial(solidTexture(0xFF808080u)));
    render.setTargetTexture(destination_, -1);
    render.renderQueue(queue_);
    render.setTargetTexture(nullptr, -1);
    resetDrawStats();
    render.renderQueue(queue_);
    EXPECT_GT(drawStats.drawCalls, 0u);
}

}  // namespace
}  // namespace Tolm_render::Test

namespace Tolm_render::Test {
namespace {

TEST_F(FramePassesTest, TwoDimensionalBlendModesFollowTheirFormulas) {
    identityCamera();
    RenderTexture* white = texture({0xFFFFFFFF}, 1, 1);
    const float s[4] = {0.8f, 0.4f, 0.2f, 0.5f};
    const float colors[4][4] = {{s[0], s[1], s[2], s[3]}, {s[0], s[1], s[2], s[3]}, {s[0], s[1], s[2], s[3]},
                                {s[0], s[1], s[2], s[3]}};
    const float uv[4][4] = {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}};
    for (int mode = 1; mode <= 5; ++mode) {
        const float x = 0.2f * static_cast<float>(mode - 1);
        const float corners[4][2] = {{x, 0}, {x + 0.2f, 0}, {x + 0.2f, 1}, {x, 1}};
        queue_->addQuad2DEx(corners, 0.5f, uv, colors, white, nullptr, mode);
    }
    const uint32_t background = Tolm::packColor(0.5f, 0.25f, 0.75f, 1.0f);
    framePipeline->setTargetTexture(destination_, -1);
    framePipeline->sortQueue(queue_);
    FrameTargets* t = framePipeline->targets();
    dx9Context->setRenderTargets(nullptr, t->finalColor->surface(), nullptr, nullptr, nullptr, false);
    dx9Context->setViewport({0, 0, kWidth, kHeight}, 0.0f, 1.0f);
    dx9Context->clear(true, false, false, background, 1.0f, 0);
    framePipeline->draw2D();
    const std::vector<uint32_t> pixels = readTarget(t->finalColor);
    framePipeline->endFrame();
    (void)savePicture("FramePasses_blendModes", pixels, kWidth, kHeight);

    for (int mode = 1; mode <= 5; ++mode) {
        const uint32_t got = at(pixels, kWidth, (2 * mode - 1) * kWidth / 10, kHeight / 2);
        const double a = std::floor(s[3] * 255) / 255;
        for (int c = 0; c < 3; ++c) {
            const double src = std::floor(s[c] * 255) / 255;
            const double dst = static_cast<double>(background >> (16 - 8 * c) & 0xFF) / 255;
            double expected = 0;
            switch (mode) {
                case 1: expected = src * a + dst * (1 - a); break;
                case 2: expected = src * a + dst; break;
                case 3: expected = src * dst; break;
                case 4: expected = 2 * src * dst; break;
                case 5: expected = src + dst * (1 - a); break;
            }
            const int value = static_cast<int>(got >> (16 - 8 * c) & 0xFF);
            EXPECT_NEAR(value, std::lround(std::min(expected, 1.0) * 255), 2) << "mode " << mode << " channel " << c;
        }
    }
}

TEST_F(FramePassesTest, WithoutHdrTheFinalTargetIsTheHdrTarget) {
    // The programs of a database built without HDR.
    useShaderDatabase(TOLM_HDR0_DATABASE);
    setGlobalShaderSettings({true, kHdrNone, 1.0f});
    delete framePipeline;
    RenderConfig ldr = config_;
    ldr.hdrMode = kHdrNone;
    framePipeline = new FramePipeline(ldr);

    perspectiveCamera();
    HookEffect ambient;
    ambient.onBegin = [](RenderQueue& queue, FrameTargets&) {
        queue.settings().ambient[0] = queue.settings().ambient[1] = queue.settings().ambient[2] = 0.5f;
        queue.settings().ambientPass = 1;
    };
    queue_->addEffect(&ambient);
    addCube(0.0f, 0.0f, -6.0f, makeMaterial(texture({0xFFFFFFFF}, 1, 1)));
    const std::vector<uint32_t> pixels = drawFrame();
    (void)savePicture("FramePasses_withoutHdr", pixels, kWidth, kHeight);
    FrameTargets* t = framePipeline->targets();
    EXPECT_EQ(t->hdrColor, t->finalColor);
    EXPECT_EQ(t->hdrConfigTarget, nullptr);
    EXPECT_FALSE(framePipeline->hdrResolveNeeded());
    EXPECT_EQ(t->screenCopy->format(), t->finalColor->format());
    // The colour pass writes the displayed value itself: no curve.
    const double lit = std::floor(0.5 * 255) / 255 * 0.5;
    EXPECT_NEAR(static_cast<int>(at(pixels, kWidth, 128, 72) & 0xFF), std::lround(lit * 255), 1);
}

}  // namespace
}  // namespace Tolm_render::Test
