#pragma once
// The reference the frame benchmarks hold the pipeline's frame against: a queue's draw items
// filled into the depth and normal targets and drawn once in colour into the HDR target, straight
// through the device with none of the pipeline's other passes, and full-screen passes of the
// HDR-to-LDR program between two targets.
#include "render/materials/MaterialFrame.h"
#include "render/programs/MeshPassPrograms.h"

namespace Tolm_render {
class RenderQueue;
class RenderTarget;
class ShaderProgram;
struct FrameTargets;
}  // namespace Tolm_render

namespace TolmBench {

class PlainPasses {
public:
    PlainPasses(const Tolm_render::RenderQueue& queue, int width, int height);
    // The depth-and-normal fill, then the colour pass over the same items, into t's targets.
    void draw(Tolm_render::FrameTargets& t);

private:
    const Tolm_render::RenderQueue& queue_;
    int width_;
    int height_;
    Tolm_render::ZPassProgramSet zPass_;
    Tolm_render::MaterialFrame frame_;
};

// One full-screen quad of program reading from (unit 0) and config (unit 1) into into.
void fullScreenPass(Tolm_render::ShaderProgram* program, Tolm_render::RenderTarget* from,
                    Tolm_render::RenderTarget* into, Tolm_render::RenderTarget* config, int width, int height);

}  // namespace TolmBench
