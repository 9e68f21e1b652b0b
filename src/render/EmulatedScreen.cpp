// The emulation renderers' final copy: the window's picture drawn turned onto a square
// emulated screen. GL core has no fixed-function stage, so the copy program draws it.
#include <algorithm>

#include "render/DX9Context.h"
#include "render/RenderWindow.h"
#include "render/Render_DX9.h"
#include "render/pipeline/ScreenQuads.h"

namespace Tolm_render {

namespace Gpu = Tolm::Gpu;

namespace {

// Texture corners 1 to 4 of the quad (0, 0), (w, 0), (w, h), (0, h) for each rotation.
const float kCorners[4][4][2] = {
    {{0, 0}, {1, 0}, {1, 1}, {0, 1}},  // 0
    {{0, 1}, {0, 0}, {1, 0}, {1, 1}},  // 90
    {{1, 1}, {0, 1}, {0, 0}, {1, 0}},  // 180
    {{1, 0}, {1, 1}, {0, 1}, {0, 0}},  // 270
};

// Any angle other than 90, 180 or 270, such as 360 or -90, falls back to row 0 and draws the
// picture unturned.
int rotationRow(int32_t rotation) {
    switch (rotation) {
        case 90: return 1;
        case 180: return 2;
        case 270: return 3;
        default: return 0;
    }
}

// A missing chain becomes InvalidCall instead of a null call. The callers below drop the result,
// so such a window is simply passed over.
Gpu::Result presentChain(Gpu::SwapChain* chain) { return chain != nullptr ? chain->present() : Gpu::Result::InvalidCall; }

}  // namespace

// Works in two steps: the back buffer is copied to the emulation texture, then that texture is
// drawn turned onto the emulation back buffer. If a needed surface or the program is missing, it
// returns without drawing. The render target and the states set here are not restored, so later
// drawing must set its own.
void drawEmulatedScreen(RenderWindow* window, int32_t rotation) {
    if (dx9Context == nullptr || window == nullptr || window->emulationTexture() == nullptr ||
        window->emulationBackBuffer() == nullptr || window->backBuffer() == nullptr || !dx9Context->programs().copy)
        return;
    const auto width = static_cast<float>(window->backBuffer()->width());
    const auto height = static_cast<float>(window->backBuffer()->height());
    // The longer edge becomes the side of the square, so the picture fits whether upright or
    // sideways: 1280 x 720 gives 1280.
    const float side = std::max(width, height);
    dx9Context->copySurfaceToTexture(window->backBuffer(), window->emulationTexture());

    ShaderProgram* program = dx9Context->programs().copy->get();
    if (program == nullptr || !program->isReady()) return;
    dx9Context->setRenderTargets(nullptr, window->emulationBackBuffer(), nullptr, nullptr, nullptr, false);
    dx9Context->setDepthTest(false, Gpu::Cmp::Always);
    dx9Context->setDepthWrite(false);
    dx9Context->setBlend(BlendState{});
    dx9Context->setAlphaTest(AlphaTestState{});
    dx9Context->setStencil(false, Gpu::Cmp::Always, 0, 0xFF, Gpu::StencilOp::Keep, Gpu::StencilOp::Keep,
                           Gpu::StencilOp::Keep, 0xFF);
    dx9Context->setCullMode(kCullNone);
    dx9Context->setColorWriteMask(15);
    // Unless width equals height, the quad leaves part of the square uncovered, and that part
    // keeps this clear colour.
    dx9Context->clear(true, false, false, 0x00FFFFFF, 1.0f, 0);
    program->apply();
    // The half-texel shift below pushes the far corners slightly past 1, and clamping keeps those
    // samples on the edge instead of wrapping round.
    program->setTexture(0, window->emulationTexture(), false, kFilterPoint, kAddressClamp);
    const float white[4] = {1, 1, 1, 1};
    program->setConstants(1, white, 1);

    // The quad in pixels of the square screen, turned sideways for 90 and 270.
    const int row = rotationRow(rotation);
    const bool sideways = row == 1 || row == 3;
    // For 1280 x 720 turned by 90 the quad is 720 wide and 1280 high.
    const float w = sideways ? height : width, h = sideways ? width : height;
    // Half a texel of the unturned picture. The shift follows the texture's axes, not the
    // screen's, so it is added after the rotated corner has been looked up.
    const float du = 0.5f / width, dv = 0.5f / height;
    const float pixels[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    ScreenVertex corners[4];
    // With 1280 x 720 at 90, corner 2 is pixel (720, 1280): x = 720 / 1280 * 2 - 1 = 0.125 and y =
    // -1, with texture corner (1, 0) plus the half texel.
    for (int i = 0; i < 4; ++i) {
        // Screen pixels (y down) to clip space (y up); the vertex stage negates z.
        corners[i] = {pixels[i][0] / side * 2 - 1, 1 - pixels[i][1] / side * 2, -0.5f, kCorners[row][i][0] + du,
                      kCorners[row][i][1] + dv};
    }
    // Two triangles share the diagonal from corner 0 to corner 2. Culling is off, so their winding
    // does not matter.
    const std::vector<ScreenVertex> vertices = {corners[0], corners[1], corners[2], corners[0], corners[2], corners[3]};
    // Opens a scene only when none is open and closes only the one it opened, so a caller already
    // inside a scene finds it still open.
    const bool wasOpen = dx9Context->sceneOpen();
    if (!wasOpen) {
        (void)dx9Context->device()->beginScene();
        dx9Context->setSceneOpen(true);
    }
    drawScreenTriangles(vertices);
    if (!wasOpen) {
        (void)dx9Context->device()->endScene();
        dx9Context->setSceneOpen(false);
    }
}

// Must follow drawEmulatedScreen for a turned picture, since that fills the emulation back buffer.
// An angle outside the four presents nothing.
void presentEmulatedScreen(RenderWindow* window, int32_t rotation) {
    if (window == nullptr) return;
    if (rotation == 0) {
        (void)presentChain(window->swapChain());
    } else if (rotation == 90 || rotation == 180 || rotation == 270) {
        (void)presentChain(window->emulationSwapChain());
    }
}

// Presents in argument order and skips null windows. Here every rotation other than 0 selects the
// emulation chain.
void presentEmulatedScreens(RenderWindow* first, RenderWindow* second, int32_t rotation) {
    for (RenderWindow* window : {first, second}) {
        if (window == nullptr) continue;
        (void)presentChain(rotation == 0 ? window->swapChain() : window->emulationSwapChain());
    }
}

}  // namespace Tolm_render
