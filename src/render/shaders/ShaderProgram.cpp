/*
 * Fetches programs from the shader database and sets their shaders, constants and textures on the
 * device. A ShaderProgram goes through request(), then resolve(), and holds plain pointers to
 * shader objects it does not own. The two descriptor classes put a cache on top: they compare
 * their generation with shaderGeneration() and drop their programs after a reload, before those
 * pointers are used again. The program mutex guards the handles of one program at a time, while
 * the render lock keeps preloading and destruction apart from a frame being drawn.
 */
#include "render/shaders/ShaderProgram.h"

#include <algorithm>
#include <atomic>

#include "engine/core/Mutex.h"
#include "platform/gpu/Device.h"
#include "render/DX9Context.h"
#include "render/shaders/GlobalDefines.h"
#include "render/shaders/RenderLock.h"
#include "render/shaders/ShaderDatabase.h"

namespace Tolm_render {

namespace {

namespace Gpu = Tolm::Gpu;

// Never destroyed, for the same reason as the render mutex.
Tolm::Mutex& programMutex() {
    static Tolm::Mutex* mutex = new Tolm::Mutex;
    return *mutex;
}

// Null both without a context and without a device, so a caller that gets a device may also use
// dx9Context.
Gpu::Device* currentDevice() { return dx9Context != nullptr ? dx9Context->device() : nullptr; }

// The sampler filters of a filter code: {min, mag, mip}.
struct SamplerFilters {
    std::uint32_t min;
    std::uint32_t mag;
    std::uint32_t mip;
    bool anisotropic;
    // Meaningful only when anisotropic is true; 0 otherwise.
    int anisotropy;
};

// Codes from kFilterAnisotropic up carry the level: that code itself means 1 and three above it
// means 4. A code matching no test gets linear filtering throughout.
SamplerFilters filtersOf(int filter) {
    if (filter == kFilterPoint) return {Gpu::Filter::Point, Gpu::Filter::Point, Gpu::Filter::None, false, 0};
    if (filter == kFilterPointMip) return {Gpu::Filter::Point, Gpu::Filter::Point, Gpu::Filter::Point, false, 0};
    if (filter >= kFilterAnisotropic) {
        return {Gpu::Filter::Anisotropic, Gpu::Filter::Linear, Gpu::Filter::Linear, true, filter - kFilterAnisotropic + 1};
    }
    return {Gpu::Filter::Linear, Gpu::Filter::Linear, Gpu::Filter::Linear, false, 0};
}

}  // namespace

// The count is in float4 registers, so data must hold four floats for each. A parameter used by
// both stages is written to both.
void setShaderConstants(const ShaderParam& param, const float* data, int count) {
    Gpu::Device* device = currentDevice();
    if (device == nullptr || count <= 0) return;
    if (param.vertexRegister != -1) {
        device->setVertexShaderConstantF(static_cast<std::uint32_t>(param.vertexRegister), data, static_cast<std::uint32_t>(count));
    }
    if (param.pixelRegister != -1) {
        device->setPixelShaderConstantF(static_cast<std::uint32_t>(param.pixelRegister), data, static_cast<std::uint32_t>(count));
    }
}

void setShaderTexture(const ShaderParam& param, Gpu::BaseTexture* texture, bool srgb, int filter, int address,
                      std::uint32_t borderColor) {
    Gpu::Device* device = currentDevice();
    if (device == nullptr) return;
    const SamplerFilters filters = filtersOf(filter);
    // At least 1, so the anisotropy set below cannot become 0.
    const std::uint32_t maxAnisotropy = std::max<std::uint32_t>(dx9Context->maxAnisotropy(), 1);
    const auto addressing = static_cast<std::uint32_t>(address);
    // The lower bound also leaves out -1, the mark of a stage that does not use the parameter.
    if (param.pixelRegister >= 0 && param.pixelRegister < static_cast<int>(Gpu::kPixelSamplerCount)) {
        const auto sampler = static_cast<std::uint32_t>(param.pixelRegister);
        dx9Context->setTexture(sampler, texture);
        device->setSamplerState(sampler, Gpu::SamplerState::BorderColor, borderColor);
        device->setSamplerState(sampler, Gpu::SamplerState::AddressU, addressing);
        device->setSamplerState(sampler, Gpu::SamplerState::AddressV, addressing);
        device->setSamplerState(sampler, Gpu::SamplerState::AddressW, addressing);
        device->setSamplerState(sampler, Gpu::SamplerState::MinFilter, filters.min);
        device->setSamplerState(sampler, Gpu::SamplerState::MagFilter, filters.mag);
        device->setSamplerState(sampler, Gpu::SamplerState::MipFilter, filters.mip);
        // A requested level is capped by the device: level 8 with a limit of 4 sets 4, with a
        // limit of 16 it sets 8. The other filters set the limit itself.
        device->setSamplerState(sampler, Gpu::SamplerState::MaxAnisotropy,
                                filters.anisotropic ? std::min<std::uint32_t>(static_cast<std::uint32_t>(filters.anisotropy), maxAnisotropy)
                                                    : maxAnisotropy);
        // Decoding from sRGB needs both the caller's wish and the global setting.
        device->setSamplerState(sampler, Gpu::SamplerState::SrgbTexture, srgb && globalShaderSettings().hwSrgb ? 1 : 0);
    }
    if (param.vertexRegister >= 0 && param.vertexRegister < static_cast<int>(Gpu::kVertexSamplerCount)) {
        // Vertex samplers have their own number range, so register 2 becomes kVertexSampler0 + 2.
        const std::uint32_t sampler = Gpu::kVertexSampler0 + static_cast<std::uint32_t>(param.vertexRegister);
        device->setTexture(sampler, texture);
        device->setSamplerState(sampler, Gpu::SamplerState::BorderColor, borderColor);
        device->setSamplerState(sampler, Gpu::SamplerState::AddressU, addressing);
        device->setSamplerState(sampler, Gpu::SamplerState::AddressV, addressing);
        device->setSamplerState(sampler, Gpu::SamplerState::AddressW, addressing);
        const std::uint32_t minFilter = filters.anisotropic ? Gpu::Filter::Anisotropic : filters.min;
        // Magnification follows the minification filter here, except that anisotropic minification
        // is paired with linear magnification.
        device->setSamplerState(sampler, Gpu::SamplerState::MagFilter,
                                minFilter == Gpu::Filter::Anisotropic ? Gpu::Filter::Linear : minFilter);
        device->setSamplerState(sampler, Gpu::SamplerState::MinFilter, minFilter);
        device->setSamplerState(sampler, Gpu::SamplerState::MipFilter, filters.mip);
    }
}

namespace {

// Only a running total that orders no other data, so relaxed access is enough.
std::atomic<std::uint64_t> requestCount{0};

}  // namespace

std::uint64_t programRequestCount() { return requestCount.load(std::memory_order_relaxed); }

ShaderProgram::~ShaderProgram() { release(); }

void ShaderProgram::request(const ShaderBindingName* bindingNames, const char* file, const char* vertexEntry,
                            const char* pixelEntry, const ShaderDefineList& defines) {
    Tolm::MutexLock lock(programMutex());
    // A request not yet resolved is left as it is; resolve() or release() has to clear the id
    // before another can start.
    if (requestId_ != 0) return;
    // Asking again for a complete program empties its handles before the lookup, so this must not
    // happen while a frame draws with it.
    if (vertexShader_ != nullptr && pixelShader_ != nullptr && bindings_ != nullptr) {
        vertexShader_ = nullptr;
        pixelShader_ = nullptr;
        bindings_ = nullptr;
    }
    requestCount.fetch_add(1, std::memory_order_relaxed);
    // The caller's list is constant, so the additions go into a copy. Defines are part of the key
    // text in their order, so reordering these steps would change which program is found.
    ShaderDefineList all = defines;
    addGlobalDefines(all);
    all.emplace_back("_PC", "1");
    requestId_ = ShaderDatabase::instance().lookup(file, vertexEntry, pixelEntry, all, bindingNames, &vertexShader_,
                                                   &pixelShader_, &bindings_);
    // A request that got no id will not be completed by resolve(), so the fallback is set here.
    // Its registers are all -1, which makes the setters skip both stages.
    if (requestId_ == 0 && bindings_ == nullptr) bindings_ = &defaultBindingTable();
}

void ShaderProgram::resolve() {
    // The database answers every lookup at once, so no request is ever pending.
    Tolm::MutexLock lock(programMutex());
    // Nothing is left to do when request() got no id or an earlier call has already finished it.
    if (requestId_ == 0) return;
    requestId_ = 0;
    if (bindings_ == nullptr) bindings_ = &defaultBindingTable();
}

// The fallback table alone does not make a program ready; both shader objects must be there too.
bool ShaderProgram::isReady() const {
    Tolm::MutexLock lock(programMutex());
    return vertexShader_ != nullptr && pixelShader_ != nullptr && bindings_ != nullptr && requestId_ == 0;
}

// Only forgets the pointers, since the database owns the shader objects. Clearing the id lets
// request() run again.
void ShaderProgram::release() {
    Tolm::MutexLock lock(programMutex());
    vertexShader_ = nullptr;
    pixelShader_ = nullptr;
    bindings_ = nullptr;
    requestId_ = 0;
}

// Compares device shaders, not shader objects, and deviceShader() may create one on first use.
// Even this query therefore belongs on the device thread.
bool ShaderProgram::isCurrent() const {
    VertexShaderObject* vertex = vertexShader();
    PixelShaderObject* pixel = pixelShader();
    if (dx9Context == nullptr || vertex == nullptr || pixel == nullptr) return false;
    Gpu::Device* device = currentDevice();
    return dx9Context->currentVertexShader() == vertex->deviceShader(device) &&
           dx9Context->currentPixelShader() == pixel->deviceShader(device);
}

// Does nothing when either stage is missing, so the shaders set earlier stay in place; it also
// skips setting a pair that is already current.
void ShaderProgram::apply() {
    VertexShaderObject* vertex = vertexShader();
    PixelShaderObject* pixel = pixelShader();
    if (dx9Context == nullptr || vertex == nullptr || pixel == nullptr || isCurrent()) return;
    Gpu::Device* device = currentDevice();
    dx9Context->setVertexShader(vertex->deviceShader(device));
    dx9Context->setPixelShader(pixel->deviceShader(device));
}

// Returns a copy, so the result stays usable after the handles are released. No table or an index
// out of range gives {-1, -1}.
ShaderParam ShaderProgram::binding(int index) const {
    Tolm::MutexLock lock(programMutex());
    return bindings_ != nullptr ? bindings_->at(index) : ShaderParam{};
}

void ShaderProgram::setFloat3(int bindingIndex, float x, float y, float z) const {
    // A constant register takes four floats, so the fourth is filled with 0.
    const float value[4] = {x, y, z, 0.0f};
    setConstants(bindingIndex, value, 1);
}

VertexShaderObject* ShaderProgram::vertexShader() const {
    Tolm::MutexLock lock(programMutex());
    return vertexShader_;
}

PixelShaderObject* ShaderProgram::pixelShader() const {
    Tolm::MutexLock lock(programMutex());
    return pixelShader_;
}

const ShaderParamTable* ShaderProgram::bindings() const {
    Tolm::MutexLock lock(programMutex());
    return bindings_;
}

// Bit n of the mask turns on name n as a define with an empty value: mask 5 over A, B, C requests
// A and C. Null and empty names are skipped even if their bit is set.
void requestProgram(const ShaderBindingName* bindingNames, ShaderProgram& program, const char* file,
                    const char* vertexEntry, const char* pixelEntry, std::uint32_t mask,
                    std::span<const char* const> defineNames) {
    ShaderDefineList defines;
    // Stopping at 32 keeps the shift within the width of the mask.
    for (std::size_t bit = 0; bit < defineNames.size() && bit < 32; ++bit) {
        if ((mask & (1u << bit)) != 0 && defineNames[bit] != nullptr && defineNames[bit][0] != '\0') {
            defines.emplace_back(defineNames[bit], "");
        }
    }
    program.request(bindingNames, file, vertexEntry, pixelEntry, defines);
}

ShaderProgramDesc::ShaderProgramDesc(const char* file, const char* vertexEntry, const char* pixelEntry,
                                     std::span<const char* const> paramNames)
    : nodes_(paramNames.size()), file_(file), vertexEntry_(vertexEntry), pixelEntry_(pixelEntry) {
    // The nodes point at each other inside nodes_, so the vector must not be resized after this.
    // Names, file and entry points are kept as pointers, so their text has to outlive the
    // descriptor.
    linkBindingNames(paramNames.data(), static_cast<int>(paramNames.size()), nodes_.data());
}

ShaderProgramDesc::ShaderProgramDesc(const BuiltinProgram& program)
    : ShaderProgramDesc(program.file, program.vertexEntry, program.pixelEntry, program.paramNames) {}

ShaderProgramDesc::~ShaderProgramDesc() {
    // Held so that the handles are not emptied while a frame is drawing with them.
    RenderLock lock;
    program_.release();
    cached_ = nullptr;
}

// A new generation means the shader objects behind the handles are gone, so both the program and
// the cached pointer are dropped before the new number is noted.
void ShaderProgramDesc::dropIfStale() {
    if (generation_ == shaderGeneration()) return;
    program_.release();
    cached_ = nullptr;
    generation_ = shaderGeneration();
}

ShaderProgram* ShaderProgramDesc::get() {
    dropIfStale();
    if (cached_ != nullptr) return cached_;
    requestProgram(bindingNames(), program_, file_, vertexEntry_, pixelEntry_, 0, {});
    program_.resolve();
    // Cached whether or not the lookup succeeded, so a missing program is not looked up again
    // until the generation changes. The result is never null, but it may not be ready.
    cached_ = &program_;
    return cached_;
}

void ShaderProgramDesc::preload() {
    // As for the sets: a program a frame is drawing with is not asked for again.
    RenderLock lock;
    // A program fetched before a reload still looks ready, but its shader objects are gone.
    dropIfStale();
    if (precacheShaders() && cached_ == nullptr) {
        requestProgram(bindingNames(), program_, file_, vertexEntry_, pixelEntry_, 0, {});
        program_.resolve();
    }
    // Unlike get(), this caches only a ready program, so after a failed preload the next get()
    // asks once more.
    if (program_.isReady()) cached_ = &program_;
}

// Expects the texture at binding 0 and a float4 at binding 1, so vector must point to four floats.
void ShaderProgramDesc::applyTextureVector(Tolm::Gpu::BaseTexture* texture, int filter, const float* vector) {
    ShaderProgram* program = get();
    program->apply();
    program->setTexture(0, texture, false, filter, kAddressClamp);
    program->setConstants(1, vector, 1);
}

// programs_ and published_ are sized from variantCount_, so that member has to be declared before
// them. published_ holds pointers into the programs_ array, whose elements keep their addresses;
// null marks a variant not handed out yet.
ShaderVariantDesc::ShaderVariantDesc(const BuiltinProgram& program)
    : program_(program),
      variantCount_(builtinVariantCount(program)),
      nodes_(program.paramNames.size()),
      programs_(std::make_unique<ShaderProgram[]>(static_cast<std::size_t>(variantCount_))),
      published_(static_cast<std::size_t>(variantCount_), nullptr) {
    linkBindingNames(program.paramNames.data(), static_cast<int>(program.paramNames.size()), nodes_.data());
}

ShaderVariantDesc::~ShaderVariantDesc() {
    RenderLock lock;
    releaseAll();
}

ShaderProgram* ShaderVariantDesc::get(int variant) {
    if (variant < 0 || variant >= variantCount_ || program_.file == nullptr) return nullptr;
    // Must come before the slot is read, or a pointer from before a reload would be returned.
    releaseIfStale();
    const auto index = static_cast<std::size_t>(variant);
    if (published_[index] != nullptr) return published_[index];
    ShaderProgram& program = programs_[index];
    request(variant);
    program.resolve();
    // Published even if the lookup failed, which spares a repeated lookup on each call.
    published_[index] = &program;
    return &program;
}

void ShaderVariantDesc::releaseIfStale() {
    if (generation_ == shaderGeneration()) return;
    releaseAll();
    generation_ = shaderGeneration();
}

// Fills only the program's handles; get() and finishPreload() do the publishing.
void ShaderVariantDesc::request(int variant) {
    const BuiltinVariantRequest request = builtinVariantRequest(program_, static_cast<unsigned>(variant));
    programs_[static_cast<std::size_t>(variant)].request(bindingNames(), request.file, request.vertexEntry,
                                                         request.pixelEntry, request.defines);
}

void ShaderVariantDesc::requestAll() {
    if (!precacheShaders() || program_.file == nullptr) return;
    // A frame may be drawing with variants fetched already: asking again would empty their
    // handles under it, so those are left alone.
    RenderLock lock;
    releaseIfStale();
    for (int variant = 0; variant < variantCount_; ++variant) {
        // Requested variants stay unpublished until finishPreload() or get() resolves them.
        if (published_[static_cast<std::size_t>(variant)] == nullptr) request(variant);
    }
}

void ShaderVariantDesc::finishPreload() {
    if (precacheShaders()) {
        // resolve() takes only the program mutex, so the render lock is needed just for the
        // publishing below.
        for (int variant = variantCount_ - 1; variant >= 0; --variant) programs_[static_cast<std::size_t>(variant)].resolve();
    }
    RenderLock lock;
    // Variants fetched before a reload look ready but point at freed shader objects.
    releaseIfStale();
    for (int variant = 0; variant < variantCount_; ++variant) {
        const auto index = static_cast<std::size_t>(variant);
        // Variants that are not ready keep their slot as it is; if that is null, get() requests
        // them again.
        if (programs_[index].isReady()) published_[index] = &programs_[index];
    }
}

// Asks for nothing, unlike get(): null means out of range or not published.
ShaderProgram* ShaderVariantDesc::published(int variant) const {
    if (variant < 0 || variant >= variantCount_) return nullptr;
    return published_[static_cast<std::size_t>(variant)];
}

// Handles and slots are cleared together, so no published pointer leads to an emptied program.
void ShaderVariantDesc::releaseAll() {
    for (int variant = 0; variant < variantCount_; ++variant) {
        programs_[static_cast<std::size_t>(variant)].release();
        published_[static_cast<std::size_t>(variant)] = nullptr;
    }
}

}  // namespace Tolm_render
