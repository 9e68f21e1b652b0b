#pragma once
// Drawing helpers of the frame pipeline for what is not a mesh: the queue's batched 3D quads,
// the stereo eye pair and the debug text.
#include <cstdint>
#include <vector>

#include "engine/math/Matrix34.h"
#include "engine/math/Matrix44.h"
#include "render/pipeline/ScreenQuads.h"

namespace Tolm_render {

class Quad3DProgramSet;
class RenderQueue;
struct MaterialFrame;
struct QuadSortRecord;

// Draws the bucket's records whose flags contain every bit of the mask, in runs of equal
// texture, second texture, blend mode and flags, through the shared index buffer (at most
// 1,024 quads per lock).
void drawQuadBucket(const std::vector<const QuadSortRecord*>& bucket, const RenderQueue& queue,
                    Quad3DProgramSet& programs, const MaterialFrame& frame, float width, float height,
                    int32_t flagMask, bool depthPass);

// The two eyes of a stereo view: eye 1 shifted by -separation in the projection and +d along x
// in the view, eye 2 the opposite, d = convergence x separation / projection[0][0].
void stereoCameras(const Tolm::Matrix44& projection, const Tolm::Matrix34& view, float convergence, float separation,
                   Tolm::Matrix44& projection1, Tolm::Matrix34& view1, Tolm::Matrix44& projection2,
                   Tolm::Matrix34& view2);

// One line of debug text along the top of the target with the debug font; characters outside
// the font (below 32 or above 127) draw nothing but still advance.
void drawDebugText(const char* text);
// The text's screen vertices (six per drawn character), as drawDebugText draws them.
void buildDebugText(const char* text, std::vector<ScreenVertex>& out);

}  // namespace Tolm_render
