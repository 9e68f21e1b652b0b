#pragma once
// Numbers and records of the device interface. Every state id, state value, format code and
// flag below has the numeric value the renderer's data and tables were written against, so a
// value stored in a file or a table can be passed through unchanged. Value groups that are
// plain numbers (compare functions, blend factors...) are unscoped enums inside a struct so
// that they convert to the 32-bit state value without casts: Cmp::LessEqual, Blend::One.
#include <cstdint>

struct SDL_Window;

namespace Tolm::Gpu {

// Status of the calls that can fail for a reason other than bad arguments.
enum class Result : int32_t {
    Ok = 0,
    InvalidCall,       // bad arguments, wrong thread, or a resource in the wrong state
    NotAvailable,      // format or feature not supported
    OutOfVideoMemory,  // GL refused an allocation
    DeviceLost,        // the device is lost; wait for testCooperativeLevel to say NotReset
    DeviceNotReset,    // the device is lost and can be reset now
};

// Texture and surface formats, by their numbers in the renderer's tables.
enum class Format : uint32_t {
    Unknown = 0,
    R8G8B8 = 20,
    A8R8G8B8 = 21,
    X8R8G8B8 = 22,
    R5G6B5 = 23,
    X1R5G5B5 = 24,
    A1R5G5B5 = 25,
    A4R4G4B4 = 26,
    A8 = 28,
    X4R4G4B4 = 30,
    A2B10G10R10 = 31,
    A8B8G8R8 = 32,
    X8B8G8R8 = 33,
    G16R16 = 34,
    A2R10G10B10 = 35,
    A16B16G16R16 = 36,
    L8 = 50,
    A8L8 = 51,
    L16 = 81,
    D24S8 = 75,
    D24X8 = 77,
    D16 = 80,
    Index16 = 101,
    Index32 = 102,
    R16F = 111,
    G16R16F = 112,
    A16B16G16R16F = 113,
    R32F = 114,
    G32R32F = 115,
    A32B32G32R32F = 116,
    Dxt1 = 0x31545844,  // "DXT1"
    Dxt3 = 0x33545844,  // "DXT3"
    Dxt5 = 0x35545844,  // "DXT5"
    Null = 0x4C4C554E,  // "NULL": a colour target that stores nothing (depth-only passes)
};

enum class ResourceType : uint32_t { Surface = 1, Volume = 2, Texture = 3, VolumeTexture = 4, CubeTexture = 5, VertexBuffer = 6, IndexBuffer = 7 };

struct Usage {
    enum : uint32_t { RenderTarget = 0x1, DepthStencil = 0x2, WriteOnly = 0x8, Dynamic = 0x200 };
};

enum class Pool : uint32_t { Default = 0, Managed = 1, SystemMem = 2, Scratch = 3 };

struct Lock {
    enum : uint32_t { ReadOnly = 0x10, NoOverwrite = 0x1000, Discard = 0x2000, NoDirtyUpdate = 0x8000 };
};

struct ClearFlags {
    enum : uint32_t { Target = 1, ZBuffer = 2, Stencil = 4 };
};

enum class CubeFace : uint32_t { PositiveX = 0, NegativeX = 1, PositiveY = 2, NegativeY = 3, PositiveZ = 4, NegativeZ = 5 };

enum class PrimitiveType : uint32_t { PointList = 1, LineList = 2, LineStrip = 3, TriangleList = 4, TriangleStrip = 5, TriangleFan = 6 };

// Render state ids. Every id in this list is applied to GL; any other id is stored, logged
// once as unknown and otherwise ignored.
enum class RenderState : uint32_t {
    ZEnable = 7,
    FillMode = 8,
    ShadeMode = 9,
    ZWriteEnable = 14,
    AlphaTestEnable = 15,
    SrcBlend = 19,
    DestBlend = 20,
    CullMode = 22,
    ZFunc = 23,
    AlphaRef = 24,
    AlphaFunc = 25,
    AlphaBlendEnable = 27,
    StencilEnable = 52,
    StencilFail = 53,
    StencilZFail = 54,
    StencilPass = 55,
    StencilFunc = 56,
    StencilRef = 57,
    StencilMask = 58,
    StencilWriteMask = 59,
    ColorWriteEnable = 168,
    BlendOp = 171,
    ScissorTestEnable = 174,
    SlopeScaleDepthBias = 175,  // float bits
    TwoSidedStencilMode = 185,
    CcwStencilFail = 186,
    CcwStencilZFail = 187,
    CcwStencilPass = 188,
    CcwStencilFunc = 189,
    ColorWriteEnable1 = 190,
    ColorWriteEnable2 = 191,
    ColorWriteEnable3 = 192,
    BlendFactor = 193,        // ARGB
    SrgbWriteEnable = 194,
    DepthBias = 195,          // float bits, in units of the whole depth range
    SeparateAlphaBlendEnable = 206,
    SrcBlendAlpha = 207,
    DestBlendAlpha = 208,
    BlendOpAlpha = 209,
};
constexpr uint32_t kRenderStateCount = 210;

enum class SamplerState : uint32_t {
    AddressU = 1,
    AddressV = 2,
    AddressW = 3,
    BorderColor = 4,   // ARGB
    MagFilter = 5,
    MinFilter = 6,
    MipFilter = 7,
    MipMapLodBias = 8,  // float bits
    MaxMipLevel = 9,    // index of the largest (most detailed) level used
    MaxAnisotropy = 10,
    SrgbTexture = 11,
};
constexpr uint32_t kSamplerStateCount = 12;

// Pixel samplers are 0..15; vertex samplers are VertexSampler0..VertexSampler0 + 3.
constexpr uint32_t kPixelSamplerCount = 16;
constexpr uint32_t kVertexSamplerCount = 4;
constexpr uint32_t kVertexSampler0 = 257;

constexpr uint32_t kVertexConstantCount = 256;  // float4 registers
constexpr uint32_t kPixelConstantCount = 224;
constexpr uint32_t kStreamCount = 8;
constexpr uint32_t kRenderTargetCount = 4;
// The widest and tallest texture, target or back buffer the device makes.
constexpr uint32_t kMaxTargetSize = 16384;

struct Cmp {
    enum : uint32_t { Never = 1, Less = 2, Equal = 3, LessEqual = 4, Greater = 5, NotEqual = 6, GreaterEqual = 7, Always = 8 };
};
struct Blend {
    enum : uint32_t {
        Zero = 1, One = 2, SrcColor = 3, InvSrcColor = 4, SrcAlpha = 5, InvSrcAlpha = 6, DestAlpha = 7,
        InvDestAlpha = 8, DestColor = 9, InvDestColor = 10, SrcAlphaSat = 11, BlendFactor = 14, InvBlendFactor = 15
    };
};
struct BlendOp {
    enum : uint32_t { Add = 1, Subtract = 2, RevSubtract = 3, Min = 4, Max = 5 };
};
struct StencilOp {
    enum : uint32_t { Keep = 1, Zero = 2, Replace = 3, IncrSat = 4, DecrSat = 5, Invert = 6, Incr = 7, Decr = 8 };
};
// Culling names the winding that is removed, as seen on the target (y down).
struct Cull {
    enum : uint32_t { None = 1, Clockwise = 2, CounterClockwise = 3 };
};
struct FillMode {
    enum : uint32_t { Point = 1, Wireframe = 2, Solid = 3 };
};
struct ShadeMode {
    enum : uint32_t { Flat = 1, Gouraud = 2 };
};
struct ColorWrite {
    enum : uint32_t { Red = 1, Green = 2, Blue = 4, Alpha = 8, All = 15 };
};
struct Filter {
    enum : uint32_t { None = 0, Point = 1, Linear = 2, Anisotropic = 3 };
};
struct Address {
    enum : uint32_t { Wrap = 1, Mirror = 2, Clamp = 3, Border = 4, MirrorOnce = 5 };
};

// Vertex element types and usages of a vertex declaration.
enum class DeclType : uint8_t {
    Float1 = 0, Float2 = 1, Float3 = 2, Float4 = 3,
    Color = 4,    // 4 bytes B, G, R, A in memory, read as normalised (r, g, b, a)
    UByte4 = 5,   // 4 bytes read as 0..255 floats, not normalised
    Short2 = 6, Short4 = 7,
    UByte4N = 8,  // 4 bytes read as 0..1 in memory order
    Short2N = 9, Short4N = 10, UShort2N = 11, UShort4N = 12,
    UDec3 = 13,  // not supported: a declaration using it is refused
    Dec3N = 14,  // 10, 10, 10 signed bits of one little-endian word, normalised; the top two bits are w
    Float16x2 = 15, Float16x4 = 16,
    Unused = 17,
};
enum class DeclUsage : uint8_t {
    Position = 0, BlendWeight = 1, BlendIndices = 2, Normal = 3, PSize = 4, TexCoord = 5,
    Tangent = 6, Binormal = 7, TessFactor = 8, PositionT = 9, Color = 10, Fog = 11, Depth = 12, Sample = 13,
};

struct VertexElement {
    uint16_t stream;  // 0xFF ends a list
    uint16_t offset;
    DeclType type;
    uint8_t method;   // always 0
    DeclUsage usage;
    uint8_t usageIndex;
};
constexpr VertexElement kDeclEnd = {0xFF, 0, DeclType::Unused, 0, DeclUsage::Position, 0};

struct Rect {
    int32_t left, top, right, bottom;
};
struct Box {
    uint32_t left, top, right, bottom, front, back;
};

// Pixel rectangle of the current target, y down from the top-left corner; depth range 0..1.
struct Viewport {
    uint32_t x, y, width, height;
    float minZ, maxZ;
};

// A locked 2D region: rows from the top, pitch bytes apart (for block-compressed formats a
// row is one row of 4x4 blocks).
struct LockedRect {
    int32_t pitch;
    void* bits;
};
struct LockedBox {
    int32_t rowPitch;
    int32_t slicePitch;
    void* bits;
};

struct SurfaceDesc {
    Format format;
    ResourceType type;
    uint32_t usage;
    Pool pool;
    uint32_t width, height;
};

// What a swap chain shows and how: the window is an SDL window made with SDL_WINDOW_OPENGL
// (see Window.h); the back buffer is always an offscreen target of this size and format.
struct PresentParameters {
    SDL_Window* window = nullptr;
    uint32_t backBufferWidth = 0;
    uint32_t backBufferHeight = 0;
    Format backBufferFormat = Format::X8R8G8B8;
    bool windowed = true;
    bool autoDepthStencil = true;
    Format autoDepthStencilFormat = Format::D24S8;
    bool vsync = false;
};

// Counters of the work that reached GL; the tests and the benchmark read them.
struct DeviceCounters {
    uint64_t glStateCalls = 0;   // GL calls that change pipeline state (enable, blend, bind...)
    uint64_t drawCalls = 0;
    uint64_t constantUploads = 0;
    uint64_t uploadedBytes = 0;  // buffer bytes sent to GL
    uint64_t ringTurns = 0;      // rings of dynamic storage that wrapped to their other store
    uint64_t bufferOrphans = 0;  // of those, the stores reallocated as draws might still read them
    uint64_t stencilClearsSkipped = 0;  // stencil-only clears to the value the whole surface holds
};

}  // namespace Tolm::Gpu
