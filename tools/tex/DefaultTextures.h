#pragma once
// The default textures of the engine folder, made from seeded random numbers and geometry so
// that every build writes the same bytes.
#include "render/image/Image.h"

namespace TolmTex {

// Random 2D rotations for the shadow filter: per texel an angle a, stored as the rotation
// matrix (cos a, sin a, -sin a, cos a) mapped from -1..1 to 0..255 in R, G, B, A.
Tolm_render::Image makeShadowRotations(int size, unsigned seed);

// Random unit vectors for ambient occlusion, (x, y, z) mapped to 0..255 in R, G, B; A 255.
Tolm_render::Image makeRandomVectors(int size, unsigned seed);

// The normal-fit table: texel (u, v) stands for the unit normals whose two smaller components
// are u and u x v (u the larger of them); it holds the length t (0..1, in all four bytes) that
// makes n x t / max|n| land nearest the true direction once quantised to 8 bits per axis.
Tolm_render::Image makeNormalFit(int size);

// The cube indirection of point-light shadows: for each cube texel, the position (R, G as
// 16-bit fractions) in the 3 x 2 shadow atlas where the face looking along that direction
// was drawn (face f in column f / 2, row f % 2, each face's view as the light pass sets it).
Tolm_render::Image makeCubeIndirection(int edge);

// The picture shown for a missing texture: plain magenta.
Tolm_render::Image makeMissingPicture(int size);

}  // namespace TolmTex
