/*
 * Draws a queue's items in two passes with direct device calls: the first fills depth and normals,
 * the second adds colour on top of that depth. The constructor fixes the camera and size, while
 * the items are read from the queue at each draw, so the queue must outlive the object. The second
 * pass depends on the first, whose depth surface it tests against and whose normal and depth
 * textures it hands to the materials. A separate helper draws one full-screen quad from one target
 * into another.
 */
#include "render/PlainPasses.h"

#include "render/DX9Context.h"
#include "render/RenderMesh.h"
#include "render/RenderTarget.h"
#include "render/materials/Material.h"
#include "render/pipeline/FrameTargets.h"
#include "render/pipeline/ScreenQuads.h"
#include "render/programs/FrameValues.h"
#include "render/queue/RenderQueue.h"

namespace TolmBench {

using namespace Tolm_render;
namespace Gpu = Tolm::Gpu;

// Copies the context's depth program set, so the context and that set must exist by now.
PlainPasses::PlainPasses(const RenderQueue& queue, int width, int height)
    : queue_(queue), width_(width), height_(height), zPass_(*dx9Context->programs().zPass) {
    setFrameCamera(frame_, queue.camera());
    frame_.targetWidth = width;
    frame_.targetHeight = height;
}

void PlainPasses::draw(FrameTargets& t) {
    Gpu::Device* device = dx9Context->device();
    const auto& items = queue_.drawItems();
    // Makes the states below reach the device whatever was set outside this class.
    dx9Context->resetStateCache();
    dx9Context->setBlend(BlendState{});
    dx9Context->setCullMode(kCullClockwise);
    dx9Context->setRenderTargets(t.depth->surface(), t.normal->surface(), t.floatDepth->surface(), nullptr, nullptr,
                                 false);
    dx9Context->setViewport({0, 0, width_, height_}, 0.0f, 1.0f);
    dx9Context->clear(true, true, true, 0, 1.0f, 0);
    dx9Context->setDepthTest(true, Gpu::Cmp::LessEqual);
    dx9Context->setDepthWrite(true);
    frame_.passId = 1;
    (void)device->beginScene();
    for (const DrawItem& item : items) {
        if (item.mesh != nullptr && zPass_.apply(frame_, item.mesh->streamFlags[0], item.material, item)) {
            item.mesh->drawPart(item.part);
        }
    }
    dx9Context->setRenderTargets(t.depth->surface(), t.hdrColor->surface(), nullptr, nullptr, nullptr, false);
    // Clears colour only. The depth from the first pass must stay: with LessEqual, the nearest
    // surface passes at equal depth and hidden ones fail.
    dx9Context->clear(true, false, false, queue_.settings().clearColor, 1.0f, 0);
    dx9Context->setDepthWrite(false);
    frame_.passId = 0;
    frame_.lightBuffer = t.light->texture();
    // Readable as textures only now that the colour pass has replaced them as render targets.
    frame_.normalBuffer = t.normal->texture();
    frame_.depthTexture = t.floatDepth->texture();
    dx9Context->resetStateCache();
    for (const DrawItem& item : items) {
        if (item.mesh == nullptr || item.material == nullptr) continue;
        MaterialDraw draw;
        draw.worldMatrix = item.world.data();
        draw.streamBits = item.mesh->streamFlags[0];
        item.material->apply(frame_, draw);
        item.mesh->drawPart(item.part);
    }
    (void)device->endScene();
}

void fullScreenPass(ShaderProgram* program, RenderTarget* from, RenderTarget* into, RenderTarget* config, int width,
                    int height) {
    dx9Context->setRenderTargets(nullptr, into->surface(), nullptr, nullptr, nullptr, false);
    dx9Context->setDepthTest(false, Gpu::Cmp::Always);
    // The program and all three targets are used unchecked, so the caller must pass valid ones.
    program->apply();
    program->setTexture(0, from->texture(), false, kFilterLinear, kAddressClamp);
    program->setTexture(1, config->texture(), false, kFilterPoint, kAddressClamp);
    const float a[2] = {0.5f / width, 0.5f / height}, b[2] = {1 + a[0], 1 + a[1]};
    drawFullScreenQuad(0.5f, a, b);
}

}  // namespace TolmBench
