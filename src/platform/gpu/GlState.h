#pragma once
// The GL state last sent, and the one place that sends state: each setter compares with what
// GL already has and calls GL only on a difference (always, with force on). Every call that
// reaches GL counts in glStateCalls. Device thread only.
#include <epoxy/gl.h>

#include <cstdint>
#include <cstring>

#include "platform/gpu/GpuTypes.h"

namespace Tolm::Gpu {

class GlState {
public:
    static constexpr uint32_t kUnits = 21;
    static constexpr uint32_t kUnknown = 0xFFFFFFFFu;

    explicit GlState(uint64_t* calls) : calls_(calls) { invalidate(); }

    void setForce(bool on) { force_ = on; }
    // Forgets everything: the next set of each state reaches GL.
    void invalidate();

    void enable(GLenum cap, bool on);
    void drawFramebuffer(GLuint fbo);
    void readFramebuffer(GLuint fbo);
    void useProgram(GLuint program);
    void arrayBuffer(GLuint buffer);
    void elementBuffer(GLuint buffer);
    void activeUnit(uint32_t unit);
    void bindTexture(uint32_t unit, GLenum target, GLuint texture);
    // Binds a texture for the texture calls that follow (parameters, images): unlike a plain
    // bind, the unit is made the active one even when the texture is bound there already.
    void editTexture(uint32_t unit, GLenum target, GLuint texture);
    void bindSampler(uint32_t unit, GLuint sampler);
    void depthFunc(GLenum func);
    void depthMask(bool on);
    void stencilFunc(GLenum face, GLenum func, GLint ref, GLuint mask);
    void stencilOp(GLenum face, GLenum fail, GLenum zfail, GLenum pass);
    void stencilMask(GLuint mask);
    void blendFunc(GLenum src, GLenum dst, GLenum srcAlpha, GLenum dstAlpha);
    void blendEquation(GLenum rgb, GLenum alpha);
    void blendColor(uint32_t argb);
    void colorMask(uint32_t target, uint32_t mask);
    void cullFace(GLenum face);
    void polygonMode(GLenum mode);
    void polygonOffset(float factor, float units);
    void viewport(GLint x, GLint y, GLsizei w, GLsizei h);
    void depthRange(float nearZ, float farZ);
    void scissor(GLint x, GLint y, GLsizei w, GLsizei h);

    // Forgets a deleted texture or buffer wherever it is cached as bound.
    void forgetTexture(GLuint texture);
    void forgetBuffer(GLuint buffer);
    void forgetProgram(GLuint program);
    GLuint boundProgram() const { return program_; }

private:
    bool differs(bool same) const { return force_ || !same; }
    void counted() { ++*calls_; }
    int capIndex(GLenum cap) const;

    uint64_t* calls_;
    bool force_ = false;
    uint32_t caps_[8];
    GLuint drawFbo_, readFbo_, program_, arrayBuffer_, elementBuffer_;
    uint32_t activeUnit_;
    GLuint textures_[kUnits];
    GLenum textureTargets_[kUnits];
    GLuint samplers_[kUnits];
    GLenum depthFunc_;
    uint32_t depthMask_;
    GLint stencilFunc_[2][3];
    GLenum stencilOp_[2][3];
    GLuint stencilMask_;
    GLenum blendFunc_[4];
    GLenum blendEquation_[2];
    uint32_t blendColor_;
    uint32_t colorMask_[4];
    GLenum cullFace_;
    GLenum polygonMode_;
    float polygonOffset_[2];
    GLint viewport_[4];
    float depthRange_[2];
    GLint scissor_[4];
};

}  // namespace Tolm::Gpu
