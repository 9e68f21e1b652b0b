#pragma once
// A pair of precompiled shaders from the shader database with their parameter bindings, the
// helpers that request variants and upload to bindings, and static program descriptions.
// Nothing is compiled at run time: a program the database lacks keeps no shaders, is not
// ready, applies nothing and uploads to the all-unused default bindings.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "render/shaders/BuiltinPrograms.h"
#include "render/shaders/ShaderDefine.h"
#include "render/shaders/ShaderKey.h"
#include "render/shaders/ShaderObjects.h"
#include "render/shaders/ShaderParam.h"

namespace Tolm::Gpu {
class BaseTexture;
}

namespace Tolm_render {

// Texture filter codes of parameter binding: 1 point without mipmaps, 101 point with point
// mipmaps, 2 linear, 103 + n anisotropic of level n + 1.
enum ShaderFilter : int {
    kFilterPoint = 1,
    kFilterLinear = 2,
    kFilterPointMip = 101,
    kFilterAnisotropic = 103,
};
// Addressing (Direct3D values): 1 wrap, 3 clamp, 4 border.
enum ShaderAddress : int { kAddressWrap = 1, kAddressClamp = 3, kAddressBorder = 4 };

// Uploads count float4 values to the binding's vertex and pixel registers (those not -1).
void setShaderConstants(const ShaderParam& param, const float* data, int count);
// Binds a texture to the binding's samplers with the filter, addressing and border colour;
// srgb asks for sRGB reading where the renderer has it.
void setShaderTexture(const ShaderParam& param, Tolm::Gpu::BaseTexture* texture, bool srgb, int filter, int address,
                      std::uint32_t borderColor = 0);

// The shader database's load count; programs fetched under another generation fetch their
// shaders again, since a load frees the shader objects of the one before.
[[nodiscard]] int shaderGeneration();

// How many program lookups have been asked of the shader database since the start. Programs
// are fetched once and kept, so a frame whose programs are all fetched asks for none.
[[nodiscard]] std::uint64_t programRequestCount();

class ShaderProgram {
public:
    ShaderProgram() = default;
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    // Under the program mutex, unless a request is pending: clears a complete program, appends
    // the renderer-wide defines and ("_PC", "1") to a copy of the defines, and looks the
    // program up; without bindings it falls back to the default binding table.
    void request(const ShaderBindingName* bindingNames, const char* file, const char* vertexEntry,
                 const char* pixelEntry, const ShaderDefineList& defines);
    // Completes a pending request (the database never leaves one).
    void resolve();
    [[nodiscard]] bool isReady() const;
    void release();
    // Both shaders are the ones the device context has set.
    [[nodiscard]] bool isCurrent() const;
    // Sets both shaders unless current or one is missing.
    void apply();

    [[nodiscard]] ShaderParam binding(int index) const;
    void setConstants(int bindingIndex, const float* data, int count) const {
        setShaderConstants(binding(bindingIndex), data, count);
    }
    void setFloat3(int bindingIndex, float x, float y, float z) const;
    void setTexture(int bindingIndex, Tolm::Gpu::BaseTexture* texture, bool srgb, int filter, int address,
                    std::uint32_t borderColor = 0) const {
        setShaderTexture(binding(bindingIndex), texture, srgb, filter, address, borderColor);
    }

    [[nodiscard]] VertexShaderObject* vertexShader() const;
    [[nodiscard]] PixelShaderObject* pixelShader() const;
    [[nodiscard]] const ShaderParamTable* bindings() const;

private:
    VertexShaderObject* vertexShader_ = nullptr;
    PixelShaderObject* pixelShader_ = nullptr;
    const ShaderParamTable* bindings_ = nullptr;
    std::int32_t requestId_ = 0;
};

// Adds (name, "") for each of up to 32 define names whose bit is set in the mask (empty names
// are skipped), then requests the program.
void requestProgram(const ShaderBindingName* bindingNames, ShaderProgram& program, const char* file,
                    const char* vertexEntry, const char* pixelEntry, std::uint32_t mask,
                    std::span<const char* const> defineNames);

// The static description of one fixed program: its file, entries and parameter names (binding
// indices in order from 0). The program is built on first use.
class ShaderProgramDesc {
public:
    ShaderProgramDesc(const char* file, const char* vertexEntry, const char* pixelEntry,
                      std::span<const char* const> paramNames);
    // Over a single-program record (no defines); the record must outlive the descriptor.
    explicit ShaderProgramDesc(const BuiltinProgram& program);
    // Releases the program under the render mutex.
    ~ShaderProgramDesc();
    ShaderProgramDesc(const ShaderProgramDesc&) = delete;
    ShaderProgramDesc& operator=(const ShaderProgramDesc&) = delete;

    // The program, requested and resolved on first use or after a generation change; returned
    // ready or not.
    ShaderProgram* get();
    // Under the render mutex: drops a program fetched before a generation change; with shader
    // preloading on, requests the program (unless fetched already) and waits for it; then
    // records it as fetched when it is ready. Off, nothing is requested.
    void preload();
    // Applies the program, binds the texture to its first parameter (clamped, with the filter)
    // and uploads one float4 to its second.
    void applyTextureVector(Tolm::Gpu::BaseTexture* texture, int filter, const float* vector);

    [[nodiscard]] const ShaderBindingName* bindingNames() const { return nodes_.empty() ? nullptr : &nodes_.back(); }

private:
    // Forgets the program when the database was loaded again since it was fetched.
    void dropIfStale();

    std::vector<ShaderBindingName> nodes_;
    ShaderProgram* cached_ = nullptr;
    ShaderProgram program_;
    int generation_ = 0;
    const char* file_;
    const char* vertexEntry_;
    const char* pixelEntry_;
};

// A fixed program with variants: variant v is requested as builtinVariantRequest gives it
// (the define names of its set bits, bit 0 first, or the record's entry or define table).
// Each variant is fetched on its first use and cached; a variant the database lacks is
// cached too, not ready, so it is looked up (and logged) once. A record without a file
// declares a set that is never requested.
class ShaderVariantDesc {
public:
    // The record must outlive the descriptor (the built-in records are static).
    explicit ShaderVariantDesc(const BuiltinProgram& program);
    // Releases every variant under the render mutex.
    ~ShaderVariantDesc();
    ShaderVariantDesc(const ShaderVariantDesc&) = delete;
    ShaderVariantDesc& operator=(const ShaderVariantDesc&) = delete;

    [[nodiscard]] int variantCount() const { return variantCount_; }
    // The variant's program, requested and resolved on first use or after a generation change
    // (which releases all variants first); returned ready or not. Null for a variant outside
    // 0 .. variantCount() - 1, and for a set whose record names no file.
    ShaderProgram* get(int variant);
    // With shader preloading on: requests every variant not yet fetched under this generation,
    // in increasing order, without waiting (under the render mutex).
    void requestAll();
    // With preloading on, waits for every variant (last to first); then, whether or not it is
    // on, records under the render mutex each variant fetched under this generation whose
    // program is ready.
    void finishPreload();
    // The program published for the variant, null when it is not built (or out of range).
    [[nodiscard]] ShaderProgram* published(int variant) const;
    // Releases every variant's program and forgets the published pointers. Takes no lock:
    // callers hold the render mutex when a frame may be using the programs.
    void releaseAll();

    [[nodiscard]] const ShaderBindingName* bindingNames() const { return nodes_.empty() ? nullptr : &nodes_.back(); }

private:
    // Releases every variant when the database was loaded again since they were fetched.
    void releaseIfStale();
    void request(int variant);

    const BuiltinProgram& program_;
    int variantCount_;
    std::vector<ShaderBindingName> nodes_;
    std::unique_ptr<ShaderProgram[]> programs_;
    std::vector<ShaderProgram*> published_;
    int generation_ = 0;
};

}  // namespace Tolm_render
