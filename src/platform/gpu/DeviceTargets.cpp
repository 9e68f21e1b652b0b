// Copies between targets, read-back, present and reset.
#include "engine/core/Log.h"
#include "platform/gpu/DeviceImpl.h"
#include "platform/gpu/Formats.h"

namespace Tolm::Gpu {

namespace {

GLenum attachmentTarget(const Surface& s, const BaseTexture& t) {
    return t.type() == ResourceType::CubeTexture ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + s.face() : GL_TEXTURE_2D;
}

// Formats whose alpha reads as 1 whatever their storage keeps there.
bool opaque(const FormatInfo& info) { return !info.depth && info.swizzle[3] == GL_ONE; }

}  // namespace

void DeviceImpl::forgetTexture(GLuint name) {
    gl.forgetTexture(name);
    for (Attachment& a : attached) {
        if (a.name == name) a = Attachment{};
    }
    dirty |= Dirty::Framebuffer;
    dirtyUnits = (1u << kTextureUnitCount) - 1;
}

void DeviceImpl::forgetShader(GLuint name) {
    for (auto it = programs.begin(); it != programs.end();) {
        if (uint32_t(it->first >> 32) == name || uint32_t(it->first) == name) {
            if (currentProgram == &it->second) {
                currentProgram = nullptr;
                dirty |= Dirty::Program;
            }
            gl.forgetProgram(it->second.program);
            glDeleteProgram(it->second.program);
            it = programs.erase(it);
        } else {
            ++it;
        }
    }
}

Result Device::getRenderTargetData(Surface* target, Surface* dest) {
    DeviceImpl& d = *impl_;
    if (!d.requireDeviceThread("getRenderTargetData")) return Result::InvalidCall;
    if (!target || !dest) return Result::InvalidCall;
    d.runQueue();
    BaseTexture& source = *target->texture_;
    BaseTexture& sink = *dest->texture_;
    const FormatInfo& info = *formatInfo(source.format());
    if (!(source.usage() & (Usage::RenderTarget | Usage::DepthStencil)) || sink.pool() != Pool::SystemMem ||
        source.format() != sink.format() || target->width() != dest->width() || target->height() != dest->height() ||
        !source.glName_ || info.compressed) {
        return Result::InvalidCall;
    }
    // Depth-stencil textures read back as stored (D24S8: depth in the top 24 bits).
    const GLenum point = !info.depth ? GL_COLOR_ATTACHMENT0
                         : source.format() == Format::D16 ? GL_DEPTH_ATTACHMENT
                                                          : GL_DEPTH_STENCIL_ATTACHMENT;
    d.gl.readFramebuffer(d.readFbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, point, attachmentTarget(*target, source), source.glName_,
                           GLint(target->level()));
    glReadBuffer(info.depth ? GL_NONE : GL_COLOR_ATTACHMENT0);
    // Rows are stored top first, so GL's row 0 is the picture's top row: no flip here.
    glReadPixels(0, 0, GLsizei(target->width()), GLsizei(target->height()), info.glFormat, info.glType,
                 sink.shadow_[dest->face() * sink.levelCount() + dest->level()].data());
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, point, GL_TEXTURE_2D, 0, 0);
    d.counters.glStateCalls += 3;  // the attachment made and undone, the read buffer
    return Result::Ok;
}

Result Device::stretchRect(Surface* source, const Rect* sourceRect, Surface* dest, const Rect* destRect, uint32_t filter) {
    DeviceImpl& d = *impl_;
    if (!d.requireDeviceThread("stretchRect")) return Result::InvalidCall;
    if (!source || !dest || source == dest) return Result::InvalidCall;
    d.runQueue();
    BaseTexture& from = *source->texture_;
    BaseTexture& to = *dest->texture_;
    const FormatInfo& fromInfo = *formatInfo(from.format());
    const FormatInfo& toInfo = *formatInfo(to.format());
    if (!from.glName_ || !to.glName_ || fromInfo.compressed || toInfo.compressed || fromInfo.depth != toInfo.depth) {
        return Result::InvalidCall;
    }
    if (!(to.usage() & (Usage::RenderTarget | Usage::DepthStencil))) return Result::InvalidCall;
    dest->knownStencil_ = -1;
    Rect s = sourceRect ? *sourceRect : Rect{0, 0, int32_t(source->width()), int32_t(source->height())};
    Rect t = destRect ? *destRect : Rect{0, 0, int32_t(dest->width()), int32_t(dest->height())};
    auto inside = [](const Rect& r, const Surface& surface) {
        return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && uint32_t(r.right) <= surface.width() &&
               uint32_t(r.bottom) <= surface.height();
    };
    if (!inside(s, *source) || !inside(t, *dest)) return Result::InvalidCall;
    GLbitfield mask = GL_COLOR_BUFFER_BIT;
    GLenum point = GL_COLOR_ATTACHMENT0;
    if (fromInfo.depth) {
        // Depth copies are whole-surface and unscaled, as the device allows no more, and between
        // surfaces that store depth alike: GL copies nothing from a D24S8 to a D16 surface.
        if (sourceRect || destRect || source->width() != dest->width() || source->height() != dest->height() ||
            fromInfo.glInternal != toInfo.glInternal)
            return Result::InvalidCall;
        mask = GL_DEPTH_BUFFER_BIT | (from.format() == Format::D16 ? 0 : GL_STENCIL_BUFFER_BIT);
        point = from.format() == Format::D16 ? GL_DEPTH_ATTACHMENT : GL_DEPTH_STENCIL_ATTACHMENT;
    }
    d.gl.readFramebuffer(d.readFbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, point, attachmentTarget(*source, from), from.glName_, GLint(source->level()));
    if (!fromInfo.depth) glReadBuffer(GL_COLOR_ATTACHMENT0);
    d.gl.drawFramebuffer(d.blitFbo);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, point, attachmentTarget(*dest, to), to.glName_, GLint(dest->level()));
    if (!fromInfo.depth) glDrawBuffer(GL_COLOR_ATTACHMENT0);
    // Blits obey the scissor and sRGB conversion only; both are off for a plain copy.
    d.gl.enable(GL_SCISSOR_TEST, false);
    d.gl.enable(GL_FRAMEBUFFER_SRGB, false);
    glBlitFramebuffer(s.left, s.top, s.right, s.bottom, t.left, t.top, t.right, t.bottom, mask,
                      filter == Filter::Linear && !fromInfo.depth ? GL_LINEAR : GL_NEAREST);
    if (opaque(fromInfo) && !opaque(toInfo) && !toInfo.depth) {
        // The copy brings the source's unused alpha along; the destination gets alpha 1.
        const float one[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        d.gl.colorMask(0, 8);
        d.gl.enable(GL_SCISSOR_TEST, true);
        d.gl.scissor(t.left, t.top, t.right - t.left, t.bottom - t.top);
        glClearBufferfv(GL_COLOR, 0, one);
        d.dirty |= Dirty::ColorMask;
    }
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, point, GL_TEXTURE_2D, 0, 0);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, point, GL_TEXTURE_2D, 0, 0);
    // The four attachments made and undone, and the read and draw buffers of a colour copy.
    d.counters.glStateCalls += fromInfo.depth ? 4 : 6;
    d.dirty |= Dirty::Framebuffer | Dirty::ViewportScissor | Dirty::Srgb;
    return Result::Ok;
}

Result Device::present() {
    DeviceImpl& d = *impl_;
    if (!d.requireDeviceThread("present")) return Result::InvalidCall;
    if (d.swapChains.empty()) return Result::InvalidCall;
    return d.swapChains[0]->present();
}

Result Device::reset(const PresentParameters& params) {
    DeviceImpl& d = *impl_;
    if (!d.requireDeviceThread("reset")) return Result::InvalidCall;
    d.runQueue();
    // Every state goes back to its default first: an object the caller let go of that only a
    // binding of the device still holds (what the last frame drew into, say) is gone then,
    // and cannot hold this reset up, nor every later one.
    d.resetStates();
    if (d.failNextReset) {
        d.failNextReset = false;
        d.lost = true;
        return Result::InvalidCall;
    }
    int live = d.liveDefaultPool.load();
    if (live > 0) {
        logError(engineLog, "gpu: reset refused: %d default-pool objects still exist\n", live);
        d.lost = true;
        return Result::InvalidCall;
    }
    // A swap chain whose back buffer could not be made would present nothing for good.
    if (params.backBufferWidth == 0 || params.backBufferHeight == 0 || params.backBufferWidth > kMaxTargetSize ||
        params.backBufferHeight > kMaxTargetSize) {
        logError(engineLog, "gpu: reset refused: no back buffer of %u x %u\n", params.backBufferWidth, params.backBufferHeight);
        d.lost = true;
        return Result::InvalidCall;
    }
    d.unbindAll();
    releaseAndNull(d.autoDepth);
    SwapChain* old = d.swapChains[0];
    PresentParameters next = params;
    next.window = d.window;
    d.params = next;
    d.swapChains[0] = new SwapChain(this, next);
    old->release();
    d.autoDepth = d.swapChains[0]->depthStencil_;
    if (d.autoDepth) d.autoDepth->addRef();
    SDL_GL_SetSwapInterval(next.vsync ? 1 : 0);
    d.applyWindowMode(next);
    d.resetStates();
    d.lost = false;
    return Result::Ok;
}

}  // namespace Tolm::Gpu
