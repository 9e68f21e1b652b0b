#pragma once
// A frame pipeline over the fixture's device context, drawing into a 256 x 144 texture
// destination, with a render queue, a unit cube mesh and solid textures to fill it with.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PipelineFixture.h"
#include "loader/Records.h"
#include "render/IRender.h"
#include "render/RenderWindow.h"
#include "render/RenderMesh.h"
#include "render/effects/RenderEffect.h"
#include "render/materials/Material.h"
#include "render/pipeline/FramePipeline.h"
#include "render/queue/RenderQueue.h"

namespace Tolm_render::Test {

// An effect whose hooks run the test's functions.
class HookEffect : public RenderEffect {
public:
    HookEffect() : RenderEffect("Hook") {}
    std::function<void(RenderQueue&, FrameTargets&)> onBegin, onPostProcess, onEnd;
    void beginFrame(RenderQueue& q, FrameTargets& t) override {
        if (onBegin) onBegin(q, t);
    }
    void postProcess(RenderQueue& q, FrameTargets& t) override {
        if (onPostProcess) onPostProcess(q, t);
    }
    void endFrame(RenderQueue& q, FrameTargets& t) override {
        if (onEnd) onEnd(q, t);
    }
};

// The fixture's window and engine folder without its device context, for code that makes its
// own (the renderer's factory).
class OwnContextTest : public PipelineTest {
protected:
    void SetUp() override;

    // The renderer from its factory, its device taken by this thread, with window 0 and one
    // queue. Null members when the factory failed (a failure is recorded).
    struct OwnRender {
        IRender* render = nullptr;
        RenderWindow* window = nullptr;
        RenderQueue* queue = nullptr;
    };
    OwnRender openRender();
    // Deletes the queue, then the effects it drew (which release their targets through the
    // renderer), and shuts the renderer down.
    void closeRender(OwnRender& own, const std::vector<RenderEffect*>& effects = {});
};

class FrameTest : public PipelineTest {
protected:
    static constexpr int32_t kWidth = 256;
    static constexpr int32_t kHeight = 144;

    void SetUp() override;
    void TearDown() override;

    // A camera at the origin looking down -Z (90 degrees vertically), or the identity camera,
    // under which world x and y are clip coordinates and z = 0 lies at depth 0.5.
    void perspectiveCamera();
    void identityCamera();
    // A mat_Common material over a texture; extra description lines such as "alphatest".
    Material* makeMaterial(RenderTexture* diffuse, const std::vector<std::pair<std::string, std::string>>& extra = {});
    // A material of any description, its programs fetched; deleted by the fixture.
    Material* makeMaterial(const MaterialDesc& desc);
    // A mat_SelfLit material (it shines unlit and takes part in the glow and light-shaft
    // passes) of one colour times a brightness.
    Material* makeSelfLitMaterial(float r, float g, float b, float brightness);
    // A 2D texture from ARGB pixels (width x height).
    RenderTexture* texture(const std::vector<uint32_t>& argb, int32_t width, int32_t height);
    // Adds the cube of edge 2 at the position with the material.
    void addCube(float x, float y, float z, Material* material);
    // A sphere of the radius at the position.
    void addSphere(float x, float y, float z, float radius, Material* material);
    // A quad of two triangles in the plane z, facing +Z.
    void addPlane(float x0, float y0, float x1, float y1, float z, Material* material);
    // sortQueue, renderFrame over the whole target, endFrame; then the destination's pixels.
    std::vector<uint32_t> drawFrame();
    // The same for a destination of another size.
    std::vector<uint32_t> drawFrame(int32_t width, int32_t height);
    std::vector<uint32_t> readTarget(RenderTarget* target);

    RenderConfig config_;
    RenderQueue* queue_ = nullptr;
    RenderTexture* destination_ = nullptr;
    std::unique_ptr<RenderMesh> cube_ = std::make_unique<RenderMesh>();
    std::unique_ptr<RenderMesh> plane_ = std::make_unique<RenderMesh>();
    std::unique_ptr<RenderMesh> sphere_ = std::make_unique<RenderMesh>();
    std::vector<Tolm::Matrix34> worlds_;
    std::vector<Material*> materials_;
    std::vector<RenderTexture*> textures_;
};

// Fills a pixel rectangle of a target with one colour through the fill program (no blending,
// no depth test): how the effect tests paint the pictures they start from.
void fillTargetRect(RenderTarget* target, const ViewRect& rect, float r, float g, float b);

// x / (1 + x) of a linear HDR value, as an 8-bit channel.
int hdrToLdr(double value, double exposure = 1.0);

// The largest difference of a red, green or blue channel between an ARGB frame and a stored
// PNG picture; -1 when the picture cannot be read or has another size.
int worstChannelDifference(const std::string& picturePath, const std::vector<uint32_t>& argb, int width, int height);

}  // namespace Tolm_render::Test
