// The shell's texts in the sample fonts of the run folder (data/fonts.dat over the pages that
// tolm-font makes), drawn through the whole path at 1280 x 720: the keep-alive's dots through the
// engine's frame and its render queue, and drawText through the scene frame; both rendered by
// the frame pipeline and read back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "FrameFixture.h"
#include "draw2d/BitmapFont.h"
#include "engine/math/Screen.h"
#include "frame/Engine.h"
#include "frame/FakeRender.h"
#include "game/shell/IdleScreen.h"
#include "render/RenderView.h"
#include "game/shell/Fonts.h"
#include "game/shell/Modul.h"
#include "game/shell/ShellClock.h"
#include "game/shell/StartupSettings.h"
#include "render/DeferredRelease.h"
#include "render/RenderWindow.h"
#include "render/Render_DX9.h"
#include "scene/SceneFrame.h"

namespace Tolm_render::Test {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kScreenWidth = 1280;
constexpr int32_t kScreenHeight = 720;
// Screen space is 2 units high.
constexpr double kPixelsPerUnit = kScreenHeight / 2.0;

fs::path runFolder() {
    const char* bin = std::getenv("TOLM_BIN");
    return bin != nullptr ? fs::path(bin).parent_path() / "run" : fs::path(TOLM_RUN_DIR);
}

// A queue of the engine's that keeps its 2D records on the processor and touches no device.
class CaptureQueue final : public RenderQueue {
public:
    CaptureQueue() : RenderQueue(0, false) {}
    void lockBuffers() override {}
    void unlockBuffers() override {}
};

// The engine's renderer: each frame it is given, its 2D quads are kept.
class CaptureRender final : public Tolm::Test::StubRender {
public:
    RenderQueue* createRenderQueue() override { return new CaptureQueue; }
    void renderQueue(RenderQueue* queue) override {
        std::lock_guard lock(mutex);
        frames.push_back(queue->quads2D());
    }
    std::mutex mutex;
    std::vector<std::vector<Quad2D>> frames;
};

CaptureRender* captureRender = nullptr;
IRender* makeCaptureRender(const Tolm::RenderParams&) { return captureRender; }

int64_t fakeNow = 0;
int64_t fakeClock() { return fakeNow; }

// Ink of a frame: pixels whose green channel passes the threshold.
struct Ink {
    int left = kScreenWidth, right = -1, top = kScreenHeight, bottom = -1;
    int blobs = 0;                                // runs of inked columns
    std::vector<std::pair<int, int>> blobColumns;  // first and last column of each run
    double centreX() const { return (left + right + 1) / 2.0; }
};
Ink inkIn(const std::vector<uint32_t>& pixels, int top = 0, int bottom = kScreenHeight) {
    Ink ink;
    bool previous = false;
    for (int x = 0; x < kScreenWidth; ++x) {
        bool column = false;
        for (int y = top; y < bottom; ++y) {
            if ((pixels[static_cast<size_t>(y * kScreenWidth + x)] >> 8 & 0xFF) <= 96) continue;
            column = true;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
        if (column && !previous) {
            ++ink.blobs;
            ink.blobColumns.push_back({x, x});
        }
        if (column) ink.blobColumns.back().second = x;
        previous = column;
    }
    return ink;
}

class ShellTextFrameTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        if (HasFatalFailure()) return;
        setRender(&render_);
        deferredRelease(destination_);
        destination_ =
            dx9Context->createTexture(kTexture2D, 1, kTextureRenderTarget, kScreenWidth, kScreenHeight, "screen");
        ASSERT_NE(destination_, nullptr);
        window_.desc().width = kScreenWidth;
        window_.desc().height = kScreenHeight;
        Tolm::renderViews[0].setWindow(&window_);
        Tolm::screenAspect = static_cast<float>(kScreenWidth) / kScreenHeight;
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldCwd_ = cwd;
        ASSERT_EQ(chdir(runFolder().c_str()), 0) << runFolder();
        Tolm::loadFonts(Tolm::kUiScale);
        ASSERT_EQ(Tolm::fontTable.count(u"WhiteStd"), 1u) << "data/fonts.dat of " << runFolder();
        whiteStd_ = Tolm::fontTable.at(u"WhiteStd");
        ASSERT_NE(whiteStd_.font, nullptr);
        ASSERT_GT(whiteStd_.font->glyphCount(), 90);
    }
    void TearDown() override {
        Tolm::releaseFonts();
        EXPECT_EQ(chdir(oldCwd_.c_str()), 0);
        Tolm::renderViews[0].setWindow(nullptr);
        setRender(nullptr);
        FrameTest::TearDown();
    }

    // The line height of a font record at 16:9, in pixels.
    static double lineHeightPixels(const Tolm::FontRecord& record) { return 2.0 * record.size * kPixelsPerUnit; }
    // Each line of drawText starts with a space: its advance in pixels.
    double spacePixels(const Tolm::FontRecord& record) const {
        const Tolm::FontMetrics& m = record.font->metrics();
        const Tolm::Glyph* space = record.font->find(' ');
        const double scale = lineHeightPixels(record) / (m.ascent + m.descent) * record.widthFactor;
        return space != nullptr ? (space->advance + m.letterSpacing) * scale : 0.0;
    }

    std::vector<uint32_t> renderScreen(const std::string& name, std::string& path) {
        std::vector<uint32_t> pixels = drawFrame(kScreenWidth, kScreenHeight);
        path = savePicture(name, pixels, kScreenWidth, kScreenHeight);
        return pixels;
    }

    Render_DX9 render_;  // not started: the font pages go to the fixture's device context
    RenderWindow window_;
    Tolm::FontRecord whiteStd_;
    std::string oldCwd_;
};

TEST_F(ShellTextFrameTest, KeepAliveDotsAreDrawnCentredInWhiteStd) {
    CaptureRender capture;
    captureRender = &capture;
    Tolm::Engine::setRenderFactory(&makeCaptureRender);
    Tolm::EngineConfig config;
    config.windows[0] = {nullptr, 1, kScreenWidth, kScreenHeight, 1.0f, 0};
    ASSERT_TRUE(Tolm::engine.start(config));
    Tolm::setShellClockForTests(&fakeClock);
    resetRunLoopForTests();
    fakeNow = 0;
    // A dots frame at most every 2.5 s: each call comes later than that.
    for (int i = 1; i <= 3; ++i) {
        fakeNow += 2600000;
        loadingKeepAlive(0);
        EXPECT_EQ(keepAliveDots(), i);
    }
    Tolm::engine.shutdown();
    Tolm::Engine::setRenderFactory(nullptr);
    Tolm::setShellClockForTests(nullptr);
    resetRunLoopForTests();
    captureRender = nullptr;
    Tolm::renderViews[0].setWindow(&window_);
    ASSERT_EQ(capture.frames.size(), 3u);

    const double line = lineHeightPixels(whiteStd_);
    for (int dots = 1; dots <= 3; ++dots) {
        SCOPED_TRACE(dots);
        // The engine's queue for this frame, replayed into the pipeline's queue as it was filled.
        queue_->reset();
        queue_->setClearColor(0, 0, 0, 1);
        const std::vector<Quad2D>& quads = capture.frames[static_cast<size_t>(dots - 1)];
        // A quad a character, the line's leading space included.
        ASSERT_EQ(quads.size(), static_cast<size_t>(dots + 1));
        for (const Quad2D& quad : quads) {
            float corners[4][2], texCoords[4][4], colours[4][4];
            for (int i = 0; i < 4; ++i) {
                const Quad2DVertex& v = quad.vertices[i];
                corners[i][0] = v.x;
                corners[i][1] = v.y;
                std::copy(v.uv, v.uv + 4, texCoords[i]);
                // The queue keeps the colour packed as ARGB.
                const int shifts[4] = {16, 8, 0, 24};
                for (int c = 0; c < 4; ++c) colours[i][c] = static_cast<float>(v.color >> shifts[c] & 0xFF) / 255.0f;
            }
            queue_->addQuad2DEx(corners, quad.vertices[0].z, texCoords, colours, quad.first, quad.second, quad.flags);
        }
        std::string path;
        const std::vector<uint32_t> pixels = renderScreen("KeepAlive_dots" + std::to_string(dots), path);
        const Ink ink = inkIn(pixels);
        EXPECT_EQ(ink.blobs, dots) << path;
        // White on black, centred across the screen (the line's leading space shifts the dots
        // right by half its advance) and on a line centred down it.
        EXPECT_NEAR(ink.centreX(), kScreenWidth / 2.0 + spacePixels(whiteStd_) / 2.0, 2.0) << path;
        EXPECT_GE(ink.top, kScreenHeight / 2.0 - line / 2.0) << path;
        EXPECT_LE(ink.bottom, kScreenHeight / 2.0 + line / 2.0) << path;
        EXPECT_GT(ink.bottom, kScreenHeight / 2.0) << "dots sit on the baseline, below the middle: " << path;
        const auto [dotLeft, dotRight] = ink.blobColumns[0];
        const uint32_t middle =
            pixels[static_cast<size_t>((ink.top + ink.bottom) / 2 * kScreenWidth + (dotLeft + dotRight) / 2)];
        // White: grey at the full level, less only where the scaled-down glyph's edge blends in.
        EXPECT_EQ(middle >> 16 & 0xFF, middle & 0xFF) << path;
        EXPECT_EQ(middle >> 8 & 0xFF, middle & 0xFF) << path;
        EXPECT_GE(middle & 0xFF, 200u) << path;
    }
}

TEST_F(ShellTextFrameTest, DrawTextWrapsAtBarsAndAlignsInItsRectangle) {
    queue_->reset();
    queue_->setClearColor(0, 0, 0, 1);
    // Screen space: [-16/9, 16/9] x [-1, 1], y down.
    const Tolm::Rect centred{-1.0f, -0.9f, 2.0f, 0.6f};
    const Tolm::Rect left{-1.6f, 0.2f, 1.2f, 0.3f};
    const Tolm::Rect right{0.4f, 0.2f, 1.2f, 0.3f};
    Tolm::beginSceneFrame(nullptr, queue_);
    Tolm::drawText(u"Tolm|Tolm", whiteStd_, centred, 0, true, 1.0f, 0, 1, 1, 1);
    Tolm::drawText(u"Tolm", whiteStd_, left, 1, false, 1.0f, 0, 1, 1, 1);
    Tolm::drawText(u"Tolm", whiteStd_, right, -1, false, 1.0f, 0, 1, 1, 1);
    Tolm::endSceneFrame();
    std::string path;
    const std::vector<uint32_t> pixels = renderScreen("DrawText_aligned", path);

    const auto toPixelX = [](float x) { return (x + Tolm::screenAspect) * kPixelsPerUnit; };
    const auto toPixelY = [](float y) { return (y + 1.0) * kPixelsPerUnit; };
    const double line = lineHeightPixels(whiteStd_);
    const double space = spacePixels(whiteStd_);

    // "|" breaks the line: the same word twice, one line height apart, the pair centred in the
    // rectangle's height and each line across its width.
    const double blockTop = toPixelY(centred.y) + (centred.height * kPixelsPerUnit - 2 * line) / 2;
    const Ink first = inkIn(pixels, static_cast<int>(blockTop), static_cast<int>(blockTop + line));
    const Ink second = inkIn(pixels, static_cast<int>(blockTop + line), static_cast<int>(blockTop + 2 * line));
    ASSERT_EQ(first.blobs, 4) << path;
    ASSERT_EQ(second.blobs, 4) << path;
    EXPECT_NEAR(second.top - first.top, line, 1.0) << path;
    EXPECT_EQ(second.left, first.left) << path;
    EXPECT_EQ(second.right, first.right) << path;
    EXPECT_NEAR(first.centreX(), toPixelX(centred.x + centred.width / 2) + space / 2, 3.0) << path;
    // Glyphs show their shapes, not their boxes: the middle of the "o" is empty.
    const auto [oLeft, oRight] = first.blobColumns[1];
    int oTop = kScreenHeight, oBottom = -1;
    for (int y = first.top; y <= first.bottom; ++y)
        if ((pixels[static_cast<size_t>(y * kScreenWidth + (oLeft + oRight) / 2)] >> 8 & 0xFF) > 96) {
            oTop = std::min(oTop, y);
            oBottom = std::max(oBottom, y);
        }
    EXPECT_LT(pixels[static_cast<size_t>((oTop + oBottom) / 2 * kScreenWidth + (oLeft + oRight) / 2)] >> 8 & 0xFF, 64u)
        << path;
    const Ink above = inkIn(pixels, 0, static_cast<int>(blockTop));
    EXPECT_EQ(above.right, -1) << "nothing above the centred pair: " << path;

    // Left-aligned text starts one space into its rectangle, right-aligned text ends at its
    // rectangle's right edge (less the last letter's spacing after its ink).
    const int top = static_cast<int>(toPixelY(left.y)), bottom = static_cast<int>(toPixelY(left.y) + line);
    const Ink leftInk = inkIn(pixels, top, bottom);
    EXPECT_EQ(leftInk.blobs, 8) << "both words on the line: " << path;
    EXPECT_NEAR(leftInk.left, toPixelX(left.x) + space, 4.0) << path;
    EXPECT_LE(leftInk.right, toPixelX(right.x + right.width)) << path;
    EXPECT_NEAR(leftInk.right, toPixelX(right.x + right.width), 6.0) << path;
    EXPECT_NEAR(leftInk.top, first.top + (toPixelY(left.y) - blockTop), 1.0) << "top of the rectangle: " << path;
}

// The layouts are 16:9 canvases fitted into the screen: on a narrower screen the canvas and
// its texts shrink together, on a wider one the canvas keeps the screen's height and so do the
// texts; a line's height is the same share of the canvas on every screen shape.
TEST_F(ShellTextFrameTest, TextKeepsItsShareOfTheLayoutOnEveryScreenShape) {
    struct Shape {
        const char* name;
        int32_t width;
    };
    const double canvasLine = lineHeightPixels(whiteStd_) / kScreenHeight;
    for (const Shape shape : {Shape{"16x9", 1280}, Shape{"4x3", 960}, Shape{"21x9", 1680}, Shape{"32x9", 2560}}) {
        SCOPED_TRACE(shape.name);
        window_.desc().width = shape.width;
        Tolm::screenAspect = static_cast<float>(shape.width) / kScreenHeight;
        queue_->reset();
        queue_->setClearColor(0, 0, 0, 1);
        // Two lines, centred on the screen's middle row.
        Tolm::beginSceneFrame(nullptr, queue_);
        Tolm::drawText(u"Tolm|Tolm", whiteStd_, {-1.0f, -0.5f, 2.0f, 1.0f}, 0, true, 1.0f, 0, 1, 1, 1);
        Tolm::endSceneFrame();
        RenderTexture* screen =
            dx9Context->createTexture(kTexture2D, 1, kTextureRenderTarget, shape.width, kScreenHeight, "shaped");
        ASSERT_NE(screen, nullptr);
        textures_.push_back(screen);
        std::swap(destination_, textures_.back());
        const std::vector<uint32_t> pixels = drawFrame(shape.width, kScreenHeight);
        std::swap(destination_, textures_.back());
        const std::string path = savePicture(std::string("DrawText_shape_") + shape.name, pixels, shape.width,
                                             kScreenHeight);
        const auto firstInkedRow = [&](int from, int to) {
            for (int y = from; y < to; ++y)
                for (int x = 0; x < shape.width; ++x)
                    if ((pixels[static_cast<size_t>(y * shape.width + x)] >> 8 & 0xFF) > 96) return y;
            return -1;
        };
        const int firstTop = firstInkedRow(0, kScreenHeight / 2);
        const int secondTop = firstInkedRow(kScreenHeight / 2, kScreenHeight);
        ASSERT_GE(firstTop, 0) << path;
        ASSERT_GE(secondTop, 0) << path;
        const Tolm::Rect canvas = Tolm::canvasToScreen({0.0f, 0.0f, 1.0f, 1.0f}, Tolm::kUiScale);
        const double canvasPixels = canvas.height * kPixelsPerUnit;
        EXPECT_NEAR(secondTop - firstTop, canvasLine * canvasPixels, 1.5) << path;
    }
    window_.desc().width = kScreenWidth;
    Tolm::screenAspect = static_cast<float>(kScreenWidth) / kScreenHeight;
}

// A screen that draws nothing of its own.
using EmptyScreen = IdleScreen;

TEST_F(ShellTextFrameTest, CompressorReadoutFollowsItsSettingInBonus) {
    EmptyScreen screen;
    std::string path;
    for (const bool readout : {false, true}) {
        SCOPED_TRACE(readout);
        Tolm::startupSettings.compressorReadout = readout;
        queue_->reset();
        queue_->setClearColor(0, 0, 0, 1);
        Tolm::beginSceneFrame(nullptr, queue_);
        screen.renderChain();
        Tolm::endSceneFrame();
        Tolm::startupSettings.compressorReadout = false;
        const std::vector<uint32_t> pixels = renderScreen("CompressorReadout", path);
        const Ink ink = inkIn(pixels);
        if (!readout) {
            EXPECT_EQ(ink.right, -1) << path;
            continue;
        }
        // Both lines at 0.8 of Bonus's size, stacked from the row of y = -0.8 and starting at the
        // left margin, so neither covers the other nor runs off the screen.
        const Tolm::FontRecord& bonus = Tolm::fontTable.at(u"Bonus");
        const double line = 0.8 * lineHeightPixels(bonus);
        const double row = (1.0 - 0.8) * kPixelsPerUnit;
        EXPECT_GE(ink.top, row - line / 2) << path;
        EXPECT_GT(ink.bottom - ink.top, line) << "the two lines are drawn one over the other; " << path;
        // The first glyph stands a few pixels right of the margin by its own bearing.
        EXPECT_GE(ink.left, 0.05 * kPixelsPerUnit) << path;
        EXPECT_LE(ink.left, 0.05 * kPixelsPerUnit + 12.0) << path;
    }
}

}  // namespace
}  // namespace Tolm_render::Test
