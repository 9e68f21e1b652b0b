#pragma once
// The draw statistics: counts of the device calls that got past the state cache. The device
// context's wrappers count them on the device thread; IRender::renderQueue zeroes them.
#include <cstdint>

namespace Tolm_render {

struct DrawStats {
    uint32_t vertexShaderChanges = 0;
    uint32_t pixelShaderChanges = 0;
    uint32_t materialApplications = 0;
    uint32_t vertexDeclarationChanges = 0;
    uint32_t drawCalls = 0;
    uint32_t primitivesDrawn = 0;
    uint32_t streamSourceChanges = 0;
    uint32_t indexBufferChanges = 0;
};

extern DrawStats drawStats;

inline void resetDrawStats() { drawStats = DrawStats{}; }

}  // namespace Tolm_render
