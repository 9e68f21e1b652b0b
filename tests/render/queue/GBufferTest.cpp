// The G-buffer the depth pass writes and the passes that read it, drawn through the built
// shader database and read back: view depth and normals, the half-size depth downsample, the
// colour pass at depth EQUAL, and the clip planes of the queue's camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "PipelineFixture.h"
#include "render/DeferredRelease.h"
#include "render/materials/Material.h"
#include "render/programs/FrameValues.h"
#include "render/programs/MeshPassPrograms.h"
#include "render/programs/QuadPrograms.h"
#include "render/programs/ScreenPrograms.h"
#include "render/queue/RenderQueue.h"
#include "render/shaders/NamePool.h"

namespace Tolm_render::Test {
namespace {

namespace Gpu = Tolm::Gpu;
using Tolm::Vec3;

// Draws one tilted plane into a G-buffer, reads the targets back to the CPU and checks them
// against the same plane worked out by ray intersection. SetUp makes the targets and the material,
// and drawDepthPass fills depth, normals and float depth; three of the tests start with it because
// they read or bind what it left. One of them feeds those targets to the half-size pass, another
// draws the plane again over the same depth surface. The last test needs no depth pass: it builds
// its own render queue and samples the picture drawn from it.
constexpr float kNear = 1.0f;
constexpr float kFar = 100.0f;
constexpr float kFov = std::numbers::pi_v<float> / 2;  // tan(fov / 2) = 1
constexpr float kFullUv[4] = {0, 0, 1, 1};

Vec3 unit(Vec3 v) {
    v.normalize();
    return v;
}

// A plane tilted towards the camera, 5 units in front of it, as a quad in view space.
struct TiltedPlane {
    // Normalised, this is about (0, 0.447, 0.894). It has to stay ahead of offset, which is
    // initialised from it and becomes about -4.472.
    Vec3 normal = unit(Vec3{0.0f, 0.5f, 1.0f});
    float offset = -5.0f * normal.z;  // dot(normal, p) = offset through (0, 0, -5)
    float x0 = -3.0f, x1 = 1.0f, y0 = -1.5f, y1 = 3.0f;

    // Solves the plane equation for z, so normal.z must not be zero. At y = 3 the result is -6.5
    // and at y = -1.5 it is -4.25: the quad lies between 4.25 and 6.5 units of view depth.
    Vec3 point(float x, float y) const { return {x, y, (offset - normal.y * y - normal.x * x) / normal.z}; }
    // The view depth where the ray through a pixel centre meets the plane (pixel centres lie on
    // integer target coordinates), or -1 when it misses the quad by more than a margin.
    double depthAt(int px, int py, int size, double margin) const {
        const double dx = 2.0 * px / size - 1.0, dy = 1.0 - 2.0 * py / size;  // tan(fov / 2) = 1
        // Puts the ray t * (dx, dy, -1) into the plane equation and solves for t. As the ray's z
        // is -1, t is itself the view depth: at the centre dx = dy = 0 and t = -4.472 / -0.894 =
        // 5.
        const double t = offset / (normal.x * dx + normal.y * dy - normal.z);
        const double x = t * dx, y = t * dy;
        // A positive margin widens the quad, a negative one shrinks it. Pixels on the border are
        // thereby left undecided: a drawn pixel must hit the wider quad, an undrawn one must miss
        // the smaller.
        if (x < x0 - margin || x > x1 + margin || y < y0 - margin || y > y1 + margin) return -1.0;
        return t;
    }
};

class GBufferTest : public PipelineTest {
protected:
    void SetUp() override {
        PipelineTest::SetUp();
        // A failed ASSERT leaves only the base SetUp, so it has to be noticed here before device_
        // is used.
        if (HasFatalFailure()) return;
        setCamera(kFov, kNear, kFar);
        depth_ = device_->createDepthStencilSurface(kSize, kSize, Gpu::Format::D24S8);
        normal_ = renderTarget(Gpu::Format::A8R8G8B8);
        floatDepth_ = renderTarget(Gpu::Format::R32F);
        white_ = solidTexture(0xFFFFFFFF);
        MaterialDesc desc;
        desc.properties = {{"shader", "mat_Common.fx"}, {"name", "plane"}};
        MaterialParam diffuse;
        diffuse.name = internName("TexDiffuse");
        diffuse.type = MaterialParam::kTexture;
        diffuse.texture.texture = white_;
        MaterialParam params;
        params.name = internName("MatParams");
        params.vector[0] = params.vector[1] = params.vector[2] = 1.0f;
        params.vector[3] = 0.5f;  // specular power
        desc.params = {diffuse, params};
        ASSERT_TRUE(material_.readDesc(desc));
    }
    void TearDown() override {
        if (floatDepth_) floatDepth_->release();
        if (normal_) normal_->release();
        if (depth_) depth_->release();
        // The white texture is given up through the deferred release, not by a direct release() as
        // the device objects above are.
        if (white_) deferredRelease(white_);
        PipelineTest::TearDown();
    }

    // Draws with whatever program, targets and states are bound, so callers set those first. The
    // depth and colour passes share it because depth EQUAL can only match when both submit
    // identical vertices.
    void drawPlane() {
        static const VertexElement elements[] = {{kUsagePosition, kDeclFloat3}, {kUsageNormal, kDeclFloat3}, {kUsageEnd, 0}};
        const VertexElement* lists[4] = {elements, nullptr, nullptr, nullptr};
        dx9Context->setVertexDeclaration(dx9Context->getVertexDeclaration(lists));
        const Vec3 corners[4] = {plane_.point(plane_.x0, plane_.y1), plane_.point(plane_.x1, plane_.y1),
                                 plane_.point(plane_.x1, plane_.y0), plane_.point(plane_.x0, plane_.y0)};
        const int order[6] = {0, 1, 2, 0, 2, 3};
        float v[36];
        for (int i = 0; i < 6; ++i) {
            const Vec3& p = corners[order[i]];
            // Position then normal, six floats, make the 24-byte stride passed below; six such
            // vertices fill the 36 floats of v.
            const float vertex[6] = {p.x, p.y, p.z, plane_.normal.x, plane_.normal.y, plane_.normal.z};
            std::copy(vertex, vertex + 6, v + i * 6);
        }
        dx9Context->drawPrimitiveUP(Gpu::PrimitiveType::TriangleList, 2, v, 24);
    }

    // The G-buffer pass: clear, fill "FloatDepth" with the far distance, then the plane
    // through the depth/normal program.
    void drawDepthPass() {
        Gpu::Surface* normal = normal_->surfaceLevel(0);
        Gpu::Surface* floatDepth = floatDepth_->surfaceLevel(0);
        dx9Context->setRenderTargets(depth_, normal, floatDepth, nullptr, nullptr, false);
        dx9Context->clear(true, true, true, 0, 1.0f, 0);
        dx9Context->setRenderTargets(depth_, floatDepth, nullptr, nullptr, nullptr, false);
        // The rectangle lies at depth 0.5. If it were written to the depth surface, the plane
        // would be rejected afterwards, since its own buffer depth starts at about 0.77.
        dx9Context->setDepthTest(false, Gpu::Cmp::Always);
        dx9Context->setDepthWrite(false);
        dx9Context->setCullMode(kCullNone);
        dx9Context->setBlend(BlendState{});
        ShaderProgram* fill = dx9Context->programs().fill->get();
        ASSERT_TRUE(fill->isReady());
        fill->apply();
        const float far4[4] = {kFar, kFar, kFar, kFar};
        fill->setConstants(0, far4, 1);
        drawClipRect(-1, -1, 1, 1, 0.5f, kFullUv);

        dx9Context->setRenderTargets(depth_, normal, floatDepth, nullptr, nullptr, false);
        dx9Context->setDepthTest(true, Gpu::Cmp::LessEqual);
        dx9Context->setDepthWrite(true);
        ZPassProgramSet zPass(*dx9Context->programs().zPass);
        DrawItem item;
        item.material = &material_;
        ASSERT_TRUE(zPass.apply(frame_, 0, &material_, item));
        drawPlane();
        normal->release();
        floatDepth->release();
    }

    TiltedPlane plane_;
    // Written by drawDepthPass and bound again by the colour pass, which tests against it, so
    // nothing may clear it in between.
    Gpu::Surface* depth_ = nullptr;
    Gpu::Texture* normal_ = nullptr;
    Gpu::Texture* floatDepth_ = nullptr;
    RenderTexture* white_ = nullptr;
    Material material_;
};

TEST_F(GBufferTest, DepthPassWritesViewDepthAndViewNormal) {
    drawDepthPass();
    Gpu::Surface* floatDepth = floatDepth_->surfaceLevel(0);
    Gpu::Surface* normal = normal_->surfaceLevel(0);
    const std::vector<float> depths = readFloats(floatDepth);
    const std::vector<uint32_t> normals = readSurface(normal);
    floatDepth->release();
    normal->release();
    saveFloatPicture("depth_pass_float_depth", depths, 1, 12.0f, kSize, kSize);
    savePicture("depth_pass_normal", normals, kSize, kSize);
    ASSERT_EQ(depths.size(), static_cast<size_t>(kSize * kSize));

    int covered = 0;
    double worstDepth = 0.0, worstAngle = 0.0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float stored = depths[static_cast<size_t>(y * kSize + x)];
            // The exact comparison holds because the fill wrote kFar itself and the plane is
            // nowhere deeper than 6.5.
            if (stored == kFar) {  // uncovered pixels keep the far distance
                EXPECT_LT(plane_.depthAt(x, y, kSize, -0.1), 0.0) << "pixel " << x << ", " << y << " not drawn";
                continue;
            }
            ++covered;
            const double expected = plane_.depthAt(x, y, kSize, 0.1);
            ASSERT_GT(expected, 0.0) << "pixel " << x << ", " << y << " drawn off the plane";
            worstDepth = std::max(worstDepth, std::fabs(stored - expected) / expected);
            const uint32_t n = normals[static_cast<size_t>(y * kSize + x)];
            // Maps each byte from 0..255 back to -1..1, with x in red, y in green and z in blue.
            // The plane's y of 0.447 is stored as about 185, which decodes to 0.451; such rounding
            // is why the vector is normalised again.
            Vec3 decoded{((n >> 16 & 0xFF) / 255.0f) * 2 - 1, ((n >> 8 & 0xFF) / 255.0f) * 2 - 1, ((n & 0xFF) / 255.0f) * 2 - 1};
            decoded = unit(decoded);
            // Rounding can push the dot product just past 1, where acos gives NaN, hence the
            // clamp.
            const double angle = std::acos(std::clamp(static_cast<double>(Tolm::dot(decoded, plane_.normal)), -1.0, 1.0));
            worstAngle = std::max(worstAngle, angle * 180.0 / std::numbers::pi);
            // Alpha carries the material's specular power: 0.5 * 255 = 127.5, which may be stored
            // as 127 or 128.
            EXPECT_NEAR(static_cast<int>(n >> 24), 128, 1) << "specular at " << x << ", " << y;
        }
    }
    // The plane must cover a fair part of the picture and leave a fair part free, so that both
    // branches of the loop were really tried.
    EXPECT_GT(covered, 600);
    EXPECT_LT(covered, kSize * kSize - 600);
    EXPECT_LT(worstDepth, 1e-5);
    EXPECT_LT(worstAngle, 1.0);
}

// Per 2 x 2 block of the half-size target: a rectangle at a depth, for the depth probes.
void drawBlockRects(const std::vector<float>& depths, int size) {
    std::vector<float> v;
    v.reserve(static_cast<size_t>(size * size) * 30);
    for (int by = 0; by < size; ++by) {
        for (int bx = 0; bx < size; ++bx) {
            const float x0 = 2.0f * bx / size - 1, x1 = 2.0f * (bx + 1) / size - 1;
            const float y1 = 1 - 2.0f * by / size, y0 = 1 - 2.0f * (by + 1) / size;
            // Half a pixel inwards, so each rectangle covers exactly its own pixel centre.
            const float h = 0.5f / size;
            const float z = -depths[static_cast<size_t>(by * size + bx)];
            const float corners[6][2] = {{x0 + h, y0 + h}, {x0 + h, y1 + h}, {x1 + h, y1 + h},
                                         {x0 + h, y0 + h}, {x1 + h, y1 + h}, {x1 + h, y0 + h}};
            for (const auto& c : corners) v.insert(v.end(), {c[0] - h, c[1] - h, z, 0.0f, 0.0f});
        }
    }
    static const VertexElement elements[] = {{kUsagePosition, kDeclFloat3}, {kUsageTexCoord0, kDeclFloat2}, {kUsageEnd, 0}};
    const VertexElement* lists[4] = {elements, nullptr, nullptr, nullptr};
    dx9Context->setVertexDeclaration(dx9Context->getVertexDeclaration(lists));
    dx9Context->drawPrimitiveUP(Gpu::PrimitiveType::TriangleList, static_cast<uint32_t>(size * size * 2), v.data(), 20);
}

// Works out the nearest depth of each block on the CPU and holds the pass to it twice: in the
// packed colour, which is read back, and in the depth surface, which is probed with rectangles.
TEST_F(GBufferTest, DownsampleKeepsTheNearestDepthOfEachBlock) {
    drawDepthPass();
    constexpr int kHalf = kSize / 2;
    Gpu::Surface* floatDepth = floatDepth_->surfaceLevel(0);
    const std::vector<float> full = readFloats(floatDepth);
    floatDepth->release();

    Gpu::Surface* downDepth = device_->createDepthStencilSurface(kHalf, kHalf, Gpu::Format::D24S8);
    Gpu::Texture* downColor = renderTarget(Gpu::Format::A32B32G32R32F, kHalf, kHalf);
    Gpu::Surface* downSurface = downColor->surfaceLevel(0);
    dx9Context->setRenderTargets(downDepth, downSurface, nullptr, nullptr, nullptr, false);
    dx9Context->clear(true, true, true, 0, 1.0f, 0);
    // Direct3D 9 writes depth only while the depth test is enabled. The surface was cleared to
    // 1.0, so LESSEQUAL lets the whole range through.
    dx9Context->setDepthTest(true, Gpu::Cmp::LessEqual);
    dx9Context->setDepthWrite(true);
    // The colour holds the depth packed over this range (hi + lo / 255 of it, in red and green).
    constexpr float kRange = 250.0f;
    const float ao[4] = {kRange, kRange / 255, 1 / kRange, 0};
    ASSERT_TRUE(applyDownsampleProgram(frame_, floatDepth_, normal_, ao, kSize, kSize));
    // The program finds each block by its pixel position, whatever the coordinates.
    const float shift = 0.5f / kHalf;
    const float uv[4] = {shift, shift, 1 + shift, 1 + shift};
    drawClipRect(-1, -1, 1, 1, 0.0f, uv);

    const std::vector<float> down = readFloats(downSurface);
    ASSERT_EQ(down.size(), static_cast<size_t>(kHalf * kHalf * 4));
    std::vector<float> unpacked(static_cast<size_t>(kHalf * kHalf));
    // Adds the coarse and fine parts: red 5 / 255 and green 0.1 give 4.902 + 0.098 = 5 units.
    for (size_t i = 0; i < unpacked.size(); ++i) unpacked[i] = down[i * 4] * kRange + down[i * 4 + 1] * kRange / 255;
    saveFloatPicture("downsampled_view_depth", unpacked, 1, 12.0f, kHalf, kHalf);
    std::vector<float> expectedBuffer(static_cast<size_t>(kHalf * kHalf));
    for (int by = 0; by < kHalf; ++by) {
        for (int bx = 0; bx < kHalf; ++bx) {
            float nearest = kFar;
            // j / 2 is the row inside the block and j % 2 the column, so block (3, 1) reads
            // columns 6 and 7 of rows 2 and 3. A block without any plane keeps kFar.
            for (int j = 0; j < 4; ++j)
                nearest = std::min(nearest, full[static_cast<size_t>((2 * by + j / 2) * kSize + 2 * bx + j % 2)]);
            const size_t i = static_cast<size_t>(by * kHalf + bx);
            ASSERT_NEAR(unpacked[i], nearest, nearest * 1e-5f) << "block " << bx << ", " << by;
            // Turns view depth into the value a perspective depth buffer holds: 1 unit gives 0,
            // 100 units give 1 and 5 units give (20 - 100) / -99, about 0.808.
            expectedBuffer[i] = static_cast<float>((double(kNear) * kFar / nearest - kFar) / (double(kNear) - kFar));
        }
    }

    // The depth surface: a rectangle just in front of each block's expected value passes LESS,
    // one just behind it (or at the far plane) passes GREATEREQUAL; together they paint yellow.
    Gpu::Texture* probe = renderTarget(Gpu::Format::A8R8G8B8, kHalf, kHalf);
    Gpu::Surface* probeSurface = probe->surfaceLevel(0);
    dx9Context->setRenderTargets(downDepth, probeSurface, nullptr, nullptr, nullptr, false);
    dx9Context->clear(true, false, false, 0, 1.0f, 0);
    // The red rectangles must leave the stored depth alone, because the green ones are tested
    // against the same values.
    dx9Context->setDepthWrite(false);
    // The colours have to add up; without blending green would replace red and no pixel could show
    // that both tests passed.
    dx9Context->setBlend({true, 0, 1, 1, 1, 1});
    ShaderProgram* fill = dx9Context->programs().fill->get();
    fill->apply();
    // Half the width of the accepted band, in buffer depth. At 5 units it amounts to about 0.0012
    // units of view distance.
    constexpr float kEpsilon = 5e-5f;
    std::vector<float> probeDepths(expectedBuffer.size());
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
    fill->setConstants(0, red, 1);
    dx9Context->setDepthTest(true, Gpu::Cmp::Less);
    // Red appears only where the stored depth is beyond this value, so missing red means the
    // surface holds something too near.
    for (size_t i = 0; i < probeDepths.size(); ++i) probeDepths[i] = expectedBuffer[i] - kEpsilon;
    drawBlockRects(probeDepths, kHalf);
    fill->setConstants(0, green, 1);
    dx9Context->setDepthTest(true, Gpu::Cmp::GreaterEqual);
    // Green appears only where the stored depth is no greater than this, so missing green means
    // too far. The cap keeps rectangles of empty blocks from being clipped beyond the far plane;
    // at 1.0 they still pass on equality.
    for (size_t i = 0; i < probeDepths.size(); ++i) probeDepths[i] = std::min(expectedBuffer[i] + kEpsilon, 1.0f);
    drawBlockRects(probeDepths, kHalf);
    dx9Context->setBlend(BlendState{});
    const std::vector<uint32_t> probed = readSurface(probeSurface);
    savePicture("downsampled_depth_probe", probed, kHalf, kHalf);
    int wrong = 0;
    for (uint32_t pixel : probed) wrong += (pixel & 0xFFFFFF) != 0xFFFF00;
    EXPECT_EQ(wrong, 0) << "blocks whose depth is not the nearest of four";

    probeSurface->release();
    probe->release();
    downSurface->release();
    downColor->release();
    downDepth->release();
}

// Takes the float depth as the record of what was covered and compares it pixel by pixel. Missing
// pixels can mean that the colour program's depth differs from the depth program's, if only in the
// last bit.
TEST_F(GBufferTest, ColourPassAtDepthEqualCoversWhatTheDepthPassWrote) {
    drawDepthPass();
    Gpu::Surface* floatDepth = floatDepth_->surfaceLevel(0);
    const std::vector<float> depths = readFloats(floatDepth);
    floatDepth->release();

    Gpu::Texture* color = renderTarget(Gpu::Format::A8R8G8B8);
    Gpu::Surface* colorSurface = color->surfaceLevel(0);
    dx9Context->setRenderTargets(depth_, colorSurface, nullptr, nullptr, nullptr, false);
    dx9Context->clear(true, false, false, 0, 1.0f, 0);
    dx9Context->setDepthTest(true, Gpu::Cmp::Equal);
    dx9Context->setDepthWrite(false);
    frame_.passId = 0;
    // White light keeps the plane from coming out black, which the count below would take for not
    // drawn.
    frame_.lightBuffer = white_->deviceTexture();
    MaterialDraw draw;
    material_.apply(frame_, draw);
    drawPlane();

    const std::vector<uint32_t> pixels = readSurface(colorSurface);
    savePicture("colour_pass_depth_equal", pixels, kSize, kSize);
    int missing = 0, stray = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const bool written = depths[i] < kFar;
        const bool drawn = (pixels[i] & 0xFFFFFF) != 0;
        missing += written && !drawn;
        stray += !written && drawn;
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(stray, 0);
    colorSurface->release();
    color->release();
}

// Quads through the queue and the 3D quad program: drawn just inside the near and far
// planes, clipped just outside them, so the GPU clips where the frustum culls; and drawn in
// their packed vertex colour.
TEST_F(GBufferTest, QueueQuadsClipAtTheCameraNearAndFarPlanes) {
    struct Case {
        float distance;
        bool drawn;
    };
    // Each plane is bracketed by 5 percent: 1.05 and 95 lie within the range of 1 to 100, 0.95 and
    // 105 outside it.
    const Case cases[] = {{1.05f * kNear, true}, {0.95f * kNear, false}, {0.95f * kFar, true}, {1.05f * kFar, false}};
    RenderQueue queue(4, false);
    const Tolm::Matrix34 view;
    const Tolm::Matrix44 projection = Tolm::Matrix44::perspective(kFov, 1.0f, kNear, kFar);
    for (const Case& c : cases) {
        queue.reset();
        queue.setCamera(&view, &projection, nullptr);
        queue.lockBuffers();
        const float d = c.distance;
        // The corners grow with the distance, so after the perspective divide the quad spans -0.2
        // to 0.2 in every case and covers the centre pixel that is sampled.
        const Vec3 corners[4] = {{-0.2f * d, 0.2f * d, -d}, {0.2f * d, 0.2f * d, -d}, {0.2f * d, -0.2f * d, -d},
                                 {-0.2f * d, -0.2f * d, -d}};
        const float uv[4][4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0}};
        const float orange[4][4] = {{1, 0.5f, 0, 1}, {1, 0.5f, 0, 1}, {1, 0.5f, 0, 1}, {1, 0.5f, 0, 1}};
        queue.addQuad3D(corners, uv, orange, white_, nullptr, 0, 0);
        queue.unlockBuffers();

        const std::vector<uint32_t> pixels = drawQueueQuads(queue, white_, 1);
        ASSERT_EQ(pixels.size(), static_cast<size_t>(kSize * kSize));
        savePicture("clip_quad_" + std::to_string(static_cast<int>(d * 100)), pixels, kSize, kSize);
        // Drawn in its vertex colour: packed ARGB comes back as red 255, green 127, blue 0.
        const uint32_t centre = pixels[static_cast<size_t>(kSize / 2 * kSize + kSize / 2)] & 0xFFFFFF;
        if (c.drawn) {
            EXPECT_EQ(centre >> 16, 0xFFu) << "quad at view distance " << d;
            EXPECT_NEAR(static_cast<int>(centre >> 8 & 0xFF), 127, 2) << "quad at view distance " << d;
            EXPECT_EQ(centre & 0xFF, 0u) << "quad at view distance " << d;
        } else {
            EXPECT_EQ(centre, 0u) << "quad at view distance " << d;
        }
    }
}

}  // namespace
}  // namespace Tolm_render::Test
