#pragma once
// The device context the renderer benchmarks share: made on a hidden 64 x 64 window by the
// first benchmark that asks (offscreen when there is no display) and kept for the run.
#include <cstdint>

namespace Tolm::Gpu {
class Surface;
}
namespace Tolm_render {
class RenderMesh;
class RenderTexture;
}

namespace TolmBench {

// False when no window or device could be made; the caller then skips its benchmark.
bool ensureDeviceContext();

// The first pixel of a render-target texture, read through a system-memory surface of its size
// and format: ends a benchmarked frame the way a presented one waits for the device.
uint32_t readFirstPixel(Tolm_render::RenderTexture* texture, Tolm::Gpu::Surface* readBack);
// The same for a render-target surface.
uint32_t readFirstPixel(Tolm::Gpu::Surface* surface, Tolm::Gpu::Surface* readBack);

// A cube of edge 2 about the origin (12 triangles, normals along the corners); null when the
// device could not take it.
Tolm_render::RenderMesh* buildCubeMesh();

}  // namespace TolmBench
