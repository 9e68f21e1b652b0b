/*
 * Keeps a copy of the GL state the device sets, so that a call which would change nothing can be
 * left out. A setter compares the request with its cached value, returns early when differs says
 * no call is needed, and otherwise stores the value, calls GL and reports it through counted. The
 * copy is right only while this state is changed through these methods; after a change made
 * elsewhere, invalidate marks it as unknown. The forget methods do the same for a single object
 * whose name is about to be deleted.
 */
#include "platform/gpu/GlState.h"

#include <algorithm>
#include <iterator>

namespace Tolm::Gpu {

namespace {
// The position of a capability here is its slot in caps_, so the length must agree with the bound
// in capIndex.
const GLenum kCaps[] = {GL_DEPTH_TEST, GL_STENCIL_TEST, GL_BLEND, GL_CULL_FACE, GL_POLYGON_OFFSET_FILL,
                        GL_FRAMEBUFFER_SRGB, GL_SCISSOR_TEST, GL_POLYGON_OFFSET_LINE};
}

// Makes no GL call; it only fills the cache with values that the next real request should not
// match. Zero would not do for the bindings, because 0 is itself a valid request: the default
// framebuffer, or no program or buffer.
void GlState::invalidate() {
    std::fill(std::begin(caps_), std::end(caps_), kUnknown);
    drawFbo_ = readFbo_ = program_ = arrayBuffer_ = elementBuffer_ = kUnknown;
    activeUnit_ = kUnknown;
    std::fill(std::begin(textures_), std::end(textures_), kUnknown);
    // 0 stands for no known target here, and bindTexture then skips the unbinding of an old one.
    std::fill(std::begin(textureTargets_), std::end(textureTargets_), 0);
    std::fill(std::begin(samplers_), std::end(samplers_), kUnknown);
    depthFunc_ = kUnknown;
    depthMask_ = kUnknown;
    // No GL comparison function equals -1, so the first element alone forces a mismatch.
    for (auto& f : stencilFunc_) std::fill(std::begin(f), std::end(f), GLint(-1));
    for (auto& f : stencilOp_) std::fill(std::begin(f), std::end(f), kUnknown);
    stencilMask_ = 0x12345678u;  // never a mask the device sets together with the cache
    std::fill(std::begin(blendFunc_), std::end(blendFunc_), kUnknown);
    std::fill(std::begin(blendEquation_), std::end(blendEquation_), kUnknown);
    blendColor_ = 0x12345678u;
    std::fill(std::begin(colorMask_), std::end(colorMask_), kUnknown);
    cullFace_ = kUnknown;
    polygonMode_ = kUnknown;
    polygonOffset_[0] = polygonOffset_[1] = -1e30f;
    // GL rejects negative widths and heights, so no valid viewport or scissor equals this, even
    // though x and y may be -1.
    std::fill(std::begin(viewport_), std::end(viewport_), -1);
    depthRange_[0] = depthRange_[1] = -1.0f;
    std::fill(std::begin(scissor_), std::end(scissor_), -1);
}

// Returns -1 for a capability that is not cached; enable then passes the request to GL each time.
int GlState::capIndex(GLenum cap) const {
    for (int i = 0; i < 8; ++i) {
        if (kCaps[i] == cap) return i;
    }
    return -1;
}

void GlState::enable(GLenum cap, bool on) {
    int i = capIndex(cap);
    if (i >= 0 && !differs(caps_[i] == uint32_t(on))) return;
    // Stored as 0 or 1, the same form the comparison above uses.
    if (i >= 0) caps_[i] = on;
    on ? glEnable(cap) : glDisable(cap);
    counted();
}

void GlState::drawFramebuffer(GLuint fbo) {
    if (!differs(drawFbo_ == fbo)) return;
    drawFbo_ = fbo;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    counted();
}

void GlState::readFramebuffer(GLuint fbo) {
    if (!differs(readFbo_ == fbo)) return;
    readFbo_ = fbo;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    counted();
}

void GlState::useProgram(GLuint program) {
    if (!differs(program_ == program)) return;
    program_ = program;
    glUseProgram(program);
    counted();
}

void GlState::arrayBuffer(GLuint buffer) {
    if (!differs(arrayBuffer_ == buffer)) return;
    arrayBuffer_ = buffer;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    counted();
}

// GL keeps this binding in the current vertex array object, so the cached value holds only as long
// as that object stays bound.
void GlState::elementBuffer(GLuint buffer) {
    if (!differs(elementBuffer_ == buffer)) return;
    elementBuffer_ = buffer;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    counted();
}

// Compares directly, without differs. Callers rely on it to leave the given unit selected, whether
// or not a GL call was made.
void GlState::activeUnit(uint32_t unit) {
    if (activeUnit_ == unit) return;
    activeUnit_ = unit;
    glActiveTexture(GL_TEXTURE0 + unit);
    counted();
}

// The cache follows one target per unit. If unit 3 holds a 2D texture and a cube map is bound
// there, the 2D target is first set to 0 and then the cube map is bound: two calls, plus one if
// another unit was active.
void GlState::bindTexture(uint32_t unit, GLenum target, GLuint texture) {
    if (!differs(textures_[unit] == texture && textureTargets_[unit] == target)) return;
    activeUnit(unit);
    // A unit holds one texture per target: unbind the old target so that a sampler of
    // another type never sees a stale texture.
    if (textureTargets_[unit] != 0 && textureTargets_[unit] != target && textures_[unit] != kUnknown) {
        glBindTexture(textureTargets_[unit], 0);
        counted();
    }
    textures_[unit] = texture;
    textureTargets_[unit] = target;
    glBindTexture(target, texture);
    counted();
}

// For callers about to change the texture through its target. bindTexture returns early when the
// texture is already bound, possibly with another unit active, and the edit would then hit that
// unit's texture; hence the second activeUnit.
void GlState::editTexture(uint32_t unit, GLenum target, GLuint texture) {
    bindTexture(unit, target, texture);
    activeUnit(unit);
}

// Sampler bindings name their unit directly, so the active unit is neither needed nor changed.
void GlState::bindSampler(uint32_t unit, GLuint sampler) {
    if (!differs(samplers_[unit] == sampler)) return;
    samplers_[unit] = sampler;
    glBindSampler(unit, sampler);
    counted();
}

void GlState::depthFunc(GLenum func) {
    if (!differs(depthFunc_ == func)) return;
    depthFunc_ = func;
    glDepthFunc(func);
    counted();
}

void GlState::depthMask(bool on) {
    if (!differs(depthMask_ == uint32_t(on))) return;
    depthMask_ = on;
    glDepthMask(on ? GL_TRUE : GL_FALSE);
    counted();
}

// Front and back are cached apart, slot 1 for GL_BACK and slot 0 for the front. The reference
// value and mask are part of the comparison, so a change of the reference alone still reaches GL.
void GlState::stencilFunc(GLenum face, GLenum func, GLint ref, GLuint mask) {
    int f = face == GL_BACK ? 1 : 0;
    if (!differs(stencilFunc_[f][0] == GLint(func) && stencilFunc_[f][1] == ref && stencilFunc_[f][2] == GLint(mask))) return;
    stencilFunc_[f][0] = GLint(func);
    stencilFunc_[f][1] = ref;
    stencilFunc_[f][2] = GLint(mask);
    glStencilFuncSeparate(face, func, ref, mask);
    counted();
}

void GlState::stencilOp(GLenum face, GLenum fail, GLenum zfail, GLenum pass) {
    int f = face == GL_BACK ? 1 : 0;
    if (!differs(stencilOp_[f][0] == fail && stencilOp_[f][1] == zfail && stencilOp_[f][2] == pass)) return;
    stencilOp_[f][0] = fail;
    stencilOp_[f][1] = zfail;
    stencilOp_[f][2] = pass;
    glStencilOpSeparate(face, fail, zfail, pass);
    counted();
}

void GlState::stencilMask(GLuint mask) {
    if (!differs(stencilMask_ == mask)) return;
    stencilMask_ = mask;
    glStencilMask(mask);
    counted();
}

void GlState::blendFunc(GLenum src, GLenum dst, GLenum srcAlpha, GLenum dstAlpha) {
    if (!differs(blendFunc_[0] == src && blendFunc_[1] == dst && blendFunc_[2] == srcAlpha && blendFunc_[3] == dstAlpha)) return;
    blendFunc_[0] = src;
    blendFunc_[1] = dst;
    blendFunc_[2] = srcAlpha;
    blendFunc_[3] = dstAlpha;
    glBlendFuncSeparate(src, dst, srcAlpha, dstAlpha);
    counted();
}

void GlState::blendEquation(GLenum rgb, GLenum alpha) {
    if (!differs(blendEquation_[0] == rgb && blendEquation_[1] == alpha)) return;
    blendEquation_[0] = rgb;
    blendEquation_[1] = alpha;
    glBlendEquationSeparate(rgb, alpha);
    counted();
}

// Unpacks 8-bit channels from alpha in the top byte to blue in the lowest: 0x80FF0000 becomes red
// 1, green 0, blue 0 and alpha 128 / 255, about 0.5.
void GlState::blendColor(uint32_t argb) {
    if (!differs(blendColor_ == argb)) return;
    blendColor_ = argb;
    glBlendColor(((argb >> 16) & 0xFF) / 255.0f, ((argb >> 8) & 0xFF) / 255.0f, (argb & 0xFF) / 255.0f, (argb >> 24) / 255.0f);
    counted();
}

// Bits 1, 2, 4 and 8 let red, green, blue and alpha through, for one draw buffer. stretchRect
// passes 8 for target 0 so that its clear touches alpha alone.
void GlState::colorMask(uint32_t target, uint32_t mask) {
    if (!differs(colorMask_[target] == mask)) return;
    colorMask_[target] = mask;
    glColorMaski(target, (mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
    counted();
}

void GlState::cullFace(GLenum face) {
    if (!differs(cullFace_ == face)) return;
    cullFace_ = face;
    glCullFace(face);
    counted();
}

void GlState::polygonMode(GLenum mode) {
    if (!differs(polygonMode_ == mode)) return;
    polygonMode_ = mode;
    glPolygonMode(GL_FRONT_AND_BACK, mode);
    counted();
}

// Exact float comparison is enough here: a tiny difference only costs one more call.
void GlState::polygonOffset(float factor, float units) {
    if (!differs(polygonOffset_[0] == factor && polygonOffset_[1] == units)) return;
    polygonOffset_[0] = factor;
    polygonOffset_[1] = units;
    glPolygonOffset(factor, units);
    counted();
}

void GlState::viewport(GLint x, GLint y, GLsizei w, GLsizei h) {
    if (!differs(viewport_[0] == x && viewport_[1] == y && viewport_[2] == w && viewport_[3] == h)) return;
    viewport_[0] = x;
    viewport_[1] = y;
    viewport_[2] = w;
    viewport_[3] = h;
    glViewport(x, y, w, h);
    counted();
}

void GlState::depthRange(float nearZ, float farZ) {
    if (!differs(depthRange_[0] == nearZ && depthRange_[1] == farZ)) return;
    depthRange_[0] = nearZ;
    depthRange_[1] = farZ;
    glDepthRange(nearZ, farZ);
    counted();
}

void GlState::scissor(GLint x, GLint y, GLsizei w, GLsizei h) {
    if (!differs(scissor_[0] == x && scissor_[1] == y && scissor_[2] == w && scissor_[3] == h)) return;
    scissor_[0] = x;
    scissor_[1] = y;
    scissor_[2] = w;
    scissor_[3] = h;
    glScissor(x, y, w, h);
    counted();
}

// GL may hand a deleted name out again. Without this, binding the new texture would look like a
// repeat and be skipped. The target is kept, but bindTexture does not unbind it while the name is
// unknown.
void GlState::forgetTexture(GLuint texture) {
    for (uint32_t u = 0; u < kUnits; ++u) {
        if (textures_[u] == texture) textures_[u] = kUnknown;
    }
}

// One buffer may sit in both bindings, so both are checked.
void GlState::forgetBuffer(GLuint buffer) {
    if (arrayBuffer_ == buffer) arrayBuffer_ = kUnknown;
    if (elementBuffer_ == buffer) elementBuffer_ = kUnknown;
}

// forgetShader calls this just before it deletes the program, so a later program given the same
// name is still bound by useProgram.
void GlState::forgetProgram(GLuint program) {
    if (program_ == program) program_ = kUnknown;
}

}  // namespace Tolm::Gpu
