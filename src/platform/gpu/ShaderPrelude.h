#pragma once
// The shader convention: what a vertex or pixel program text may use.
//
// The device puts a prelude in front of every program text, so a text holds only the body:
// its own varyings, functions and `void main()`. The prelude gives:
//
// Both stages
//   #version 330 core, then TOLM_VERTEX or TOLM_PIXEL defined to 1; the body starts at line 1.
//
// Vertex stage
//   uniform vec4 vc[256];          float4 constant registers c0..c255 (setVertexShaderConstantF)
//   in vec4 inPosition;            POSITION0      location 0
//   in vec4 inBlendWeight;         BLENDWEIGHT0   location 1
//   in vec4 inNormal;              NORMAL0        location 2
//   in vec4 inColor0;              COLOR0         location 3
//   in vec4 inTangent;             TANGENT0       location 4
//   in vec4 inBinormal;            BINORMAL0      location 5
//   in vec4 inColor1;              COLOR1         location 6
//   in vec4 inBlendIndices;        BLENDINDICES0  location 7
//   in vec4 inTexCoord0..7;        TEXCOORD0..7   locations 8..15
//     (an element with fewer than four components reads 0 for missing y, z and 1 for w;
//      Color reads (r, g, b, a) from B, G, R, A bytes; UByte4 reads 0..255 unnormalised)
//   uniform sampler2D vs2d0..vs2d3; samplerCube vscube0..3; sampler3D vs3d0..3
//     vertex samplers kVertexSampler0 + n; use one type per n.
//   gl_Position is invariant (same inputs, same position in every program), and it is written
//   in the device's clip space (z from 0 to w, y up, pixel centres on
//   integers): the prelude's main runs the body's main and then converts it for GL with
//   tolmTargetPosition, the one place that knows the half-pixel shift, the depth mapping and
//   the top-down target rows. The body never calls it itself.
//
// Pixel stage
//   uniform vec4 pc[224];          float4 constant registers c0..c223 (setPixelShaderConstantF)
//   uniform sampler2D s2d0..s2d15; samplerCube scube0..15; sampler3D s3d0..15
//     pixel samplers n; use one type per n. Do not read sRGB textures with texelFetch:
//     it skips the per-sampler sRGB decode switch.
//   uniform sampler2DShadow s2dshadow0..15
//     a depth texture (D24S8, D24X8, D16) compared against the reference: the sampler of a
//     depth texture compares less-or-equal (1 where reference <= stored depth), and a linear
//     filter blends the four compared texels as a hardware shadow map does. Sample a depth
//     texture only through these.
//   out vec4 outColor0..outColor3  colour targets 0..3
//   vec2 tolmPixelPos()            the pixel's position, integer at pixel centres, y down
//   After the body's main the alpha test is applied to outColor0.a (an epilogue after the
//   body holds the real main), unless the body defines TOLM_NO_ALPHA_TEST: a program never
//   drawn with the alpha test then has no discard, which keeps the driver's depth and
//   stencil tests ahead of the shading (full-screen light passes rely on it).
//
// Texture coordinates need no change: v = 0 is the top row of every texture and target.
// Matrices in registers are stored row by row: a 4x4 at c[n] transforms p as
// vec4(dot(vc[n], p), dot(vc[n+1], p), dot(vc[n+2], p), dot(vc[n+3], p)).
#include <cstdint>
#include <string>

#include "platform/gpu/GpuTypes.h"

namespace Tolm::Gpu {

const std::string& vertexPrelude();
const std::string& pixelPrelude();
// Follows the pixel program's body.
const std::string& pixelEpilogue();

// Attribute location of a (usage, usage index); -1 when the convention has none.
int attributeLocation(DeclUsage usage, uint8_t usageIndex);

// Texture unit of a sampler uniform name of the prelude ("s2d3" -> 3, "vscube1" -> 17);
// -1 for any other name.
int samplerUnitOfName(const char* name);

// GL texture unit of a device sampler index (0..15, kVertexSampler0..+3); -1 otherwise.
int samplerUnit(uint32_t sampler);

}  // namespace Tolm::Gpu
