#pragma once
// The device context: owns the drawing device, the render windows, the device-dependent
// choices, a cache of bound device state (so that repeated sets cost no device call), the
// vertex-declaration cache, the null-target cache, the default textures and the error
// material, and rebuilds every default-pool object after a device reset. One instance,
// reached through dx9Context.
//
// Threads: creation of textures and vertex declarations is safe from any thread (the
// declaration cache has its own mutex); state, targets, drawing and reset are device-thread
// only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Mutex.h"
#include "platform/gpu/Device.h"
#include "render/RenderConfig.h"
#include "render/RenderParams.h"
#include "render/VertexLayout.h"
#include "render/shaders/ShaderProgram.h"

namespace Tolm {
class IFile;
}

namespace Tolm_render {

class RenderTexture;
class RenderWindow;
class IRenderMaterial;

// One distinct vertex layout: the key (one slot per engine usage code: declaration type, 127
// when empty; stream; byte offset), the device elements and the device declaration.
struct VertexDeclEntry {
    struct Slot {
        int32_t type = 127;
        int16_t stream = 0;
        uint16_t offset = 0;
        bool operator==(const Slot&) const = default;
    };
    Slot key[kUsageCount];
    std::vector<Tolm::Gpu::VertexElement> elements;
    Tolm::Gpu::VertexDeclaration* declaration = nullptr;
};

// Engine blend operations (0 ADD .. 4 MAX) and factors (0 ZERO .. 9 INVDESTALPHA).
struct BlendState {
    bool enable = false;
    int32_t operation = 0;
    int32_t source = 1;
    int32_t destination = 0;
    int32_t alphaSource = 1;
    int32_t alphaDestination = 0;
};

struct AlphaTestState {
    bool enable = false;
    float reference = 0.0f;
};

struct ScreenRect {
    int32_t x0, y0, x1, y1;
};

// Engine cull codes.
enum CullCode : int32_t {
    kCullClockwise = 0,         // counter-clockwise while the mirror flag is set
    kCullCounterClockwise = 1,  // clockwise while the mirror flag is set
    kCullNone = 2,
    kCullAlwaysClockwise = 256,
    kCullAlwaysCounterClockwise = 257,
};

// The default textures of the engine folder, null when their file is missing.
struct DefaultTextures {
    Tolm::Gpu::BaseTexture* shadowRotation = nullptr;  // "shadowmap_rot.dds"
    Tolm::Gpu::BaseTexture* aoRandomVectors = nullptr; // "ao_randomvectors.dds"
    Tolm::Gpu::BaseTexture* normalFit = nullptr;       // "normalfit.dds"
    Tolm::Gpu::BaseTexture* debugFont = nullptr;       // "devfont.png"
    Tolm::Gpu::BaseTexture* cubeIndirect = nullptr;    // "cube_indirect.dds"
};

// The engine's fixed programs and variant sets, each program built on first use from the
// shader database. Destroying them releases their programs under the render mutex.
struct BuiltinProgramDescs {
    std::unique_ptr<ShaderProgramDesc> fill;                   // "Utils/Fill.fx"
    std::unique_ptr<ShaderProgramDesc> depthReload;            // "Utils/ZReload.fx"
    std::unique_ptr<ShaderProgramDesc> depthNormalDownsample;  // "Utils/DownZN.fx"
    std::unique_ptr<ShaderProgramDesc> geometry;               // "Utils/Geom.fx"
    std::unique_ptr<ShaderProgramDesc> line;                   // "Utils/Line.fx"
    std::unique_ptr<ShaderProgramDesc> fatLine;                // "Utils/FatLine.fx"
    std::unique_ptr<ShaderVariantDesc> zPass;                  // "ZPass.fx", 1024 variants
    std::unique_ptr<ShaderVariantDesc> aPass;                  // "APass.fx", 1024 variants
    std::unique_ptr<ShaderProgramDesc> copy;                   // "Utils/Copy.fx"
    std::unique_ptr<ShaderVariantDesc> simpleDeferred;         // "SimpleDeferred.fx", 8 variants
    std::unique_ptr<ShaderVariantDesc> quad3D;                 // "tolm_quad3d.fx", 64 variants
    std::unique_ptr<ShaderVariantDesc> objectId;               // "ObjectID.fx", 1024 variants
    std::unique_ptr<ShaderVariantDesc> quad2D;                 // "tolm_2d.fx", 4 variants
};

class DX9Context {
public:
    static constexpr int kTextureStages = 8;
    static constexpr int kStreams = 8;

    // Builds the program descriptors, window 0 (not attached to a device yet) and the empty
    // caches.
    DX9Context();
    ~DX9Context();
    DX9Context(const DX9Context&) = delete;
    DX9Context& operator=(const DX9Context&) = delete;

    // Makes the device on window 0 (and window 1 when its description has a size), checks the
    // formats the renderer needs, loads the default textures and the error material. False
    // when the device cannot be made, a required format is missing, or window 0's back buffer
    // or depth surface cannot be had. The calling thread becomes the device thread.
    [[nodiscard]] bool create(const Tolm::RenderParams& params);
    // Device thread, nothing drawing: releases every default-pool object, resets the device
    // with window 0's presentation parameters and makes them again. False when the device
    // refuses; the objects then stay released and a later reset may try again.
    [[nodiscard]] bool reset();
    // Releases everything the context holds, windows included, the program descriptors last.
    void shutdown();

    Tolm::Gpu::Device* device() const { return device_; }
    // What the device can render into and read, for chooseRenderConfig.
    DeviceFormatSupport probeFormats() const;
    const std::string& texturesFolder() const { return texturesFolder_; }
    const DefaultTextures& defaultTextures() const { return defaultTextures_; }
    uint32_t maxAnisotropy() const { return maxAnisotropy_; }
    // Drawn in place of a material whose program is not available.
    IRenderMaterial* errorMaterial() const { return errorMaterial_; }
    const BuiltinProgramDescs& programs() const { return programs_; }
    Tolm::Gpu::Format nullTargetFormat() const { return nullTargetFormat_; }

    // Windows: index 0 is the first window, 1 the second when made; null for any other index.
    RenderWindow* getWindow(int32_t index) const;
    // Adds a window at the last free index, else at the end; returns the index.
    int32_t addWindow(RenderWindow* window);

    // Device state (device thread). Engine codes are translated as their comments say.
    void clear(bool target, bool depth, bool stencil, uint32_t color, float depthValue, int32_t stencilValue);
    // Clears the bound colour targets to a colour of any range (a float target takes it as is).
    void clearTargets(const float color[4]);
    void setDepthTest(bool enable, uint32_t compareFunction);
    void setDepthWrite(bool enable);
    void setColorWriteMask(uint32_t mask);
    void setStencil(bool enable, uint32_t function, uint32_t reference, uint32_t readMask, uint32_t failOp,
                    uint32_t depthFailOp, uint32_t passOp, uint32_t writeMask);
    void setDepthBias(float bias, float slopeScaledBias);
    // ALPHAREF = the reference clamped to at most 1, times 255, truncated; function GREATER.
    void setAlphaTest(const AlphaTestState& state);
    void setBlend(const BlendState& state);
    // Changes the device only when the translated mode differs from the cached one; unknown
    // codes change nothing.
    void setCullMode(int32_t cullCode);
    void setViewport(const ScreenRect& rect, float minZ, float maxZ);
    void setVertexShader(Tolm::Gpu::VertexShader* shader);
    void setPixelShader(Tolm::Gpu::PixelShader* shader);
    void setVertexDeclaration(const VertexDeclEntry* entry);
    void setStreamSource(uint32_t stream, Tolm::Gpu::VertexBuffer* buffer, uint32_t offset, uint32_t stride);
    void setIndices(Tolm::Gpu::IndexBuffer* buffer);
    // Records the texture of a stage and binds it (sRGB reading is the binder's sampler state).
    void setTexture(uint32_t stage, Tolm::Gpu::BaseTexture* texture);
    // Binds depth-stencil and up to four colour surfaces; a surface moving to another slot is
    // unbound from its old one first; without a colour surface a null-format target of the
    // depth surface's size stands in. srgbWrite sets sRGB writing for the targets.
    void setRenderTargets(Tolm::Gpu::Surface* depth, Tolm::Gpu::Surface* c0, Tolm::Gpu::Surface* c1,
                          Tolm::Gpu::Surface* c2, Tolm::Gpu::Surface* c3, bool srgbWrite);
    // Draws from user memory inside a scene (its own when none is open).
    void drawPrimitiveUP(Tolm::Gpu::PrimitiveType type, uint32_t primitiveCount, const void* vertices, uint32_t stride);
    // Copies the whole surface onto level 0 of the texture, point filtered.
    void copySurfaceToTexture(Tolm::Gpu::Surface* source, Tolm::Gpu::Texture* destination);
    // Marks every cached binding unknown, so the next set always reaches the device.
    void resetStateCache();
    // Unbinds streams, indices, shaders, declaration, textures and extra targets; target 0
    // becomes window 0's back buffer.
    void unbindAll();

    // The mirror flag swaps the meaning of cull codes 0 and 1 (frames whose view mirrors).
    void setMirror(bool mirrored) { mirror_ = mirrored; }
    bool mirror() const { return mirror_; }
    // Set by passes around their beginScene / endScene.
    void setSceneOpen(bool open) { sceneOpen_ = open; }
    bool sceneOpen() const { return sceneOpen_; }

    // What the state cache holds (tests and programs asking whether they are current).
    Tolm::Gpu::VertexShader* currentVertexShader() const { return vertexShader_; }
    Tolm::Gpu::PixelShader* currentPixelShader() const { return pixelShader_; }
    Tolm::Gpu::Surface* currentColorTarget(int slot) const { return colorTargets_[slot]; }
    uint32_t currentCullMode() const { return cullMode_; }

    // Textures (any thread).
    // A texture of type 1 (2D), 2 (cube, edge width) or 3 (volume, width cubed), one level;
    // null for another type. Device failures leave the texture without a device texture.
    RenderTexture* createTexture(int32_t type, int32_t engineFormat, int32_t flags, int32_t width, int32_t height,
                                 const char* name);
    // Null for a null file or one that does not load.
    RenderTexture* createTextureFromFile(Tolm::IFile* file, int32_t flags);
    // Replaces the texture's picture with the file's (DDS or PNG); false when it does not load.
    [[nodiscard]] bool loadRenderTexture(RenderTexture* texture, Tolm::IFile* file);
    // A managed texture from a file of the file system; null when missing or unreadable.
    Tolm::Gpu::BaseTexture* loadTextureFile(const std::string& path);
    // A managed texture (2D, cube or volume by the file) with the file's levels; null on failure.
    Tolm::Gpu::BaseTexture* loadTexture(Tolm::IFile* file);

    // The cached null-format colour target of a size (device thread).
    Tolm::Gpu::Surface* nullTarget(uint32_t width, uint32_t height);
    bool supportsDeclType(int32_t declType) const;
    // The shared declaration of up to four stream element lists (each ended by kUsageEnd; the
    // lists are taken up to the first null one); null when the device refuses it.
    const VertexDeclEntry* getVertexDeclaration(const VertexElement* const lists[4]);
    int vertexDeclarationCount();

    // The device thread's draw helper for a mesh part and friends: counts like the wrappers.
    void drawIndexedPrimitive(Tolm::Gpu::PrimitiveType type, uint32_t vertexCount, uint32_t startIndex,
                              uint32_t primitiveCount);

private:
    void bindSurfaces(Tolm::Gpu::Surface* depth, Tolm::Gpu::Surface* const colors[4]);
    void releaseNullTargets();
    // Default-pool objects of the windows other than the device's own swap chain, which a
    // reset would otherwise refuse to go past.
    void releaseWindowTargets();
    void recreateWindowTargets();
    [[nodiscard]] bool attachWindow0();

    static constexpr uintptr_t kInvalid = 1;
    template <class T>
    static T* invalid() {
        return reinterpret_cast<T*>(kInvalid);
    }

    Tolm::Gpu::Device* device_ = nullptr;
    Tolm::Gpu::Format nullTargetFormat_ = Tolm::Gpu::Format::A8R8G8B8;
    std::map<std::pair<uint32_t, uint32_t>, Tolm::Gpu::Surface*> nullTargets_;
    std::vector<RenderWindow*> windows_;
    std::vector<int32_t> freeWindowIndices_;
    Tolm::Mutex declarationMutex_;
    std::vector<VertexDeclEntry*> declarations_;
    uint32_t maxAnisotropy_ = 1;
    bool mirror_ = false;
    bool sceneOpen_ = false;
    int32_t renderMode_ = 0;
    std::string texturesFolder_;
    DefaultTextures defaultTextures_;
    IRenderMaterial* errorMaterial_ = nullptr;
    BuiltinProgramDescs programs_;

    // The state cache: kInvalid (a pointer that never occurs) or -1 for the cull mode means
    // unknown.
    uint32_t cullMode_ = static_cast<uint32_t>(-1);
    Tolm::Gpu::VertexShader* vertexShader_ = invalid<Tolm::Gpu::VertexShader>();
    Tolm::Gpu::PixelShader* pixelShader_ = invalid<Tolm::Gpu::PixelShader>();
    const VertexDeclEntry* declaration_ = invalid<const VertexDeclEntry>();
    Tolm::Gpu::VertexBuffer* streams_[kStreams];
    uint32_t streamOffsets_[kStreams] = {};
    uint32_t streamStrides_[kStreams] = {};
    Tolm::Gpu::IndexBuffer* indices_ = invalid<Tolm::Gpu::IndexBuffer>();
    Tolm::Gpu::BaseTexture* textures_[kTextureStages];
    Tolm::Gpu::Surface* colorTargets_[4];
    Tolm::Gpu::Surface* depthTarget_ = invalid<Tolm::Gpu::Surface>();
};

// The one device context; null before the renderer makes it and after shutdown.
extern DX9Context* dx9Context;

}  // namespace Tolm_render
