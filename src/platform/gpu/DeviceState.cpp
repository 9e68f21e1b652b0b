// The states the caller sets: stored here, applied to GL at the next draw (DeviceDraw.cpp).
#include <algorithm>
#include <cstring>

#include "engine/core/Log.h"
#include "platform/gpu/DeviceImpl.h"
#include "platform/gpu/ShaderPrelude.h"

namespace Tolm::Gpu {

namespace {

// The setters here compare a new value with the copy kept in DeviceImpl, store it and mark what
// must be sent again, while the getters only read that copy back. Changes are tracked in three
// ways: group bits in dirty, one bit per sampler unit in dirtyUnits, and a low-high range of
// registers for each constant array. One table supplies both the default of a render state and the
// group it dirties. Bound objects are held by reference, taken in replaceBinding and dropped there
// or in unbindAll. Setters do nothing when requireDeviceThread refuses the calling thread.
struct StateDefault {
    RenderState state;
    uint32_t value;
    uint32_t group;
};

// Every render state the device applies, with its default and the group it dirties.
const StateDefault kRenderStateTable[] = {
    {RenderState::ZEnable, 1, Dirty::Depth},
    {RenderState::FillMode, FillMode::Solid, Dirty::Raster},
    {RenderState::ShadeMode, ShadeMode::Gouraud, 0},
    {RenderState::ZWriteEnable, 1, Dirty::Depth},
    {RenderState::AlphaTestEnable, 0, Dirty::AlphaTest},
    {RenderState::SrcBlend, Blend::One, Dirty::Blend},
    {RenderState::DestBlend, Blend::Zero, Dirty::Blend},
    {RenderState::CullMode, Cull::CounterClockwise, Dirty::Raster},
    {RenderState::ZFunc, Cmp::LessEqual, Dirty::Depth},
    {RenderState::AlphaRef, 0, Dirty::AlphaTest},
    {RenderState::AlphaFunc, Cmp::Always, Dirty::AlphaTest},
    {RenderState::AlphaBlendEnable, 0, Dirty::Blend},
    {RenderState::StencilEnable, 0, Dirty::Stencil},
    {RenderState::StencilFail, StencilOp::Keep, Dirty::Stencil},
    {RenderState::StencilZFail, StencilOp::Keep, Dirty::Stencil},
    {RenderState::StencilPass, StencilOp::Keep, Dirty::Stencil},
    {RenderState::StencilFunc, Cmp::Always, Dirty::Stencil},
    {RenderState::StencilRef, 0, Dirty::Stencil},
    {RenderState::StencilMask, 0xFFFFFFFFu, Dirty::Stencil},
    {RenderState::StencilWriteMask, 0xFFFFFFFFu, Dirty::Stencil},
    {RenderState::ColorWriteEnable, 0xF, Dirty::ColorMask},
    {RenderState::BlendOp, BlendOp::Add, Dirty::Blend},
    {RenderState::ScissorTestEnable, 0, Dirty::ViewportScissor},
    {RenderState::SlopeScaleDepthBias, 0, Dirty::Raster},
    {RenderState::TwoSidedStencilMode, 0, Dirty::Stencil},
    {RenderState::CcwStencilFail, StencilOp::Keep, Dirty::Stencil},
    {RenderState::CcwStencilZFail, StencilOp::Keep, Dirty::Stencil},
    {RenderState::CcwStencilPass, StencilOp::Keep, Dirty::Stencil},
    {RenderState::CcwStencilFunc, Cmp::Always, Dirty::Stencil},
    {RenderState::ColorWriteEnable1, 0xF, Dirty::ColorMask},
    {RenderState::ColorWriteEnable2, 0xF, Dirty::ColorMask},
    {RenderState::ColorWriteEnable3, 0xF, Dirty::ColorMask},
    {RenderState::BlendFactor, 0xFFFFFFFFu, Dirty::Blend},
    {RenderState::SrgbWriteEnable, 0, Dirty::Srgb},
    {RenderState::DepthBias, 0, Dirty::Raster},
    {RenderState::SeparateAlphaBlendEnable, 0, Dirty::Blend},
    {RenderState::SrcBlendAlpha, Blend::One, Dirty::Blend},
    {RenderState::DestBlendAlpha, Blend::Zero, Dirty::Blend},
    {RenderState::BlendOpAlpha, BlendOp::Add, Dirty::Blend},
};

// Spreads the table into arrays indexed by state number, so that setRenderState needs no search.
// The known flag is separate from the group because ShadeMode is accepted with group 0, which
// would otherwise look like a state absent from the table.
struct StateGroups {
    uint32_t group[kRenderStateCount] = {};
    bool known[kRenderStateCount] = {};
    StateGroups() {
        for (const StateDefault& s : kRenderStateTable) {
            group[uint32_t(s.state)] = s.group;
            known[uint32_t(s.state)] = true;
        }
    }
};
// Must stay below kRenderStateTable: objects in one source file are initialized in order, and this
// constructor reads the table.
const StateGroups kGroups;

// Indexed by the number of the SamplerState, so the order must follow that enum. setSamplerState
// refuses index 0, so the first entry keeps its value.
const uint32_t kSamplerDefaults[kSamplerStateCount] = {
    0, Address::Wrap, Address::Wrap, Address::Wrap, 0, Filter::Point, Filter::Point, Filter::None, 0, 0, 1, 0};

}  // namespace

// Reads params, swapChains and autoDepth, so these must already describe the device as it is to be
// when this runs.
void DeviceImpl::resetStates() {
    // States without a table entry go back to 0 too, since setRenderState may have stored a value
    // for them.
    std::fill(std::begin(renderStates), std::end(renderStates), 0u);
    for (const StateDefault& s : kRenderStateTable) renderStates[uint32_t(s.state)] = s.value;
    // Overrides the table's default of 1: without an automatic depth surface the depth test starts
    // off.
    renderStates[uint32_t(RenderState::ZEnable)] = params.autoDepthStencil ? 1 : 0;
    for (auto& unit : samplerStates) std::copy(std::begin(kSamplerDefaults), std::end(kSamplerDefaults), unit);
    // Has to come before the new bindings below. Afterwards it would release them again, and
    // without it the assignments would lose the references held by the old ones.
    unbindAll();
    // Without a swap chain, target 0 stays null and the viewport and scissor keep their earlier
    // values.
    Surface* back = swapChains.empty() ? nullptr : swapChains[0]->backBuffer_;
    if (back) {
        back->addRef();
        targets[0] = back;
        viewport = {0, 0, back->width(), back->height(), 0.0f, 1.0f};
        scissor = {0, 0, int32_t(back->width()), int32_t(back->height())};
    }
    // The binding takes a reference of its own, so a later release through the depth slot leaves
    // the one behind autoDepth untouched.
    if (autoDepth) {
        autoDepth->addRef();
        depth = autoDepth;
    }
    std::fill(std::begin(vertexConstants), std::end(vertexConstants), 0.0f);
    std::fill(std::begin(pixelConstants), std::end(pixelConstants), 0.0f);
    // The high end is exclusive, so 0 to the count marks the whole array and the zeros written
    // above count as changed.
    vertexDirtyLow = 0;
    vertexDirtyHigh = kVertexConstantCount;
    pixelDirtyLow = 0;
    pixelDirtyHigh = kPixelConstantCount;
    // The records of what GL last received are dropped along with raising the dirty bits.
    // Otherwise old attachments, draw buffers or the old program would still stand as current.
    gl.invalidate();
    for (Attachment& a : attached) a = Attachment{};
    std::fill(std::begin(drawBuffers), std::end(drawBuffers), 0xFFFFFFFFu);
    currentProgram = nullptr;
    attributesKnown = false;
    dirty = Dirty::All;
    dirtyUnits = (1u << kTextureUnitCount) - 1;
}

// Gives back the references held by the binding slots and leaves them null. Render states, sampler
// states, constants, viewport and scissor are not touched.
void DeviceImpl::unbindAll() {
    for (Surface*& s : targets) releaseAndNull(s);
    releaseAndNull(depth);
    for (BaseTexture*& t : textures) releaseAndNull(t);
    releaseAndNull(vertexShader);
    releaseAndNull(pixelShader);
    releaseAndNull(declaration);
    for (StreamBinding& s : streams) {
        releaseAndNull(s.buffer);
        // Clears offset and stride as well. The release must come first, because this assignment
        // overwrites the pointer.
        s = StreamBinding{};
    }
    releaseAndNull(indices);
    dirty = Dirty::All;
}

// Answers true only when the slot changed, which callers use to decide whether to mark anything
// dirty. The new object gains its reference before the old one loses its own, so it survives even
// if the old object held the last other reference to it. Null empties the slot.
template <class T>
static bool replaceBinding(T*& slot, T* value) {
    if (slot == value) return false;
    if (value) value->addRef();
    if (slot) slot->release();
    slot = value;
    return true;
}

void Device::setRenderState(RenderState state, uint32_t value) {
    DeviceImpl& d = *impl_;
    if (!d.requireDeviceThread("setRenderState")) return;
    uint32_t index = uint32_t(state);
    if (index >= kRenderStateCount || !kGroups.known[index]) {
        // Numbers past the array share the last slot of the log flags, so a second such number
        // gives no further warning.
        if (index >= kRenderStateCount) index = kRenderStateCount - 1;
        if (!d.unknownStateLogged[index]) {
            d.unknownStateLogged[index] = true;
            logWarning(engineLog, "gpu: render state %u is not supported and is ignored\n", uint32_t(state));
        }
        // Tests and indexes with the original number, as index may have been clamped and would
        // then overwrite the last state. A state in range can thus be read back although it
        // dirties nothing.
        if (uint32_t(state) < kRenderStateCount) d.renderStates[uint32_t(state)] = value;
        return;
    }
    if (d.renderStates[index] == value) return;
    d.renderStates[index] = value;
    // For ShadeMode this adds 0: the value is stored and no group is applied again.
    d.dirty |= kGroups.group[index];
}

// Answers the stored value, which GL may not have received yet, and 0 for a number out of range.
uint32_t Device::renderState(RenderState state) const {
    uint32_t index = uint32_t(state);
    return index < kRenderStateCount ? impl_->renderStates[index] : 0;
}

void Device::setSamplerState(uint32_t sampler, SamplerState state, uint32_t value) {
    DeviceImpl& d = *impl_;
    if (!d.requireDeviceThread("setSamplerState")) return;
    int unit = samplerUnit(sampler);
    uint32_t index = uint32_t(state);
    // A negative unit means that samplerUnit found no place for this sampler number.
    if (unit < 0 || index == 0 || index >= kSamplerStateCount) return;
    if (d.samplerStates[unit][index] == value) return;
    d.samplerStates[unit][index] = value;
    d.dirtyUnits |= 1u << unit;
}

uint32_t Device::samplerState(uint32_t sampler, SamplerState state) const {
    int unit = samplerUnit(sampler);
    uint32_t index = uint32_t(state);
    if (unit < 0 || index >= kSamplerStateCount) return 0;
    return impl_->samplerStates[unit][index];
}

void Device::setTexture(uint32_t sampler, BaseTexture* texture) {
    DeviceImpl& d = *impl_;
    if (!d.requireDeviceThread("setTexture")) return;
    int unit = samplerUnit(sampler);
    if (unit < 0) return;
    // Setting the texture already bound leaves the unit clean and its reference count unchanged.
    if (replaceBinding(d.textures[unit], texture)) d.dirtyUnits |= 1u << unit;
}

void Device::setViewport(const Viewport& viewport) {
    DeviceImpl& d = *impl_;
    if (!d.requireDeviceThread("setViewport")) return;
    d.viewport = viewport;
    d.dirty |= Dirty::ViewportScissor;
}

Viewport Device::viewport() const { return impl_->viewport; }

// The rectangle is kept even while ScissorTestEnable is off. Turning that state on dirties the
// same group, so the stored rectangle is then picked up.
void Device::setScissorRect(const Rect& rect) {
    DeviceImpl& d = *impl_;
    if (!d.requireDeviceThread("setScissorRect")) return;
    d.scissor = rect;
    d.dirty |= Dirty::ViewportScissor;
}

// Either shader dirties the same group, because a linked program belongs to a pair of vertex and
// pixel shader.
void Device::setVertexShader(VertexShader* shader) {
    DeviceImpl& d = *impl_;
    if (!d.requireDeviceThread("setVertexShader")) return;
    if (replaceBinding(d.vertexShader, shader)) d.dirty |= Dirty::Program;
}

void Device::setPixelShader(PixelShader* shader) {
    DeviceImpl& d = *impl_;
    if (!d.requireDeviceThread("setPixelShader")) return;
    if (replaceBinding(d.pixelShader, shader)) d.dirty |= Dirty::Program;
}

// Counts in registers of four floats. With start 10 and count 4, 64 bytes go to float 40 onwards,
// and a pending range of 2 to 5 grows to 2 to 14, taking in the unchanged registers between. The
// empty range has low at the register count and high at 0, so the first write sets both ends.
void Device::setVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) {
    DeviceImpl& d = *impl_;
    if (!d.requireDeviceThread("setVertexShaderConstantF") || !data || start >= kVertexConstantCount) return;
    // Cuts a write that runs past the end. The subtraction cannot wrap because start was checked
    // above.
    count = std::min(count, kVertexConstantCount - start);
    std::memcpy(d.vertexConstants + start * 4, data, count * 4 * sizeof(float));
    d.vertexDirtyLow = std::min(d.vertexDirtyLow, start);
    d.vertexDirtyHigh = std::max(d.vertexDirtyHigh, start + count);
}

// Works as for vertex constants but with its own range, so changes for one stage do not widen the
// upload of the other.
void Device::setPixelShaderConstantF(uint32_t start, const float* data, uint32_t count) {
    DeviceImpl& d = *impl_;
    if (!d.requireDeviceThread("setPixelShaderConstantF") || !data || start >= kPixelConstantCount) return;
    count = std::min(count, kPixelConstantCount - start);
    std::memcpy(d.pixelConstants + start * 4, data, count * 4 * sizeof(float));
    d.pixelDirtyLow = std::min(d.pixelDirtyLow, start);
    d.pixelDirtyHigh = std::max(d.pixelDirtyHigh, start + count);
}

void Device::setVertexDeclaration(VertexDeclaration* declaration) {
    DeviceImpl& d = *impl_;
    if (!d.requireDeviceThread("setVertexDeclaration")) return;
    if (replaceBinding(d.declaration, declaration)) d.dirty |= Dirty::VertexInput;
}

void Device::setStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride) {
    DeviceImpl& d = *impl_;
    if (!d.requireDeviceThread("setStreamSource") || stream >= kStreamCount) return;
    StreamBinding& s = d.streams[stream];
    bool changed = replaceBinding(s.buffer, buffer);
    // The same buffer at another offset or stride is still a change of vertex input.
    if (changed || s.offset != offset || s.stride != stride) {
        s.offset = offset;
        s.stride = stride;
        d.dirty |= Dirty::VertexInput;
    }
}

void Device::setIndices(IndexBuffer* buffer) {
    DeviceImpl& d = *impl_;
    if (!d.requireDeviceThread("setIndices")) return;
    if (replaceBinding(d.indices, buffer)) d.dirty |= Dirty::Indices;
}

void Device::setRenderTarget(uint32_t index, Surface* target) {
    DeviceImpl& d = *impl_;
    if (!d.requireDeviceThread("setRenderTarget") || index >= kRenderTargetCount) return;
    // Target 0 gives the viewport and scissor their size below, so null is refused and the old
    // binding stays. Other indices accept null to unbind.
    if (index == 0 && !target) {
        logError(engineLog, "gpu: render target 0 cannot be null\n");
        return;
    }
    if (target && !(target->desc().usage & Usage::RenderTarget)) {
        logError(engineLog, "gpu: surface is not a render target\n");
        return;
    }
    if (replaceBinding(d.targets[index], target)) d.dirty |= Dirty::Framebuffer;
    // Runs even when the same surface is set again. A 1280 by 720 target gives a viewport of 0, 0,
    // 1280, 720 with depth 0 to 1, so callers wanting another viewport or scissor must set it
    // after the target.
    if (index == 0) {
        // The blend factors that read the target's alpha depend on whether it has one.
        d.dirty |= Dirty::Blend;
        d.viewport = {0, 0, target->width(), target->height(), 0.0f, 1.0f};
        d.scissor = {0, 0, int32_t(target->width()), int32_t(target->height())};
        d.dirty |= Dirty::ViewportScissor;
    }
}

void Device::setDepthStencilSurface(Surface* surface) {
    DeviceImpl& d = *impl_;
    if (!d.requireDeviceThread("setDepthStencilSurface")) return;
    if (surface && !(surface->desc().usage & Usage::DepthStencil)) {
        logError(engineLog, "gpu: surface is not a depth-stencil surface\n");
        return;
    }
    // Raster is included because that group carries the depth bias, which is then applied again
    // for the new surface. Null unbinds depth.
    if (replaceBinding(d.depth, surface)) d.dirty |= Dirty::Framebuffer | Dirty::Raster;
}

// Only flips a flag. Scenes do not nest: a second begin before endScene fails and leaves the first
// one open.
Result Device::beginScene() {
    DeviceImpl& d = *impl_;
    if (!d.requireDeviceThread("beginScene") || d.inScene) return Result::InvalidCall;
    d.inScene = true;
    return Result::Ok;
}

Result Device::endScene() {
    DeviceImpl& d = *impl_;
    if (!d.requireDeviceThread("endScene") || !d.inScene) return Result::InvalidCall;
    d.inScene = false;
    return Result::Ok;
}

}  // namespace Tolm::Gpu
