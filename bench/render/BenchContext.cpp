/*
 * Gives the render benchmarks a device context that also works without a display, a way to read
 * one pixel back, and a small cube to draw. The context lives in the global dx9Context and is
 * reused once it has a device. The pixel readers use it unchecked, so ensureDeviceContext must
 * have returned true before them.
 */
#include "render/BenchContext.h"

#include <cstdlib>

#include "loader/Records.h"
#include "platform/gpu/Window.h"
#include "render/DX9Context.h"
#include "render/RenderMesh.h"
#include "render/RenderTexture.h"

namespace TolmBench {

bool ensureDeviceContext() {
    using Tolm_render::dx9Context;
    if (dx9Context != nullptr && dx9Context->device() != nullptr) return true;
    // Has to precede the window's creation, since SDL picks its driver when video starts. The last
    // argument, 0, keeps a driver already chosen in the environment.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    SDL_Window* window = Tolm::Gpu::createWindow({"bench", 64, 64, false, false});
    if (!window) return false;
    Tolm::RenderParams params;
    params.windows[0].window = window;
    params.windows[0].width = params.windows[0].height = 64;
    dx9Context = new Tolm_render::DX9Context;
    return dx9Context->create(params);
}

// A failed copy or lock also returns 0, which a caller cannot tell from a pixel that is really 0.
// The pixel is read as 32 bits.
uint32_t readFirstPixel(Tolm::Gpu::Surface* surface, Tolm::Gpu::Surface* readBack) {
    namespace Gpu = Tolm::Gpu;
    uint32_t pixel = 0;
    if (Tolm_render::dx9Context->device()->getRenderTargetData(surface, readBack) == Gpu::Result::Ok) {
        Gpu::LockedRect locked{};
        if (readBack->lockRect(locked, nullptr, Gpu::Lock::ReadOnly) == Gpu::Result::Ok) {
            pixel = *static_cast<const uint32_t*>(locked.bits);
            readBack->unlockRect();
        }
    }
    return pixel;
}

uint32_t readFirstPixel(Tolm_render::RenderTexture* texture, Tolm::Gpu::Surface* readBack) {
    // The surface reference obtained here is given back below, once the pixel has been read.
    Tolm::Gpu::Surface* surface = static_cast<Tolm::Gpu::Texture*>(texture->deviceTexture())->surfaceLevel(0);
    const uint32_t pixel = readFirstPixel(surface, readBack);
    surface->release();
    return pixel;
}

// The caller owns the returned mesh; null means the build failed.
Tolm_render::RenderMesh* buildCubeMesh() {
    static const Tolm::Vec3 corners[8] = {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1},
                                          {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}};
    static const Tolm::Vec2 uv[8] = {};
    static const int32_t indices[36] = {0, 1, 2, 0, 2, 3, 5, 4, 7, 5, 7, 6, 4, 0, 3, 4, 3, 7,
                                        1, 5, 6, 1, 6, 2, 3, 2, 6, 3, 6, 7, 4, 5, 1, 4, 1, 0};
    static const Loader::MeshPart part{indices, 36};
    Loader::MeshData data;
    data.positions = corners;
    // The corners double as normals, pointing diagonally outwards with length √3 rather than 1, so
    // eight vertices serve all six faces.
    data.normals = corners;
    data.uv[0] = uv;
    data.vertexCount = 8;
    data.parts = &part;
    data.partCount = 1;
    auto* mesh = new Tolm_render::RenderMesh;
    if (mesh->build(data)) return mesh;
    delete mesh;
    return nullptr;
}

}  // namespace TolmBench
