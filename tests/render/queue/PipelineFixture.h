#pragma once
// A device context with the built shader database, on a hidden 64 x 64 window, for drawing
// the queue's records and the built-in programs and reading the results back. The engine
// folder holds the normal-fit texture and the material declarations of the build.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "RenderFixture.h"
#include "platform/gpu/Device.h"
#include "render/RenderTexture.h"
#include "render/materials/MaterialFrame.h"
#include "render/queue/RenderCamera.h"

namespace Tolm_render {
class RenderQueue;
}

namespace Tolm_render::Test {

class PipelineTest : public RenderTest {
protected:
    void SetUp() override;
    void TearDown() override;
    void prepareEngineFolder() override;

    // Loads another built shader database into the engine's one; TearDown puts the run
    // folder's back, so that the program's next test draws with the database it expects.
    void useShaderDatabase(const std::string& cachePath);

    // A render-target texture (released by the test).
    Tolm::Gpu::Texture* renderTarget(Tolm::Gpu::Format format, uint32_t width = kSize, uint32_t height = kSize);
    // The floats of an R32F (1 per pixel), G32R32F (2), A16B16G16R16F or A32B32G32R32F (4, in R G B A
    // order) target.
    std::vector<float> readFloats(Tolm::Gpu::Surface* surface);
    // A 1 x 1 (or larger, uniform) 2D texture of one ARGB colour.
    RenderTexture* solidTexture(uint32_t argb);
    // Writes ARGB pixels as a PNG under the build tree; returns its path.
    std::string savePicture(const std::string& name, const std::vector<uint32_t>& argb, int width, int height);
    // Greys from 0 (black) to maximum (white).
    std::string saveFloatPicture(const std::string& name, const std::vector<float>& values, int stride, float maximum,
                                 int width, int height);
    // A rectangle in clip units (x0, y0) to (x1, y1) at depth z with texture corners uv
    // {u0, v0, u1, v1}, drawn with the current program (screen-quad vertex layout).
    void drawClipRect(float x0, float y0, float x1, float y1, float z, const float uv[4]);

    // The queue's first quadCount quads in the 3D quad program with texture, under the queue's
    // camera, over a black back buffer with no depth surface and no culling: the back buffer's
    // pixels afterwards (none when the program does not apply).
    std::vector<uint32_t> drawQueueQuads(const RenderQueue& queue, RenderTexture* texture, int quadCount);

    // How many of the shader pairs fail to link on this driver: each draws one triangle, which
    // the device skips for a pair that does not link.
    int unlinkedPairs(const std::set<std::pair<Tolm::Gpu::VertexShader*, Tolm::Gpu::PixelShader*>>& pairs);

    // Camera at the origin looking down -Z, y up.
    void setCamera(float fov, float zNear, float zFar);

    RenderCamera camera_;
    MaterialFrame frame_;
    std::string previousFolder_;
    bool otherShaderDatabase_ = false;
};

}  // namespace Tolm_render::Test
