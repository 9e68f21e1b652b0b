// Applying the caller's states to GL, by difference, and the draw calls.
#include <algorithm>
#include <cstring>

#include "engine/core/Log.h"
#include "platform/gpu/DeviceImpl.h"
#include "platform/gpu/Formats.h"
#include "platform/gpu/ShaderPrelude.h"

namespace Tolm::Gpu {

namespace {

// The state value is the table index, so the order of the entries matters: 1 gives GL_NEVER, 4
// gives GL_LEQUAL, 8 gives GL_ALWAYS. Index 0 and anything above 8 fall back to GL_ALWAYS, so an
// unset function lets every fragment through.
GLenum glCompare(uint32_t func) {
    static const GLenum table[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return func < 9 ? table[func] : GL_ALWAYS;
}

// A target without alpha reads as alpha 1 wherever a factor uses it, whatever byte its
// storage keeps there.
uint32_t withOpaqueTarget(uint32_t blend) {
    switch (blend) {
    case Blend::DestAlpha: return Blend::One;
    case Blend::InvDestAlpha: return Blend::Zero;
    case Blend::SrcAlphaSat: return Blend::Zero;  // min(source alpha, 1 - 1)
    default: return blend;
    }
}

// applyBlend uses this for colour and alpha factors alike. A value outside the cases becomes
// GL_ONE. The two BlendFactor cases read the constant colour that applyBlend hands to GL in the
// same pass.
GLenum glBlendFactor(uint32_t blend) {
    switch (blend) {
    case Blend::Zero: return GL_ZERO;
    case Blend::One: return GL_ONE;
    case Blend::SrcColor: return GL_SRC_COLOR;
    case Blend::InvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case Blend::SrcAlpha: return GL_SRC_ALPHA;
    case Blend::InvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case Blend::DestAlpha: return GL_DST_ALPHA;
    case Blend::InvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case Blend::DestColor: return GL_DST_COLOR;
    case Blend::InvDestColor: return GL_ONE_MINUS_DST_COLOR;
    case Blend::SrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
    case Blend::BlendFactor: return GL_CONSTANT_COLOR;
    case Blend::InvBlendFactor: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
    }
}

GLenum glBlendEquationOf(uint32_t op) {
    switch (op) {
    case BlendOp::Subtract: return GL_FUNC_SUBTRACT;
    case BlendOp::RevSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case BlendOp::Min: return GL_MIN;
    case BlendOp::Max: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

// Indexed by the state value like glCompare, with 0 and values above 8 keeping the stored stencil.
// GL_INCR and GL_DECR stop at the ends of the range, while the _WRAP forms roll over, so 255 + 1
// becomes 0 in an 8-bit stencil.
GLenum glStencilOpOf(uint32_t op) {
    static const GLenum table[] = {GL_KEEP, GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return op < 9 ? table[op] : GL_KEEP;
}

// The component arguments of glVertexAttribPointer. The size is usually a count, but it can also
// be the enum GL_BGRA, so do not do arithmetic with it.
struct GlVertexType {
    GLint size;
    GLenum type;
    GLboolean normalized;
};

// The normalized flag decides what the shader sees: a byte of 128 arrives as 128.0 through UByte4
// and as about 0.502 through UByte4N. A type outside the cases is read as four floats.
GlVertexType glVertexType(DeclType type) {
    switch (type) {
    case DeclType::Float1: return {1, GL_FLOAT, GL_FALSE};
    case DeclType::Float2: return {2, GL_FLOAT, GL_FALSE};
    case DeclType::Float3: return {3, GL_FLOAT, GL_FALSE};
    case DeclType::Float4: return {4, GL_FLOAT, GL_FALSE};
    // Bytes B, G, R, A: GL's BGRA size swaps them back to (r, g, b, a).
    case DeclType::Color: return {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE};
    case DeclType::UByte4: return {4, GL_UNSIGNED_BYTE, GL_FALSE};
    case DeclType::Short2: return {2, GL_SHORT, GL_FALSE};
    case DeclType::Short4: return {4, GL_SHORT, GL_FALSE};
    case DeclType::UByte4N: return {4, GL_UNSIGNED_BYTE, GL_TRUE};
    case DeclType::Short2N: return {2, GL_SHORT, GL_TRUE};
    case DeclType::Short4N: return {4, GL_SHORT, GL_TRUE};
    case DeclType::UShort2N: return {2, GL_UNSIGNED_SHORT, GL_TRUE};
    case DeclType::UShort4N: return {4, GL_UNSIGNED_SHORT, GL_TRUE};
    // x, y, z in bits 0-9, 10-19, 20-29 as signed values over 511, as Direct3D reads them
    // (GL before 4.2 reads (2c + 1) / 1023 instead, at most half a step apart). Direct3D gives w
    // as 1; GL reads it from bits 30-31 (0 for the values the engine writes), and GL 3.3 takes
    // this type only with all four components: shaders use x, y, z alone.
    case DeclType::Dec3N: return {4, GL_INT_2_10_10_10_REV, GL_TRUE};
    case DeclType::Float16x2: return {2, GL_HALF_FLOAT, GL_FALSE};
    case DeclType::Float16x4: return {4, GL_HALF_FLOAT, GL_FALSE};
    default: return {4, GL_FLOAT, GL_FALSE};
    }
}

GLenum glPrimitive(PrimitiveType type) {
    switch (type) {
    case PrimitiveType::PointList: return GL_POINTS;
    case PrimitiveType::LineList: return GL_LINES;
    case PrimitiveType::LineStrip: return GL_LINE_STRIP;
    case PrimitiveType::TriangleStrip: return GL_TRIANGLE_STRIP;
    case PrimitiveType::TriangleFan: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

// Turns a primitive count into the vertex or index count GL wants. Ten triangles take 30 vertices
// as a list but 12 as a strip or fan, since each one after the first adds a single vertex. An
// unknown type gives 0, which draws nothing.
uint32_t vertexCountOf(PrimitiveType type, uint32_t primitives) {
    switch (type) {
    case PrimitiveType::PointList: return primitives;
    case PrimitiveType::LineList: return primitives * 2;
    case PrimitiveType::LineStrip: return primitives + 1;
    case PrimitiveType::TriangleList: return primitives * 3;
    case PrimitiveType::TriangleStrip:
    case PrimitiveType::TriangleFan: return primitives + 2;
    }
    return 0;
}

// Some states carry a float's bits in a 32-bit integer; copying the bytes keeps them without
// breaking the aliasing rules. 0x3F800000 comes back as 1.0, where a cast would give 1065353216.0.
float asFloat(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

}  // namespace

// GL multiplies polygon offset units by the smallest depth step, while DepthBias is a fraction of
// the whole range, so the fraction is scaled by the number of steps. A bias of 0.001 becomes about
// 65.5 units on D16 and about 16777 on a 24-bit buffer. The answer depends on the bound depth
// surface, so a change of that surface must also lead to applyRaster.
float DeviceImpl::depthUnitsScale() const {
    if (!depth) return 16777216.0f;
    Format f = depth->format();
    return f == Format::D16 ? 65536.0f : 16777216.0f;
}

// Compares the attachments wanted with those recorded in attached and touches GL only where they
// differ. The colour slots come first and one further slot, index kRenderTargetCount, stands for
// the depth surface. It also refreshes drawBuffers, which clearColorTargets reads to find the
// targets in use.
void DeviceImpl::applyFramebuffer() {
    gl.drawFramebuffer(drawFbo);
    GLenum buffers[kRenderTargetCount];
    for (uint32_t slot = 0; slot <= kRenderTargetCount; ++slot) {
        Surface* s = slot < kRenderTargetCount ? targets[slot] : depth;
        Attachment want;
        want.name = 0;
        // A surface whose texture has no GL name yet counts as unbound: want.name stays 0 and the
        // slot is detached.
        if (s && s->texture_->glName_) {
            want.name = s->texture_->glName_;
            // GL numbers the six cube face targets consecutively, so the face index is added to
            // the first: face 2 gives GL_TEXTURE_CUBE_MAP_POSITIVE_Y.
            want.target = s->texture_->type() == ResourceType::CubeTexture ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + s->face_ : GL_TEXTURE_2D;
            want.level = GLint(s->level_);
        }
        Attachment& have = attached[slot];
        if (forceAll || have.name != want.name || have.target != want.target || have.level != want.level) {
            GLenum point = GL_COLOR_ATTACHMENT0 + slot;
            // D16 has no stencil bits, so it goes to the depth point alone; other depth formats
            // take the combined point. For an empty depth slot the combined point is used, which
            // detaches both.
            if (slot == kRenderTargetCount) point = s && s->format() == Format::D16 ? GL_DEPTH_ATTACHMENT : GL_DEPTH_STENCIL_ATTACHMENT;
            if (slot == kRenderTargetCount && (have.name != 0 || forceAll)) {
                // Clear both depth points so that a D16 and a D24S8 surface never stay attached together.
                glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
                ++counters.glStateCalls;
            }
            glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, point, want.name ? want.target : GL_TEXTURE_2D, want.name, want.level);
            ++counters.glStateCalls;
            have = want;
        }
        // A slot without a texture gets GL_NONE, so shader output to it is dropped and the slots
        // after it keep their numbers.
        if (slot < kRenderTargetCount) buffers[slot] = want.name ? GL_COLOR_ATTACHMENT0 + slot : GL_NONE;
    }
    if (forceAll || !std::equal(std::begin(buffers), std::end(buffers), std::begin(drawBuffers))) {
        std::copy(std::begin(buffers), std::end(buffers), std::begin(drawBuffers));
        glDrawBuffers(kRenderTargetCount, buffers);
        ++counters.glStateCalls;
    }
}

void DeviceImpl::applyViewportScissor() {
    // The top-left rectangle goes to GL without a vertical flip, because targets are stored top
    // row first and GL's row 0 is therefore the picture's top row.
    gl.viewport(GLint(viewport.x), GLint(viewport.y), GLsizei(viewport.width), GLsizei(viewport.height));
    gl.depthRange(viewport.minZ, viewport.maxZ);
    // GL clips only to the clip volume; the device clips every primitive and clear to the
    // viewport as well, so the scissor is always on: viewport, cut by the caller's rectangle.
    int32_t left = int32_t(viewport.x), top = int32_t(viewport.y);
    int32_t right = left + int32_t(viewport.width), bottom = top + int32_t(viewport.height);
    if (renderStates[uint32_t(RenderState::ScissorTestEnable)]) {
        left = std::max(left, scissor.left);
        top = std::max(top, scissor.top);
        right = std::min(right, scissor.right);
        bottom = std::min(bottom, scissor.bottom);
    }
    gl.enable(GL_SCISSOR_TEST, true);
    // Edges become an origin and a size. A viewport of 640x480 at (0, 0) cut by the rectangle
    // (600, 400)-(800, 600) gives origin (600, 400) and size 40x80. Rectangles that do not meet
    // would give a negative size, which GL rejects with an error, so the size stops at 0 and
    // nothing is drawn.
    gl.scissor(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

// With GL_DEPTH_TEST off GL writes no depth either, whatever the mask says, so ZEnable at 0 turns
// off both the test and the writes.
void DeviceImpl::applyDepth() {
    const uint32_t* rs = renderStates;
    bool test = rs[uint32_t(RenderState::ZEnable)] != 0;
    gl.enable(GL_DEPTH_TEST, test);
    gl.depthFunc(glCompare(rs[uint32_t(RenderState::ZFunc)]));
    gl.depthMask(rs[uint32_t(RenderState::ZWriteEnable)] != 0);
}

void DeviceImpl::applyStencil() {
    const uint32_t* rs = renderStates;
    bool on = rs[uint32_t(RenderState::StencilEnable)] != 0;
    gl.enable(GL_STENCIL_TEST, on);
    // The reference is cut to the eight bits of the stencil buffer. Both faces share it and the
    // compare mask; the function and the operations are what two-sided mode can split.
    GLint ref = GLint(rs[uint32_t(RenderState::StencilRef)] & 0xFF);
    GLuint mask = rs[uint32_t(RenderState::StencilMask)];
    bool twoSided = rs[uint32_t(RenderState::TwoSidedStencilMode)] != 0;
    auto rsOf = [&](RenderState s) { return rs[uint32_t(s)]; };
    // GL's front faces are the clockwise ones (see create): they take the plain stencil
    // states, the counter-clockwise ones the Ccw states when two-sided mode is on.
    gl.stencilFunc(GL_FRONT, glCompare(rsOf(RenderState::StencilFunc)), ref, mask);
    gl.stencilOp(GL_FRONT, glStencilOpOf(rsOf(RenderState::StencilFail)), glStencilOpOf(rsOf(RenderState::StencilZFail)),
                 glStencilOpOf(rsOf(RenderState::StencilPass)));
    // Without two-sided mode the back faces get the same states as the front ones. They must still
    // be set, or values from an earlier two-sided draw would stay in force.
    RenderState backFunc = twoSided ? RenderState::CcwStencilFunc : RenderState::StencilFunc;
    gl.stencilFunc(GL_BACK, glCompare(rsOf(backFunc)), ref, mask);
    gl.stencilOp(GL_BACK, glStencilOpOf(rsOf(twoSided ? RenderState::CcwStencilFail : RenderState::StencilFail)),
                 glStencilOpOf(rsOf(twoSided ? RenderState::CcwStencilZFail : RenderState::StencilZFail)),
                 glStencilOpOf(rsOf(twoSided ? RenderState::CcwStencilPass : RenderState::StencilPass)));
    gl.stencilMask(rs[uint32_t(RenderState::StencilWriteMask)]);
}

// The factors depend on the format of target 0 as well as on the blend states, so a new target 0
// has to raise Dirty::Blend too.
void DeviceImpl::applyBlend() {
    const uint32_t* rs = renderStates;
    gl.enable(GL_BLEND, rs[uint32_t(RenderState::AlphaBlendEnable)] != 0);
    // Several targets share one blend function; target 0 decides, as it sets the viewport.
    bool opaque = targets[0] && formatInfo(targets[0]->format())->swizzle[3] == GL_ONE;
    // On a target whose format reads alpha as one, DestAlpha turns into One and InvDestAlpha into
    // Zero before translation. Both colour and alpha factors go through here, so the stored byte
    // cannot leak into either.
    auto factor = [&](RenderState state) {
        uint32_t blend = rs[uint32_t(state)];
        return glBlendFactor(opaque ? withOpaqueTarget(blend) : blend);
    };
    GLenum src = factor(RenderState::SrcBlend);
    GLenum dst = factor(RenderState::DestBlend);
    GLenum op = glBlendEquationOf(rs[uint32_t(RenderState::BlendOp)]);
    bool separate = rs[uint32_t(RenderState::SeparateAlphaBlendEnable)] != 0;
    // Unless separate alpha blending is on, alpha takes the already translated colour factors and
    // equation, and the three alpha states are ignored.
    GLenum srcA = separate ? factor(RenderState::SrcBlendAlpha) : src;
    GLenum dstA = separate ? factor(RenderState::DestBlendAlpha) : dst;
    GLenum opA = separate ? glBlendEquationOf(rs[uint32_t(RenderState::BlendOpAlpha)]) : op;
    // Colour factors used for alpha read the alpha channel in both APIs.
    gl.blendFunc(src, dst, srcA, dstA);
    gl.blendEquation(op, opA);
    gl.blendColor(rs[uint32_t(RenderState::BlendFactor)]);
}

void DeviceImpl::applyColorMask() {
    const RenderState masks[] = {RenderState::ColorWriteEnable, RenderState::ColorWriteEnable1, RenderState::ColorWriteEnable2,
                                 RenderState::ColorWriteEnable3};
    // Each target has its own mask state, and the low four bits are the channels.
    // clearColorTargets overrides these masks and raises Dirty::ColorMask so that this loop puts
    // them back.
    for (uint32_t i = 0; i < kRenderTargetCount; ++i) gl.colorMask(i, renderStates[uint32_t(masks[i])] & 0xF);
}

void DeviceImpl::applyRaster() {
    const uint32_t* rs = renderStates;
    uint32_t cull = rs[uint32_t(RenderState::CullMode)];
    // For any other cull value culling is switched off and the face chosen earlier is left as it
    // is, since GL ignores it while culling is disabled.
    gl.enable(GL_CULL_FACE, cull == Cull::Clockwise || cull == Cull::CounterClockwise);
    // Front faces are the clockwise ones here, as in applyStencil, so culling clockwise means
    // culling GL_FRONT. Changing the winding convention means changing both places.
    if (cull == Cull::Clockwise) gl.cullFace(GL_FRONT);
    if (cull == Cull::CounterClockwise) gl.cullFace(GL_BACK);
    uint32_t fill = rs[uint32_t(RenderState::FillMode)];
    gl.polygonMode(fill == FillMode::Point ? GL_POINT : fill == FillMode::Wireframe ? GL_LINE : GL_FILL);
    float bias = asFloat(rs[uint32_t(RenderState::DepthBias)]);
    float slope = asFloat(rs[uint32_t(RenderState::SlopeScaleDepthBias)]);
    // GL keeps separate offset switches for filled and line polygons. Both are set because
    // FillMode can turn the same triangles into lines, and the bias should hold for them too.
    bool offset = bias != 0.0f || slope != 0.0f;
    gl.enable(GL_POLYGON_OFFSET_FILL, offset);
    gl.enable(GL_POLYGON_OFFSET_LINE, offset);
    if (offset) gl.polygonOffset(slope, bias * depthUnitsScale());
}

// Returns the program for this pair of shaders, linking it on first use and keeping it in
// programs. The key packs both GL names: vertex shader 3 and pixel shader 7 give
// 0x0000000300000007. Callers hold the returned pointer in currentProgram, so an entry must not
// move while it is in use.
LinkedProgram* DeviceImpl::linkProgram(Shader* vs, Shader* ps) {
    uint64_t key = (uint64_t(vs->glName_) << 32) | ps->glName_;
    auto found = programs.find(key);
    if (found != programs.end()) return &found->second;
    LinkedProgram& p = programs[key];
    p.program = glCreateProgram();
    glAttachShader(p.program, vs->glName_);
    glAttachShader(p.program, ps->glName_);
    glLinkProgram(p.program);
    GLint ok = GL_FALSE;
    glGetProgramiv(p.program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        char message[2048] = {};
        glGetProgramInfoLog(p.program, sizeof(message) - 1, nullptr, message);
        logError(engineLog, "gpu: shaders do not link:\n%s\n", message);
        // The failed entry stays in the map, so a pair that does not link is reported once and
        // later draws with it are skipped without another attempt.
        p.failed = true;
        return &p;
    }
    // glUniform1i below writes to the program in use, so the new one must be made current before
    // its sampler units are set.
    gl.useProgram(p.program);
    GLint count = 0;
    glGetProgramiv(p.program, GL_ACTIVE_UNIFORMS, &count);
    // Walks the active uniforms once and remembers where the registers and the prelude's own
    // values live. GL reports an array under the name of its first element, hence the [0] in the
    // comparisons. A uniform the linker removed does not appear, so its location keeps its initial
    // value, and later uploads check for a location of 0 or more.
    for (GLint i = 0; i < count; ++i) {
        char name[64] = {};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(p.program, GLuint(i), sizeof(name) - 1, nullptr, &size, &type, name);
        GLint location = glGetUniformLocation(p.program, name);
        // The active size of a register array ends at the highest register the program reads.
        if (std::strcmp(name, "vc[0]") == 0) {
            p.vcLocation = location;
            p.vcCount = size;
        } else if (std::strcmp(name, "pc[0]") == 0) {
            p.pcLocation = location;
            p.pcCount = size;
        } else if (std::strcmp(name, "tolm_pixelShift") == 0) {
            p.pixelShiftLocation = location;
        } else if (std::strcmp(name, "tolm_alphaTest") == 0) {
            p.alphaTestLocation = location;
        } else {
            // Any other name is tried as a sampler; a negative unit means it is not one. The unit
            // is part of the program's state and stays set, so this is done once per link.
            int unit = samplerUnitOfName(name);
            if (unit >= 0) glUniform1i(location, unit);
        }
    }
    return &p;
}

// Returns false when there is nothing to draw with: a shader is missing, did not compile, or the
// pair did not link.
bool DeviceImpl::applyProgram() {
    // Cleared first, so every failure path leaves it null and prepareDraw cannot go on with the
    // previous program.
    currentProgram = nullptr;
    if (!vertexShader || !pixelShader) return false;
    if (!vertexShader->compiled_ || !pixelShader->compiled_) return false;
    LinkedProgram* p = linkProgram(vertexShader, pixelShader);
    if (p->failed) return false;
    gl.useProgram(p->program);
    currentProgram = p;
    return true;
}

// Uploads the registers changed since the last call, or all that the program reads when the
// program is new. Uniform values belong to the program object, so another program knows nothing of
// values sent earlier. Needs currentProgram to be set and in use.
void DeviceImpl::applyConstants(bool programChanged) {
    LinkedProgram& p = *currentProgram;
    auto upload = [&](int location, int programCount, const float* data, uint32_t& low, uint32_t& high) {
        // The dirty range is low up to but not including high. If registers 4 to 7 changed and the
        // program reads 6 registers, from is 4 and to is 6, so two registers go up, starting at
        // float 16 of the data. Registers beyond the program's count are not lost: they stay in
        // the array and go up in full with a program that reads them.
        uint32_t from = programChanged || forceAll ? 0 : low;
        uint32_t to = programChanged || forceAll ? uint32_t(programCount) : std::min(high, uint32_t(programCount));
        if (location >= 0 && from < to) {
            glUniform4fv(location + GLint(from), GLsizei(to - from), data + from * 4);
            ++counters.constantUploads;
        }
    };
    upload(p.vcLocation, p.vcCount, vertexConstants, vertexDirtyLow, vertexDirtyHigh);
    upload(p.pcLocation, p.pcCount, pixelConstants, pixelDirtyLow, pixelDirtyHigh);
    // Low at the register count and high at 0 form an empty range, which the next change can widen
    // from either end. prepareDraw relies on high being 0 when nothing changed.
    vertexDirtyLow = kVertexConstantCount;
    vertexDirtyHigh = 0;
    pixelDirtyLow = kPixelConstantCount;
    pixelDirtyHigh = 0;
}

void DeviceImpl::applyPreludeUniforms() {
    LinkedProgram& p = *currentProgram;
    // Clip space is two units wide, so half a pixel is 1 / width: 0.00125 for a viewport 800
    // pixels wide. An empty viewport gives 0 instead of a division by zero.
    float shift[2] = {viewport.width ? 1.0f / float(viewport.width) : 0.0f, viewport.height ? 1.0f / float(viewport.height) : 0.0f};
    // The last value sent is kept in the program's own record, because each program holds its own
    // copy of the uniform. One shared record would wrongly skip the upload after a program switch.
    if (p.pixelShiftLocation >= 0 && (forceAll || shift[0] != p.pixelShift[0] || shift[1] != p.pixelShift[1])) {
        p.pixelShift[0] = shift[0];
        p.pixelShift[1] = shift[1];
        glUniform2f(p.pixelShiftLocation, shift[0], shift[1]);
        ++counters.glStateCalls;
    }
    // With the alpha test off the shader still runs its comparison, so it is given one that passes
    // for every alpha.
    int alpha[2] = {int(Cmp::Always), 0};
    if (renderStates[uint32_t(RenderState::AlphaTestEnable)]) {
        alpha[0] = int(renderStates[uint32_t(RenderState::AlphaFunc)]);
        alpha[1] = int(renderStates[uint32_t(RenderState::AlphaRef)] & 0xFF);
    }
    if (p.alphaTestLocation >= 0 && (forceAll || alpha[0] != p.alphaTest[0] || alpha[1] != p.alphaTest[1])) {
        p.alphaTest[0] = alpha[0];
        p.alphaTest[1] = alpha[1];
        glUniform2i(p.alphaTestLocation, alpha[0], alpha[1]);
        ++counters.glStateCalls;
    }
}

// Returns a GL sampler for this set of states, making it on first use. Equal states share one
// object, even across units, so a sampler must not be altered after it is stored. depthCompare is
// part of the key because the same states need another object when the texture holds depth.
GLuint DeviceImpl::samplerObject(const uint32_t* states, bool depthCompare) {
    SamplerKey key;
    std::copy(states, states + kSamplerStateCount, key.values);
    key.depthCompare = depthCompare;
    auto found = samplers.find(key);
    if (found != samplers.end()) return found->second;
    GLuint s = 0;
    glGenSamplers(1, &s);
    auto address = [this](uint32_t a) -> GLint {
        switch (a) {
        case Address::Mirror: return GL_MIRRORED_REPEAT;
        case Address::Clamp: return GL_CLAMP_TO_EDGE;
        case Address::Border: return GL_CLAMP_TO_BORDER;
        // Without the extension the nearest match is plain mirroring, which agrees with MirrorOnce
        // for coordinates from -1 to 1 and repeats beyond that.
        case Address::MirrorOnce: return mirrorClampToEdge ? GL_MIRROR_CLAMP_TO_EDGE : GL_MIRRORED_REPEAT;
        default: return GL_REPEAT;
        }
    };
    glSamplerParameteri(s, GL_TEXTURE_WRAP_S, address(states[uint32_t(SamplerState::AddressU)]));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_T, address(states[uint32_t(SamplerState::AddressV)]));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_R, address(states[uint32_t(SamplerState::AddressW)]));
    uint32_t border = states[uint32_t(SamplerState::BorderColor)];
    // The colour is packed as ARGB and GL wants r, g, b, a: 0xFF0000FF becomes (0, 0, 1, 1),
    // opaque blue.
    float color[4] = {((border >> 16) & 0xFF) / 255.0f, ((border >> 8) & 0xFF) / 255.0f, (border & 0xFF) / 255.0f, (border >> 24) / 255.0f};
    glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, color);
    uint32_t mag = states[uint32_t(SamplerState::MagFilter)], min = states[uint32_t(SamplerState::MinFilter)];
    uint32_t mip = states[uint32_t(SamplerState::MipFilter)];
    bool minLinear = min == Filter::Linear || min == Filter::Anisotropic;
    // GL joins the minification and mip filters in one value. When the mip filter is neither Point
    // nor Linear the plain form stays, and GL reads the base level alone. Linear minification with
    // Point mips gives GL_LINEAR_MIPMAP_NEAREST.
    GLint minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
    if (mip == Filter::Point) minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    if (mip == Filter::Linear) minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, minFilter);
    glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, mag == Filter::Linear || mag == Filter::Anisotropic ? GL_LINEAR : GL_NEAREST);
    glSamplerParameterf(s, GL_TEXTURE_LOD_BIAS, asFloat(states[uint32_t(SamplerState::MipMapLodBias)]));
    // MaxMipLevel names the most detailed level used: GL's minimum level of detail.
    glSamplerParameterf(s, GL_TEXTURE_MIN_LOD, float(states[uint32_t(SamplerState::MaxMipLevel)]));
    if (maxAnisotropy > 1.0f) {
        float aniso = 1.0f;
        if (min == Filter::Anisotropic || mag == Filter::Anisotropic) {
            // The request is held between 1 and the device's limit: 16 on a device that allows 8
            // gives 8, and 0 gives 1, as GL rejects values below 1.
            aniso = std::clamp(float(states[uint32_t(SamplerState::MaxAnisotropy)]), 1.0f, maxAnisotropy);
        }
        glSamplerParameterf(s, GL_TEXTURE_MAX_ANISOTROPY_EXT, aniso);
    }
    // Decoding is chosen per sampler and not per texture, so one sRGB texture can be read decoded
    // on one unit and raw on another without a second copy.
    glSamplerParameteri(s, GL_TEXTURE_SRGB_DECODE_EXT, states[uint32_t(SamplerState::SrgbTexture)] ? GL_DECODE_EXT : GL_SKIP_DECODE_EXT);
    if (depthCompare) {
        // A hardware shadow map: 1 where the reference is at or in front of the stored depth;
        // a linear filter then blends the four compared texels.
        glSamplerParameteri(s, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glSamplerParameteri(s, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    samplers.emplace(key, s);
    return s;
}

void DeviceImpl::applyTextures() {
    // One bit per unit: a mask of 5 visits units 0 and 2, and the loop ends once no set bits are
    // left.
    uint32_t units = forceAll ? (1u << kTextureUnitCount) - 1 : dirtyUnits;
    for (uint32_t unit = 0; units; ++unit, units >>= 1) {
        if (!(units & 1)) continue;
        BaseTexture* t = textures[unit];
        bool depthCompare = false;
        if (t && t->glName_) {
            gl.bindTexture(unit, t->glTarget(), t->glName_);
            const FormatInfo* info = formatInfo(t->format());
            depthCompare = info != nullptr && info->depth;
        } else {
            gl.bindTexture(unit, GL_TEXTURE_2D, 0);
        }
        // The sampler is chosen again whenever the texture changes, not just its states, since a
        // depth format calls for the comparing sampler and a colour format for the ordinary one.
        gl.bindSampler(unit, samplerObject(samplerStates[unit], depthCompare));
    }
    dirtyUnits = 0;
}

// Points each attribute of the declaration at its buffer, then switches attribute arrays on and
// off by difference. With a user buffer, stream 0 reads from that buffer and the other streams
// keep their bindings.
void DeviceImpl::applyVertexInput(GLuint userVertexBuffer, uint32_t userStride, uint32_t userOffset) {
    uint32_t used = 0;
    if (declaration) {
        const auto& elements = declaration->elements_;
        for (size_t i = 0; i < elements.size(); ++i) {
            const VertexElement& e = elements[i];
            const StreamBinding& s = streams[e.stream];
            GLuint buffer = 0;
            uint32_t offset = 0, stride = 0;
            if (userVertexBuffer && e.stream == 0) {
                buffer = userVertexBuffer;
                offset = userOffset;
                stride = userStride;
            } else if (s.buffer && s.buffer->glName_) {
                buffer = s.buffer->glName_;
                // ringBase_ is where the buffer's current contents start inside its GL store, so
                // it is added to the caller's stream offset. A base of 4096, a stream offset of 64
                // and an element offset of 12 make the attribute start at byte 4172.
                offset = s.buffer->ringBase_ + s.offset;
                stride = s.stride;
            }
            // An element whose stream has no buffer is left out of used, so its array is switched
            // off and the shader reads the attribute's constant value instead of a stale pointer.
            if (!buffer) continue;
            GLuint location = GLuint(declaration->locations_[i]);
            GlVertexType type = glVertexType(e.type);
            // glVertexAttribPointer records the array buffer bound at the time of the call, so the
            // binding must come first for each element.
            gl.arrayBuffer(buffer);
            glVertexAttribPointer(location, type.size, type.type, type.normalized, GLsizei(stride),
                                  reinterpret_cast<const void*>(uintptr_t(offset + e.offset)));
            ++counters.glStateCalls;
            used |= 1u << location;
        }
    }
    // Bits that differ are the arrays to switch: with locations 0 and 2 on and 0, 1 and 2 wanted,
    // just location 1 changes. When GL's state is not known, all 16 locations are set outright, so
    // every attribute location has to lie below 16.
    uint32_t change = attributesKnown ? used ^ enabledAttributes : 0xFFFFu;
    for (uint32_t location = 0; change; ++location, change >>= 1) {
        if (!(change & 1)) continue;
        (used >> location) & 1 ? glEnableVertexAttribArray(location) : glDisableVertexAttribArray(location);
        ++counters.glStateCalls;
    }
    enabledAttributes = used;
    attributesKnown = true;
}

// Tells whether a draw could change the stencil buffer under the current states. It does not look
// at the compare functions, so it may answer true for a draw that changes nothing; that costs at
// most one stencil clear that could have been skipped.
bool DeviceImpl::stencilWritable() const {
    const uint32_t* rs = renderStates;
    if (rs[uint32_t(RenderState::StencilEnable)] == 0 || (rs[uint32_t(RenderState::StencilWriteMask)] & 0xFF) == 0)
        return false;
    const auto changes = [&](RenderState fail, RenderState depthFail, RenderState pass) {
        return rs[uint32_t(fail)] != StencilOp::Keep || rs[uint32_t(depthFail)] != StencilOp::Keep ||
               rs[uint32_t(pass)] != StencilOp::Keep;
    };
    return changes(RenderState::StencilFail, RenderState::StencilZFail, RenderState::StencilPass) ||
           (rs[uint32_t(RenderState::TwoSidedStencilMode)] != 0 &&
            changes(RenderState::CcwStencilFail, RenderState::CcwStencilZFail, RenderState::CcwStencilPass));
}

// True when the viewport, cut by an active scissor rectangle, reaches every pixel of the surface.
// The sums are in 64 bits, so a large viewport origin plus size cannot wrap round. A 1024x1024
// surface with the scissor set to its left 512 columns gives false.
bool DeviceImpl::clearCoversWhole(const Surface& surface) const {
    int64_t left = viewport.x, top = viewport.y;
    int64_t right = left + int64_t(viewport.width), bottom = top + int64_t(viewport.height);
    if (renderStates[uint32_t(RenderState::ScissorTestEnable)]) {
        left = std::max<int64_t>(left, scissor.left);
        top = std::max<int64_t>(top, scissor.top);
        right = std::min<int64_t>(right, scissor.right);
        bottom = std::min<int64_t>(bottom, scissor.bottom);
    }
    return left <= 0 && top <= 0 && right >= int64_t(surface.width()) && bottom >= int64_t(surface.height());
}

// The common step before each draw: runs queued work, then brings GL up to date group by group as
// the dirty bits ask. False means the draw must be skipped. The user arguments are passed by the
// UP draws and replace stream 0 for this draw.
bool DeviceImpl::prepareDraw(GLuint userVertexBuffer, uint32_t userStride, uint32_t userOffset) {
    assertDeviceThread();
    // Runs before any state is looked at, because objects made on other threads get their GL names
    // from this queue.
    runQueue();
    // A draw that may write stencil ends what clear knows about its contents; -1 stands for
    // unknown. This comes before the checks that can skip the draw, which errs towards one clear
    // too many.
    if (depth != nullptr && depth->knownStencil_ >= 0 && stencilWritable()) depth->knownStencil_ = -1;
    if (forceAll) {
        dirty = Dirty::All;
        dirtyUnits = (1u << kTextureUnitCount) - 1;
        attributesKnown = false;
    } else if (dirty == 0 && dirtyUnits == 0 && !userVertexBuffer) {
        // Nothing changed since the last draw but perhaps some constants.
        if (!currentProgram) return false;
        // A high end of 0 means an empty range, so a draw with unchanged constants makes no GL
        // calls here.
        if (vertexDirtyHigh || pixelDirtyHigh) applyConstants(false);
        return true;
    }
    if (dirty & Dirty::Program) {
        // Returning here leaves the dirty bits set, so the pending states are applied by the first
        // later draw that has a working program.
        if (!applyProgram()) return false;
        applyConstants(true);
    } else {
        if (!currentProgram) return false;
        applyConstants(false);
    }
    if (dirty & Dirty::Framebuffer) applyFramebuffer();
    if (dirty & Dirty::ViewportScissor) applyViewportScissor();
    if (dirty & Dirty::Depth) applyDepth();
    if (dirty & Dirty::Stencil) applyStencil();
    if (dirty & Dirty::Blend) applyBlend();
    if (dirty & Dirty::ColorMask) applyColorMask();
    if (dirty & Dirty::Raster) applyRaster();
    if (dirty & Dirty::Srgb) gl.enable(GL_FRAMEBUFFER_SRGB, renderStates[uint32_t(RenderState::SrgbWriteEnable)] != 0);
    // A program switch matters here as well as the states themselves, because the new program may
    // hold an older pixel shift or alpha test.
    if (dirty & (Dirty::Program | Dirty::ViewportScissor | Dirty::AlphaTest)) applyPreludeUniforms();
    if (dirtyUnits) applyTextures();
    // A user draw passes through here even without the dirty bit, since its data lands at a new
    // ring offset each time.
    if ((dirty & Dirty::VertexInput) || userVertexBuffer) applyVertexInput(userVertexBuffer, userStride, userOffset);
    if (dirty & Dirty::Indices) gl.elementBuffer(indices && indices->glName_ ? indices->glName_ : 0);
    dirty = 0;
    return true;
}

// The zeros tell prepareDraw that there is no user buffer, so stream 0 comes from the caller's
// binding.
void Device::drawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
    DeviceImpl& d = *impl_;
    if (!d.requireDeviceThread("drawPrimitive") || primitiveCount == 0) return;
    if (!d.prepareDraw(0, 0)) return;
    glDrawArrays(glPrimitive(type), GLint(startVertex), GLsizei(vertexCountOf(type, primitiveCount)));
    ++d.counters.drawCalls;
}

void Device::drawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t, uint32_t, uint32_t startIndex,
                                  uint32_t primitiveCount) {
    DeviceImpl& d = *impl_;
    if (!d.requireDeviceThread("drawIndexedPrimitive") || primitiveCount == 0 || !d.indices) return;
    if (!d.prepareDraw(0, 0)) return;
    uint32_t size = d.indices->indexSize();
    // GL takes the start as a byte offset into the bound index buffer: a ring base of 256 and
    // startIndex 6 with 16-bit indices give byte 268. baseVertex is added to each index by GL,
    // which is why it may be negative.
    glDrawElementsBaseVertex(glPrimitive(type), GLsizei(vertexCountOf(type, primitiveCount)),
                             size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(d.indices->ringBase_ + uintptr_t(startIndex) * size),
                             baseVertex);
    ++d.counters.drawCalls;
}

// Copies the caller's data into the ring and returns the byte offset where it starts, so the
// caller's memory is free for reuse on return. GL_COPY_WRITE_BUFFER is used because binding it
// leaves the vertex and index buffer bindings alone.
uint32_t StreamRing::put(DeviceImpl& device, const void* data, uint32_t bytes) {
    // Rings start at 1 MB and grow to hold the largest draw; a turn starts aligned for any
    // vertex or index type.
    constexpr uint32_t kAlignment = 16, kFirstCapacity = 1u << 20;
    // Rounds up to the next multiple of 16: a cursor at 100 gives 112, and one at 112 stays.
    uint32_t at = (cursor + kAlignment - 1) / kAlignment * kAlignment;
    if (bytes > capacity) {
        // Capacity doubles until the data fits: a first draw of 3 MB goes from 1 MB to 2 MB to 4
        // MB. The new store has no data worth keeping, so writing starts at 0.
        capacity = std::max(capacity, kFirstCapacity);
        while (capacity < bytes) capacity *= 2;
        if (stores.name() == 0) {
            stores.create(capacity, GL_STREAM_DRAW);
        } else {
            glBindBuffer(GL_COPY_WRITE_BUFFER, stores.name());
            stores.resize(capacity);
        }
        at = 0;
    } else if (uint64_t(at) + bytes > capacity) {
        // The data does not fit in what is left, so the ring starts a new turn at 0 instead of
        // splitting the draw. The test adds in 64 bits, so a large size cannot wrap past it.
        ++device.counters.ringTurns;
        if (stores.turn(capacity)) ++device.counters.bufferOrphans;
        at = 0;
    } else {
        glBindBuffer(GL_COPY_WRITE_BUFFER, stores.name());
    }
    // Writes to whatever is bound to the copy target, so each branch above must leave this ring's
    // store bound there.
    glBufferSubData(GL_COPY_WRITE_BUFFER, at, bytes, data);
    device.counters.uploadedBytes += bytes;
    cursor = at + bytes;
    return at;
}

void Device::drawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices, uint32_t stride) {
    DeviceImpl& d = *impl_;
    if (!d.requireDeviceThread("drawPrimitiveUP") || primitiveCount == 0 || !vertices || stride == 0) return;
    d.runQueue();
    uint32_t count = vertexCountOf(type, primitiveCount);
    // The upload comes before prepareDraw because the attribute pointers need the offset it
    // returns. The ring's name is read after it too, since the first upload is what creates the
    // store.
    const uint32_t offset = d.userVertices.put(d, vertices, count * stride);
    if (d.prepareDraw(d.userVertices.name(), stride, offset)) {
        glDrawArrays(glPrimitive(type), 0, GLsizei(count));
        ++d.counters.drawCalls;
    }
    setStreamSource(0, nullptr, 0, 0);
    // The attribute pointers still refer to the ring. The bit is raised here directly, so the next
    // draw points them elsewhere even if stream 0 was already empty.
    d.dirty |= Dirty::VertexInput;
}

void Device::drawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount, uint32_t primitiveCount,
                                    const void* indices, Format indexFormat, const void* vertices, uint32_t stride) {
    DeviceImpl& d = *impl_;
    if (!d.requireDeviceThread("drawIndexedPrimitiveUP") || primitiveCount == 0 || !indices || !vertices || stride == 0) return;
    d.runQueue();
    uint32_t count = vertexCountOf(type, primitiveCount);
    uint32_t size = indexFormat == Format::Index32 ? 4 : 2;
    // The copy starts at vertex 0 and not at minIndex, so the caller's indices work unchanged.
    // With minIndex 100, 50 vertices and a stride of 32 it copies 4800 bytes.
    const uint32_t vertexOffset = d.userVertices.put(d, vertices, (minIndex + vertexCount) * stride);
    const uint32_t indexOffset = d.userIndices.put(d, indices, count * size);
    setIndices(nullptr);
    if (d.prepareDraw(d.userVertices.name(), stride, vertexOffset)) {
        // Bound after prepareDraw, which may bind the device's own index buffer, or none, and
        // would undo an earlier binding.
        d.gl.elementBuffer(d.userIndices.name());
        glDrawElements(glPrimitive(type), GLsizei(count), size == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(uintptr_t(indexOffset)));
        ++d.counters.drawCalls;
    }
    setStreamSource(0, nullptr, 0, 0);
    d.dirty |= Dirty::VertexInput | Dirty::Indices;
}

// Applies just the states that a GL clear obeys and the clear does not set itself: framebuffer,
// scissor and sRGB encoding. The other dirty bits are left for the next draw, and no shader is
// needed.
bool DeviceImpl::prepareClear(const char* what) {
    if (!requireDeviceThread(what)) return false;
    runQueue();
    if (forceAll) dirty = Dirty::All;
    if (dirty & Dirty::Framebuffer) applyFramebuffer();
    if (dirty & Dirty::ViewportScissor) applyViewportScissor();
    if (dirty & Dirty::Srgb) gl.enable(GL_FRAMEBUFFER_SRGB, renderStates[uint32_t(RenderState::SrgbWriteEnable)] != 0);
    dirty &= ~(Dirty::Framebuffer | Dirty::ViewportScissor | Dirty::Srgb);
    return true;
}

void DeviceImpl::clearColorTargets(const float rgba[4]) {
    for (uint32_t i = 0; i < kRenderTargetCount; ++i) {
        if (drawBuffers[i] == GL_NONE) continue;
        // GL clears obey the write mask, so it is opened for the clear. The bit raised after the
        // loop makes the next draw restore the caller's mask.
        gl.colorMask(i, 0xF);
        // Clears one draw buffer by its slot number without going through GL's shared clear
        // colour, so that state needs no tracking, and a float target takes values above 1
        // unclamped.
        glClearBufferfv(GL_COLOR, GLint(i), rgba);
    }
    dirty |= Dirty::ColorMask;
}

void Device::clearTargets(const float rgba[4]) {
    DeviceImpl& d = *impl_;
    if (d.prepareClear("clearTargets")) d.clearColorTargets(rgba);
}

void Device::clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) {
    DeviceImpl& d = *impl_;
    if (!d.prepareClear("clear")) return;
    if (flags & ClearFlags::Target) {
        const float rgba[4] = {((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
                               (color >> 24) / 255.0f};
        d.clearColorTargets(rgba);
    }
    // Asks for a depth surface that is really attached; one still without a GL name is treated as
    // absent.
    bool hasDepth = d.depth && d.attached[kRenderTargetCount].name != 0;
    bool depthBit = (flags & ClearFlags::ZBuffer) && hasDepth;
    bool stencilBit = (flags & ClearFlags::Stencil) && hasDepth && d.depth->format() != Format::D16;
    if (stencilBit) {
        // A stencil-only clear costs a pass over the whole depth buffer; one that would write
        // what every pixel already holds is left out.
        const int32_t value = int32_t(stencil & 0xFF);
        const bool whole = d.clearCoversWhole(*d.depth);
        // The skip needs three things: depth is not being cleared too, the area covers the whole
        // surface, and the known value is the same. Two full clears to 0 with no stencil-writing
        // draw between them run once; a partial clear sets the value to unknown.
        if (!depthBit && whole && d.depth->knownStencil_ == value) {
            stencilBit = false;
            ++d.counters.stencilClearsSkipped;
        } else {
            d.depth->knownStencil_ = whole ? value : -1;
        }
    }
    // Depth and stencil clears obey their write masks, so these are opened first, and the bits
    // raised at the end bring the caller's masks back at the next draw.
    if (depthBit) d.gl.depthMask(true);
    if (stencilBit) d.gl.stencilMask(0xFF);
    if (depthBit && stencilBit) {
        // Both parts go in one call, so the packed depth-stencil buffer is written in a single
        // pass.
        glClearBufferfi(GL_DEPTH_STENCIL, 0, z, GLint(stencil & 0xFF));
    } else if (depthBit) {
        glClearBufferfv(GL_DEPTH, 0, &z);
    } else if (stencilBit) {
        GLint s = GLint(stencil & 0xFF);
        glClearBufferiv(GL_STENCIL, 0, &s);
    }
    if (depthBit) d.dirty |= Dirty::Depth;
    if (stencilBit) d.dirty |= Dirty::Stencil;
}

}  // namespace Tolm::Gpu
