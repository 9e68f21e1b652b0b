#pragma once
// The drawing device: a device shaped like the Direct3D 9 device, over OpenGL 3.3 core.
//
// Threading. The thread that creates the device owns its GL context and is the device thread;
// releaseThread / acquireThread hand the context to another thread (the device task runner).
// Every GL call runs on the device thread. Objects may be made, locked, unlocked and released
// on any thread: the handle is usable at once, and the GL work is queued and run by the device
// thread before its next draw, clear, copy or present (or runPendingWork). Every other call
// (states, bindings, draws, clears, copies, read-back, present, reset) is device thread only;
// called elsewhere it logs and does nothing (Result::InvalidCall where there is a result).
//
// Conventions, each decided here once and checked by a read-back test:
// - Targets are stored top row first: a texture's row 0 is the top row of the picture drawn
//   into it and of the picture locked from it; the window is flipped only at present.
// - Viewport and scissor rectangles are in pixels from the top-left corner.
// - Pixel centres lie on integer coordinates (a vertex at pixel (x, y) covers the centre of
//   pixel (x, y)); the vertex stage adds the half-pixel shift for GL.
// - Clip space is z from 0 (near) to w (far); the vertex stage maps it to GL's -w..w, and the
//   viewport's minZ..maxZ is the stored depth range.
// - Culling names the winding seen on the target, y down; default Cull::CounterClockwise.
// - Alpha test runs in the pixel stage: alpha quantised to 8 bits against AlphaRef & 0xFF.
// - DepthBias is a fraction of the depth range (2^-24 per D24 step); SlopeScaleDepthBias is
//   the slope factor. Both are float bits.
// - SrgbTexture per sampler decodes sRGB on read (8-bit RGBA and DXT formats);
//   SrgbWriteEnable encodes on write to such targets.
// - Flat shading takes the first vertex of a primitive.
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/gpu/Buffer.h"
#include "platform/gpu/GpuTypes.h"
#include "platform/gpu/Shader.h"
#include "platform/gpu/Surface.h"
#include "platform/gpu/SwapChain.h"
#include "platform/gpu/Texture.h"
#include "platform/gpu/VertexDeclaration.h"

namespace Tolm::Gpu {

struct DeviceImpl;

class Device {
public:
    // Makes the GL context on params.window (an SDL window with SDL_WINDOW_OPENGL), the first
    // swap chain and its automatic depth-stencil surface; the calling thread becomes the device
    // thread. Null, with the reason logged, when the window is missing, GL 3.3 core cannot be
    // had, or a required extension (S3TC, sRGB decode) is missing.
    static Device* create(const PresentParameters& params);
    // Device thread; every object should be released first. A survivor loses its GL objects
    // here; its holder's last release then deletes it without the device, from any thread.
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Threads: the device thread lets the context go; another thread takes it.
    void releaseThread();
    void acquireThread();
    bool isDeviceThread() const;
    // Device thread: runs the GL work queued by other threads.
    void runPendingWork();

    // Capabilities.
    bool checkFormat(uint32_t usage, ResourceType type, Format format) const;
    bool supportsDeclType(DeclType type) const;
    uint32_t maxAnisotropy() const;

    // Objects, any thread. Null (logged) for a zero size, an unsupported format or usage,
    // levels beyond the chain, or an image of 2 GB or more; levels 0 means the full chain down
    // to 1x1.
    Texture* createTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format, Pool pool);
    CubeTexture* createCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, Format format, Pool pool);
    VolumeTexture* createVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels, uint32_t usage,
                                       Format format, Pool pool);
    Surface* createRenderTarget(uint32_t width, uint32_t height, Format format);
    Surface* createDepthStencilSurface(uint32_t width, uint32_t height, Format format);
    Surface* createOffscreenPlainSurface(uint32_t width, uint32_t height, Format format, Pool pool);
    VertexBuffer* createVertexBuffer(uint32_t size, uint32_t usage, Pool pool);
    IndexBuffer* createIndexBuffer(uint32_t size, uint32_t usage, Format format, Pool pool);
    // Elements up to kDeclEnd; null when an element has an unsupported type or a (usage,
    // usage index) without an attribute location.
    VertexDeclaration* createVertexDeclaration(const VertexElement* elements);
    VertexShader* createVertexShader(std::string_view programText);
    PixelShader* createPixelShader(std::string_view programText);
    // A further window; device thread. Null when the window is missing.
    SwapChain* createAdditionalSwapChain(const PresentParameters& params);

    // The device's own swap chain (index 0) and targets (device thread). The getters add a
    // reference. Additional swap chains belong to their caller and have no index here.
    SwapChain* swapChain(uint32_t index);
    Surface* backBuffer(uint32_t swapChain);
    Surface* depthStencilSurface();
    Surface* renderTarget(uint32_t index);
    // Slot 0 cannot be null. Setting slot 0 sets the viewport to the whole target and turns
    // the scissor rectangle to it, as the targets' owner expects.
    void setRenderTarget(uint32_t index, Surface* target);
    void setDepthStencilSurface(Surface* surface);

    // States (device thread); applied to GL at the next draw or clear, only where they changed.
    void setRenderState(RenderState state, uint32_t value);
    uint32_t renderState(RenderState state) const;
    void setSamplerState(uint32_t sampler, SamplerState state, uint32_t value);
    uint32_t samplerState(uint32_t sampler, SamplerState state) const;
    void setTexture(uint32_t sampler, BaseTexture* texture);
    void setViewport(const Viewport& viewport);
    Viewport viewport() const;
    void setScissorRect(const Rect& rect);

    void setVertexShader(VertexShader* shader);
    void setPixelShader(PixelShader* shader);
    // Float4 registers; ranges beyond the register file are cut off.
    void setVertexShaderConstantF(uint32_t start, const float* data, uint32_t count);
    void setPixelShaderConstantF(uint32_t start, const float* data, uint32_t count);

    void setVertexDeclaration(VertexDeclaration* declaration);
    void setStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride);
    void setIndices(IndexBuffer* buffer);

    // Drawing (device thread). A draw without a vertex shader, pixel shader or declaration, or
    // whose shaders failed to compile or link, is skipped.
    [[nodiscard]] Result beginScene();
    [[nodiscard]] Result endScene();
    void drawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount);
    void drawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount,
                              uint32_t startIndex, uint32_t primitiveCount);
    // User-memory draws read stream 0 from the caller's memory; afterwards stream 0 (and for
    // the indexed form the index buffer) is unbound, as the caller expects.
    void drawPrimitiveUP(PrimitiveType type, uint32_t primitiveCount, const void* vertices, uint32_t stride);
    void drawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t vertexCount, uint32_t primitiveCount,
                                const void* indices, Format indexFormat, const void* vertices, uint32_t stride);
    // Clears the viewport (cut by the scissor rectangle when the scissor test is on) of every
    // bound target; colour is ARGB, encoded to sRGB while SrgbWriteEnable is on. Write masks
    // do not apply.
    void clear(uint32_t flags, uint32_t color, float z, uint32_t stencil);
    // The same for colour targets only, with a colour of any range: a float target takes the
    // values as they stand (a unit colour could not hold a distance).
    void clearTargets(const float rgba[4]);

    // Copies and read-back (device thread).
    // Copies a rectangle of one colour surface (or depth surface, whole, same size and depth
    // format) onto another, scaling with Filter::Point or Filter::Linear; null rectangles mean
    // the whole.
    [[nodiscard]] Result stretchRect(Surface* source, const Rect* sourceRect, Surface* dest, const Rect* destRect,
                                     uint32_t filter);
    // Reads a render target (or back buffer, or depth-stencil texture) into a SystemMem
    // surface of equal size and format; lock the destination to read it, top row first.
    [[nodiscard]] Result getRenderTargetData(Surface* target, Surface* dest);

    // Present and loss (device thread); the loss may be asked about from any thread.
    [[nodiscard]] Result present();
    [[nodiscard]] Result testCooperativeLevel() const;
    // Returns every state to its default (dropping the device's own hold on whatever was bound)
    // and rebuilds the first swap chain with these parameters. Fails (Result::InvalidCall)
    // while any Default-pool object made by the caller still exists, for a back buffer of no
    // pixels or beyond kMaxTargetSize, or when a test asked for a failure; the device stays
    // lost then, its swap chain unchanged.
    [[nodiscard]] Result reset(const PresentParameters& params);

    // Test seams: lose the device (GL never does by itself); make the next reset fail; apply
    // every state to GL at every draw instead of only the changed ones.
    void simulateDeviceLost();
    void failNextReset();
    void setForceAllStates(bool on);

    DeviceCounters counters() const;
    uint32_t liveDefaultPoolObjects() const;
    // Every object of the device not yet destroyed, of any pool (tests and statistics); any thread.
    size_t liveObjects() const;

private:
    friend class Resource;
    friend class BaseTexture;
    friend class Buffer;
    friend class Shader;
    friend class SwapChain;
    friend class Surface;
    explicit Device(std::unique_ptr<DeviceImpl> impl);
    std::unique_ptr<DeviceImpl> impl_;
};

}  // namespace Tolm::Gpu
