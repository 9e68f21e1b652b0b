/*
 * Owns the graphics device together with the windows, default textures, error material and vertex
 * declarations that depend on it, and passes the renderer's state changes and draws on to it.
 * Shaders, streams, indices, declarations and cull mode go through a small cache of what was last
 * set, so repeated settings cost no device call. Whatever changes the device behind that cache has
 * to invalidate it, which is why draws from user memory and resets write marker values into it.
 * Create runs once per object; reset releases what a device reset would lose, resets, and rebuilds
 * it; shutdown releases the rest before deleting the device.
 */
#include "render/DX9Context.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/core/Log.h"
#include "engine/files/FileSystem.h"
#include "engine/files/IFile.h"
#include "render/DrawStats.h"
#include "render/RenderTexture.h"
#include "render/RenderWindow.h"
#include "render/TextureFormat.h"
#include "render/UnmanagedResource.h"
#include "render/image/ImageDecoder.h"
#include "render/materials/Material.h"
#include "render/shaders/BuiltinPrograms.h"
#include "render/shaders/GlobalDefines.h"
#include "render/shaders/ShaderDatabase.h"
#include "render/shaders/ShaderDeclMap.h"

namespace Tolm_render {

using Tolm::Gpu::Format;
using Tolm::Gpu::RenderState;
using Tolm::Gpu::releaseAndNull;
namespace Gpu = Tolm::Gpu;

// Null while no context exists. The renderer that makes the context sets it and nulls it again
// after deleting the context.
DX9Context* dx9Context = nullptr;

namespace {

// Direct3D blend factors of the engine codes 0..9.
constexpr uint32_t kBlendFactors[] = {Gpu::Blend::Zero,      Gpu::Blend::One,          Gpu::Blend::SrcColor,
                                      Gpu::Blend::InvSrcColor, Gpu::Blend::SrcAlpha,   Gpu::Blend::InvSrcAlpha,
                                      Gpu::Blend::DestColor, Gpu::Blend::InvDestColor, Gpu::Blend::DestAlpha,
                                      Gpu::Blend::InvDestAlpha};

// Codes outside 0..9 give Zero instead of reading past the table; code 4 gives SrcAlpha, code 10
// gives Zero.
uint32_t blendFactor(int32_t code) {
    return code >= 0 && code < 10 ? kBlendFactors[code] : static_cast<uint32_t>(Gpu::Blend::Zero);
}

// The device's operations are numbered one above the engine's: code 0 becomes 1 and code 4 becomes
// 5. Other codes fall back to Add.
uint32_t blendOperation(int32_t code) {
    return code >= 0 && code <= 4 ? static_cast<uint32_t>(code + 1) : static_cast<uint32_t>(Gpu::BlendOp::Add);
}

// Render states are 32-bit words, so a float travels as its bit pattern: 1.0f becomes 0x3F800000.
// The memcpy avoids reading a float through an integer pointer, which the language leaves
// undefined.
uint32_t floatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Device usage of each engine vertex usage code (codes meshes do not use map to POSITION 0).
struct DeclUsageOf {
    Gpu::DeclUsage usage;
    uint8_t index;
};
// Indexed by usage code, so the order of the entries matters: codes 8 to 11 are texture
// coordinates 0 to 3, and code 7 is the blend indices.
constexpr DeclUsageOf kUsageTable[kUsageCount] = {
    {Gpu::DeclUsage::Position, 0},    {Gpu::DeclUsage::BlendWeight, 0},  {Gpu::DeclUsage::Normal, 0},
    {Gpu::DeclUsage::Color, 0},       {Gpu::DeclUsage::Tangent, 0},      {Gpu::DeclUsage::Position, 0},
    {Gpu::DeclUsage::Position, 0},    {Gpu::DeclUsage::BlendIndices, 0}, {Gpu::DeclUsage::TexCoord, 0},
    {Gpu::DeclUsage::TexCoord, 1},    {Gpu::DeclUsage::TexCoord, 2},     {Gpu::DeclUsage::TexCoord, 3},
    {Gpu::DeclUsage::Position, 0},    {Gpu::DeclUsage::Position, 0},     {Gpu::DeclUsage::Position, 0},
    {Gpu::DeclUsage::Position, 0},
};

// Fails on an empty file, on one above INT32_MAX bytes (read takes a 32-bit count) and on a short
// read. It seeks to the start first, so the file's current position does not matter.
bool readWholeFile(Tolm::IFile* file, std::vector<uint8_t>& bytes) {
    const int64_t size = file->size();
    if (size <= 0 || size > INT32_MAX) return false;
    bytes.resize(static_cast<size_t>(size));
    file->seek(0);
    return file->read(bytes.data(), static_cast<int32_t>(size)) == size;
}

// Copies one image (face, level) into a locked rectangle, row by row.
void copyLevel(const Image& image, int face, int mip, const Gpu::LockedRect& locked) {
    const ImageLevel& level = image.level(face, mip);
    const size_t sliceBytes = imageSliceSize(image.format, level.width, level.height);
    // Block-compressed images store one row for four lines of texels, rounded up: a height of 10
    // gives (10 + 3) / 4 = 3 rows, and a height of 1 still gives one.
    const int rows = isBlockCompressed(image.format) ? (level.height + 3) / 4 : level.height;
    const size_t rowBytes = rows > 0 ? sliceBytes / static_cast<size_t>(rows) : 0;
    // The device's pitch may be wider than the packed row, so source and destination advance by
    // their own strides. Taking the smaller of the two keeps a copy inside both rows, and a
    // negative pitch copies nothing.
    const size_t copied = std::min(rowBytes, static_cast<size_t>(std::max(0, locked.pitch)));
    for (int y = 0; y < rows; ++y)
        std::memcpy(static_cast<uint8_t*>(locked.bits) + static_cast<size_t>(y) * locked.pitch,
                    image.data(face, mip) + static_cast<size_t>(y) * rowBytes, copied);
}

// A managed device texture holding every face and level of the image; null when the device
// refuses the texture.
Gpu::BaseTexture* uploadImage(Gpu::Device* device, const Image& image) {
    // The result carries a reference that the caller has to release or hand on.
    const uint32_t levels = static_cast<uint32_t>(image.mipLevels);
    if (image.kind == ImageKind::Texture2D) {
        Gpu::Texture* texture = device->createTexture(static_cast<uint32_t>(image.width), static_cast<uint32_t>(image.height),
                                                      levels, 0, image.format, Gpu::Pool::Managed);
        if (!texture) return nullptr;
        for (int mip = 0; mip < image.mipLevels; ++mip) {
            Gpu::LockedRect locked{};
            // A level that cannot be locked is skipped: the texture is still returned, with that
            // level left unfilled.
            if (texture->lockRect(static_cast<uint32_t>(mip), locked, nullptr, 0) != Gpu::Result::Ok) continue;
            copyLevel(image, 0, mip, locked);
            texture->unlockRect(static_cast<uint32_t>(mip));
        }
        return texture;
    }
    if (image.kind == ImageKind::Cube) {
        Gpu::CubeTexture* texture =
            device->createCubeTexture(static_cast<uint32_t>(image.width), levels, 0, image.format, Gpu::Pool::Managed);
        if (!texture) return nullptr;
        // The loop index is cast straight to the device's face, so the image's faces must be
        // stored in the order of Gpu::CubeFace.
        for (int face = 0; face < 6; ++face)
            for (int mip = 0; mip < image.mipLevels; ++mip) {
                Gpu::LockedRect locked{};
                const auto cubeFace = static_cast<Gpu::CubeFace>(face);
                if (texture->lockRect(cubeFace, static_cast<uint32_t>(mip), locked, nullptr, 0) != Gpu::Result::Ok) continue;
                copyLevel(image, face, mip, locked);
                texture->unlockRect(cubeFace, static_cast<uint32_t>(mip));
            }
        return texture;
    }
    // Any kind other than a 2D texture or a cube ends up here and is treated as a volume.
    Gpu::VolumeTexture* texture =
        device->createVolumeTexture(static_cast<uint32_t>(image.width), static_cast<uint32_t>(image.height),
                                    static_cast<uint32_t>(image.depth), levels, 0, image.format, Gpu::Pool::Managed);
    if (!texture) return nullptr;
    for (int mip = 0; mip < image.mipLevels; ++mip) {
        Gpu::LockedBox locked{};
        if (texture->lockBox(static_cast<uint32_t>(mip), locked, nullptr, 0) != Gpu::Result::Ok) continue;
        const ImageLevel& level = image.level(0, mip);
        const size_t sliceBytes = imageSliceSize(image.format, level.width, level.height);
        for (int z = 0; z < level.depth; ++z) {
            // A locked box holds its slices slicePitch bytes apart, so slice z starts at bits + z
            // * slicePitch and can then be filled like an ordinary locked rectangle.
            Gpu::LockedRect slice{locked.rowPitch, static_cast<uint8_t*>(locked.bits) + static_cast<size_t>(z) * locked.slicePitch};
            // A temporary one-level image wraps the slice so that copyLevel can be used again. In
            // the source the slices are packed: with 64 bytes to a slice, slice 2 is bytes 128 to
            // 191.
            Image sliceImage;
            sliceImage.format = image.format;
            sliceImage.width = level.width;
            sliceImage.height = level.height;
            sliceImage.mipLevels = 1;
            sliceImage.levels.push_back({0, sliceBytes, level.width, level.height, 1});
            sliceImage.bytes.assign(image.data(0, mip) + z * sliceBytes, image.data(0, mip) + (z + 1) * sliceBytes);
            copyLevel(sliceImage, 0, 0, slice);
        }
        texture->unlockBox(static_cast<uint32_t>(mip));
    }
    return texture;
}

// The level count the loader asks for: one level, or the full chain (levels the file lacks are
// filtered from level 0 where the format allows; otherwise the file's own levels are used).
void fitMipChain(Image& image, bool singleLevel) {
    if (singleLevel) {
        truncateMipChain(image, 1);
        return;
    }
    // The chain runs down to a single texel along the largest side, so 256 by 64 needs 9 levels.
    // An image that already has that many is left alone.
    const int full = fullMipCount(image.width, image.height, image.depth);
    if (image.mipLevels < full) (void)extendMipChain(image, full);
}

}  // namespace

namespace {

// A program that is not built in gives null, and the matching entry of programs_ then stays null;
// the constructor does not treat that as an error.
std::unique_ptr<ShaderProgramDesc> makeProgramDesc(const char* file) {
    const BuiltinProgram* program = findBuiltinProgram(file, "PShader");
    if (!program) return nullptr;
    return std::make_unique<ShaderProgramDesc>(program->file, program->vertexEntry, program->pixelEntry,
                                               program->paramNames);
}

// Same lookup as makeProgramDesc, but the variant description is built from the whole program
// record, not from its file and entry names.
std::unique_ptr<ShaderVariantDesc> makeVariantDesc(const char* file) {
    const BuiltinProgram* program = findBuiltinProgram(file, "PShader");
    if (!program) return nullptr;
    return std::make_unique<ShaderVariantDesc>(*program);
}

}  // namespace

// Needs no device: it only prepares descriptions and the cache, and adds window 0. Creating the
// device is left to create, which can fail and report it.
DX9Context::DX9Context() {
    programs_.fill = makeProgramDesc("Utils/Fill.fx");
    programs_.depthReload = makeProgramDesc("Utils/ZReload.fx");
    programs_.depthNormalDownsample = makeProgramDesc("Utils/DownZN.fx");
    programs_.geometry = makeProgramDesc("Utils/Geom.fx");
    programs_.line = makeProgramDesc("Utils/Line.fx");
    programs_.fatLine = makeProgramDesc("Utils/FatLine.fx");
    programs_.zPass = makeVariantDesc("ZPass.fx");
    programs_.aPass = makeVariantDesc("APass.fx");
    programs_.copy = makeProgramDesc("Utils/Copy.fx");
    programs_.simpleDeferred = makeVariantDesc("SimpleDeferred.fx");
    programs_.quad3D = makeVariantDesc("tolm_quad3d.fx");
    programs_.objectId = makeVariantDesc("ObjectID.fx");
    programs_.quad2D = makeVariantDesc("tolm_2d.fx");
    // Marker values rather than null, so that a first request to bind null is not mistaken for one
    // already carried out.
    std::fill(std::begin(streams_), std::end(streams_), invalid<Gpu::VertexBuffer>());
    std::fill(std::begin(textures_), std::end(textures_), invalid<Gpu::BaseTexture>());
    std::fill(std::begin(colorTargets_), std::end(colorTargets_), invalid<Gpu::Surface>());
    // Window 0 exists from construction on, because create, reset and attachWindow0 index
    // windows_[0] without a check.
    windows_.push_back(new RenderWindow);
}

// Safe after an explicit shutdown: by then the pointers are null and the containers empty, so the
// second pass finds nothing to release.
DX9Context::~DX9Context() { shutdown(); }

// Window 0 uses the device's own swap chain and depth surface, whereas the second window gets an
// additional swap chain and its own depth texture. Both create and reset call this, since reset
// drops these surfaces beforehand.
bool DX9Context::attachWindow0() {
    RenderWindow* window = windows_[0];
    Gpu::SwapChain* swapChain = device_->swapChain(0);
    window->setSwapChain(swapChain);
    if (!swapChain) return false;
    window->setBackBuffer(swapChain->backBuffer());
    window->setDepthStencil(device_->depthStencilSurface());
    return window->backBuffer() && window->depthStencil();
}

// A false return can leave the device and windows partly set up; the caller then has to call
// shutdown or destroy the object. The steps depend on each other: device, format checks, window 0,
// shader settings, second window, and last the files loaded through the device.
bool DX9Context::create(const Tolm::RenderParams& params) {
    renderMode_ = params.renderMode;
    RenderWindow* window0 = windows_[0];
    window0->desc() = params.windows[0];
    // A reference into the window, not a copy: reset later passes these same parameters to the
    // device again.
    Gpu::PresentParameters& present = window0->presentParameters();
    present.window = static_cast<SDL_Window*>(params.windows[0].window);
    // Negative sizes become 0 before the conversion, which would otherwise turn -1 into
    // 4294967295.
    present.backBufferWidth = static_cast<uint32_t>(std::max(0, params.windows[0].width));
    present.backBufferHeight = static_cast<uint32_t>(std::max(0, params.windows[0].height));
    present.backBufferFormat = Format::X8R8G8B8;  // window 0 ignores the description's format
    // Only the low byte of the flag counts: 0x101 means windowed, 0x100 does not.
    present.windowed = (params.windows[0].windowed & 0xFF) != 0;
    present.autoDepthStencil = true;
    present.autoDepthStencilFormat = Format::D24S8;
    present.vsync = params.verticalSync;

    // GL has no separate object to create first, and its vertex processing is always done by
    // the hardware; the device either comes up with GL 3.3 core or not at all.
    device_ = Gpu::Device::create(present);
    if (!device_) return false;

    using Gpu::ResourceType;
    using Gpu::Usage;
    const bool nullSupported = device_->checkFormat(Usage::RenderTarget, ResourceType::Surface, Format::Null);
    const bool l8Supported = device_->checkFormat(Usage::RenderTarget, ResourceType::Surface, Format::L8);
    // Format for the dummy colour target of depth-only passes (see nullTarget), cheapest first:
    // Null, then L8 with one byte per pixel, then A8R8G8B8 with four. The last needs no test of
    // its own here because the next check makes it mandatory.
    nullTargetFormat_ = nullSupported ? Format::Null : l8Supported ? Format::L8 : Format::A8R8G8B8;
    // These formats are required. The ones logged below are optional, and their absence does not
    // stop the start.
    if (!device_->checkFormat(Usage::DepthStencil, ResourceType::Surface, Format::D24S8) ||
        !device_->checkFormat(Usage::RenderTarget, ResourceType::Surface, Format::A8R8G8B8) ||
        !device_->checkFormat(Usage::RenderTarget, ResourceType::Texture, Format::A8R8G8B8))
        return false;
    Tolm::logInfo(Tolm::engineLog, "L8 rendertarget supported: %d\n", l8Supported ? 1 : 0);
    Tolm::logInfo(Tolm::engineLog, "NULL rendertarget supported: %d\n", nullSupported ? 1 : 0);
    Tolm::logInfo(Tolm::engineLog, "A2R10G10B10 rendertarget supported: %d\n",
                  device_->checkFormat(Usage::RenderTarget, ResourceType::Surface, Format::A2R10G10B10) ? 1 : 0);
    Tolm::logInfo(Tolm::engineLog, "A16R16G16B16 rendertarget supported: %d\n",
                  device_->checkFormat(Usage::RenderTarget, ResourceType::Surface, Format::A16B16G16R16) ? 1 : 0);
    Tolm::logInfo(Tolm::engineLog, "A16R16G16B16F rendertarget supported: %d\n",
                  device_->checkFormat(Usage::RenderTarget, ResourceType::Surface, Format::A16B16G16R16F) ? 1 : 0);
    Tolm::logInfo(Tolm::engineLog, "DEC3N VertexDecl supported: %d\n", supportsDeclType(kDeclDec3N) ? 1 : 0);
    Tolm::logInfo(Tolm::engineLog, "FLOAT16_2 VertexDecl supported: %d\n", supportsDeclType(kDeclFloat16x2) ? 1 : 0);
    Tolm::logInfo(Tolm::engineLog, "FLOAT16_4 VertexDecl supported: %d\n", supportsDeclType(kDeclFloat16x4) ? 1 : 0);

    if (!attachWindow0()) return false;
    // The format is read back from the surface, so the description tells what the device made and
    // not what was asked for.
    window0->desc().format = toEngineFormat(window0->backBuffer()->format());

    // Every program request carries the defines of the configuration this device allows; the
    // shader database is built for it.
    RenderConfig config;
    chooseRenderConfig(probeFormats(), config);
    // Has to come before preloadAll and the error material further down, because program requests
    // made there carry these settings.
    setGlobalShaderSettings({config.hwSrgb, config.hdrMode, config.hdrScale, params.preloadShaders});

    // The extra swap chain is square with the window's longer side, while the texture keeps the
    // window's own size: a 1280 by 720 window gets a 1280 by 1280 chain and a 1280 by 720 texture.
    // Parts that could not be made are stored as null.
    auto makeEmulation = [this](RenderWindow* window) {
        Gpu::PresentParameters emulation = window->presentParameters();
        const uint32_t side = std::max(emulation.backBufferWidth, emulation.backBufferHeight);
        emulation.backBufferWidth = emulation.backBufferHeight = side;
        emulation.autoDepthStencil = false;
        Gpu::SwapChain* swapChain = device_->createAdditionalSwapChain(emulation);
        Gpu::Surface* backBuffer = swapChain ? swapChain->backBuffer() : nullptr;
        Gpu::Texture* texture = device_->createTexture(
            window->presentParameters().backBufferWidth, window->presentParameters().backBufferHeight, 1,
            Usage::RenderTarget, window->presentParameters().backBufferFormat, Gpu::Pool::Default);
        window->setEmulation(swapChain, backBuffer, texture);
    };
    // Render mode 0 draws straight to the windows and needs none of this.
    if (renderMode_ != 0) makeEmulation(window0);

    const RenderWindowDesc& second = params.windows[1];
    // A zero width or height means that there is no second window, and getWindow(1) then gives
    // null.
    if (second.width != 0 && second.height != 0) {
        auto* window1 = new RenderWindow;
        // Added to the list before its swap chain is made, so that shutdown deletes it even if
        // that fails. Such a failure does not make create fail; the window merely stays without
        // surfaces.
        addWindow(window1);
        window1->desc() = second;
        Gpu::PresentParameters& present1 = window1->presentParameters();
        // Starts from window 0's parameters, so settings such as vsync are shared, and then
        // replaces what differs.
        present1 = present;
        present1.window = static_cast<SDL_Window*>(second.window);
        present1.backBufferWidth = static_cast<uint32_t>(std::max(0, second.width));
        present1.backBufferHeight = static_cast<uint32_t>(std::max(0, second.height));
        present1.backBufferFormat = toD3DFormat(second.format);
        present1.windowed = (second.windowed & 0xFF) != 0;
        // Only window 0 relies on the device's automatic depth buffer; this window gets the depth
        // texture made below.
        present1.autoDepthStencil = false;
        Gpu::SwapChain* swapChain = device_->createAdditionalSwapChain(present1);
        window1->setSwapChain(swapChain);
        if (swapChain) {
            window1->setBackBuffer(swapChain->backBuffer());
            Gpu::Texture* depth = device_->createTexture(present1.backBufferWidth, present1.backBufferHeight, 1,
                                                         Usage::DepthStencil, Format::D24S8, Gpu::Pool::Default);
            window1->setDepthTexture(depth);
            if (depth) window1->setDepthStencil(depth->surfaceLevel(0));
            if (window1->backBuffer()) window1->desc().format = toEngineFormat(window1->backBuffer()->format());
            if (renderMode_ != 0) makeEmulation(window1);
        }
    }

    maxAnisotropy_ = device_->maxAnisotropy();

    depthTarget_ = window0->depthStencil();
    device_->setDepthStencilSurface(depthTarget_);
    device_->clear(Gpu::ClearFlags::Target | Gpu::ClearFlags::ZBuffer | Gpu::ClearFlags::Stencil, 0, 1.0f, 0);

    texturesFolder_ = params.name + "/Textures/";
    ShaderDeclMap& declarations = ShaderDeclMap::instance();
    // The root must be set before preloadAll, which reads the declarations from it.
    declarations.setRoot(params.name + "/shaders/");
    declarations.preloadAll();

    // A missing or unreadable file leaves its pointer null and does not stop the start, so users
    // of these textures have to expect null.
    defaultTextures_.shadowRotation = loadTextureFile(texturesFolder_ + "shadowmap_rot.dds");
    defaultTextures_.aoRandomVectors = loadTextureFile(texturesFolder_ + "ao_randomvectors.dds");
    defaultTextures_.normalFit = loadTextureFile(texturesFolder_ + "normalfit.dds");
    defaultTextures_.debugFont = loadTextureFile(texturesFolder_ + "devfont.png");
    defaultTextures_.cubeIndirect = loadTextureFile(texturesFolder_ + "cube_indirect.dds");

    MaterialDesc errorDesc;
    errorDesc.properties.emplace_back("shader", "error.fx");
    auto* error = new Material;
    (void)error->readDesc(errorDesc);  // kept even when the declaration is missing
    errorMaterial_ = error;

    // No real cull mode has this value, so the first setCullMode reaches the device whatever it
    // asks for.
    cullMode_ = static_cast<uint32_t>(-1);
    return true;
}

// The device cannot be reset while default-pool resources are alive, so bindings go first, then
// window surfaces, null targets, window textures and the unmanaged resources. Rebuilding starts
// with window 0. If the device refuses, false is returned with these things still released, and
// the call can be repeated later.
bool DX9Context::reset() {
    if (!device_) return false;
    Tolm::logInfo(Tolm::engineLog, "Reinitializing dx9 context\n");
    unbindAll();
    RenderWindow* window0 = windows_[0];
    window0->setBackBuffer(nullptr);
    window0->setDepthStencil(nullptr);
    releaseNullTargets();
    releaseWindowTargets();
    UnmanagedResource::loseAll();
    if (device_->reset(window0->presentParameters()) != Gpu::Result::Ok) return false;
    if (!attachWindow0()) return false;
    recreateWindowTargets();
    UnmanagedResource::resetAll();
    // A reset puts the device's states back to their defaults, so the cached values no longer
    // describe it and must be forgotten.
    resetStateCache();
    return true;
}

void DX9Context::releaseWindowTargets() {
    for (size_t i = 0; i < windows_.size(); ++i) {
        RenderWindow* window = windows_[i];
        if (!window) continue;
        // Window 0 has no depth texture of its own; its depth surface comes from the device and
        // was already dropped by reset.
        if (i > 0) {
            window->setDepthStencil(nullptr);
            window->setDepthTexture(nullptr);
        }
        // The emulation swap chain is kept: recreateWindowTargets takes its presence as the sign
        // that the window needs a new emulation texture.
        window->setEmulationTexture(nullptr);
    }
}

void DX9Context::recreateWindowTargets() {
    for (size_t i = 0; i < windows_.size(); ++i) {
        RenderWindow* window = windows_[i];
        // Skips a window whose swap chain could not be made; it had no targets to rebuild.
        if (!window || !window->swapChain()) continue;
        const Gpu::PresentParameters& present = window->presentParameters();
        if (i > 0) {
            Gpu::Texture* depth = device_->createTexture(present.backBufferWidth, present.backBufferHeight, 1,
                                                         Gpu::Usage::DepthStencil, Format::D24S8, Gpu::Pool::Default);
            window->setDepthTexture(depth);
            if (depth) window->setDepthStencil(depth->surfaceLevel(0));
        }
        // Same size and format as in create: the window's own size, not the square side of the
        // swap chain.
        if (window->emulationSwapChain()) {
            Gpu::Texture* texture = device_->createTexture(present.backBufferWidth, present.backBufferHeight, 1,
                                                           Gpu::Usage::RenderTarget, present.backBufferFormat, Gpu::Pool::Default);
            window->setEmulationTexture(texture);
        }
    }
}

// Unbinding comes first because it still uses window 0's back buffer, and the device goes last
// because the objects above it were made by it. Window 0 is deleted as well, so create cannot run
// again on this object; a renderer that starts anew makes a new context.
void DX9Context::shutdown() {
    if (device_) unbindAll();
    {
        // The list is shared with getVertexDeclaration, which takes the same lock. The entries die
        // here, so pointers it returned earlier must no longer be used.
        Tolm::MutexLock lock(declarationMutex_);
        for (VertexDeclEntry* entry : declarations_) {
            releaseAndNull(entry->declaration);
            delete entry;
        }
        declarations_.clear();
    }
    for (RenderWindow* window : windows_) delete window;
    windows_.clear();
    freeWindowIndices_.clear();
    releaseNullTargets();
    releaseAndNull(defaultTextures_.shadowRotation);
    releaseAndNull(defaultTextures_.aoRandomVectors);
    releaseAndNull(defaultTextures_.normalFit);
    releaseAndNull(defaultTextures_.debugFont);
    releaseAndNull(defaultTextures_.cubeIndirect);
    delete errorMaterial_;
    errorMaterial_ = nullptr;
    // The database outlives the device; its shaders are made again by the next one.
    ShaderDatabase::instance().releaseDeviceShaders();
    delete device_;
    device_ = nullptr;
    programs_ = BuiltinProgramDescs{};
}

// Without a device the default-constructed answer is returned. With one, the result feeds
// chooseRenderConfig, which decides the settings that shader programs are requested with.
DeviceFormatSupport DX9Context::probeFormats() const {
    DeviceFormatSupport support;
    if (!device_) return support;
    using Gpu::ResourceType;
    using Gpu::Usage;
    support.a2r10g10b10Target = device_->checkFormat(Usage::RenderTarget, ResourceType::Surface, Format::A2R10G10B10);
    support.a16b16g16r16fTarget = device_->checkFormat(Usage::RenderTarget, ResourceType::Surface, Format::A16B16G16R16F);
    support.l8Target = device_->checkFormat(Usage::RenderTarget, ResourceType::Surface, Format::L8);
    // GL has no per-format sRGB query: sRGB framebuffers are core in GL 3.3, and the device
    // is only made when per-sampler sRGB decoding exists, so reading and writing always work
    // for the formats that can be textures and targets at all.
    support.srgbRead = device_->checkFormat(0, ResourceType::Texture, Format::A8R8G8B8) &&
                       device_->checkFormat(0, ResourceType::Texture, Format::Dxt1) &&
                       device_->checkFormat(0, ResourceType::Texture, Format::Dxt5);
    support.srgbWrite = device_->checkFormat(Usage::RenderTarget, ResourceType::Texture, Format::A8R8G8B8);
    return support;
}

// Only indices 0 and 1 are answered, even if addWindow has handed out higher ones. The context
// keeps ownership of the window.
RenderWindow* DX9Context::getWindow(int32_t index) const {
    if (index < 0 || index > 1 || static_cast<size_t>(index) >= windows_.size()) return nullptr;
    return windows_[static_cast<size_t>(index)];
}

// Takes over the window, which shutdown deletes. A free index is used before the list grows, the
// most recently added one first; with none free and one window present, the new window gets index
// 1.
int32_t DX9Context::addWindow(RenderWindow* window) {
    if (!freeWindowIndices_.empty()) {
        const int32_t index = freeWindowIndices_.back();
        freeWindowIndices_.pop_back();
        windows_[static_cast<size_t>(index)] = window;
        return index;
    }
    windows_.push_back(window);
    return static_cast<int32_t>(windows_.size() - 1);
}

void DX9Context::clear(bool target, bool depth, bool stencil, uint32_t color, float depthValue, int32_t stencilValue) {
    const uint32_t flags = (target ? Gpu::ClearFlags::Target : 0u) | (depth ? Gpu::ClearFlags::ZBuffer : 0u) |
                           (stencil ? Gpu::ClearFlags::Stencil : 0u);
    // The colour is one packed 32-bit value; clearTargets takes four floats instead and leaves
    // depth and stencil out of its arguments.
    device_->clear(flags, color, depthValue, static_cast<uint32_t>(stencilValue));
}

void DX9Context::clearTargets(const float color[4]) { device_->clearTargets(color); }

void DX9Context::setDepthTest(bool enable, uint32_t compareFunction) {
    device_->setRenderState(RenderState::ZEnable, enable ? 1 : 0);
    device_->setRenderState(RenderState::ZFunc, compareFunction);
}

void DX9Context::setDepthWrite(bool enable) { device_->setRenderState(RenderState::ZWriteEnable, enable ? 1 : 0); }

void DX9Context::setColorWriteMask(uint32_t mask) { device_->setRenderState(RenderState::ColorWriteEnable, mask); }

// When disabling, the function, reference and read mask keep their earlier device values, while
// the operations and the write mask are set in both cases.
void DX9Context::setStencil(bool enable, uint32_t function, uint32_t reference, uint32_t readMask, uint32_t failOp,
                            uint32_t depthFailOp, uint32_t passOp, uint32_t writeMask) {
    device_->setRenderState(RenderState::StencilEnable, enable ? 1 : 0);
    if (enable) {
        device_->setRenderState(RenderState::StencilFunc, function);
        device_->setRenderState(RenderState::StencilRef, reference);
        device_->setRenderState(RenderState::StencilMask, readMask);
    }
    device_->setRenderState(RenderState::StencilFail, failOp);
    device_->setRenderState(RenderState::StencilZFail, depthFailOp);
    device_->setRenderState(RenderState::StencilPass, passOp);
    device_->setRenderState(RenderState::StencilWriteMask, writeMask);
}

// Both values go through as raw float bits; a plain conversion to an integer would turn a bias of
// 0.5 into 0.
void DX9Context::setDepthBias(float bias, float slopeScaledBias) {
    device_->setRenderState(RenderState::DepthBias, floatBits(bias));
    device_->setRenderState(RenderState::SlopeScaleDepthBias, floatBits(slopeScaledBias));
}

void DX9Context::setAlphaTest(const AlphaTestState& state) {
    device_->setRenderState(RenderState::AlphaTestEnable, state.enable ? 1 : 0);
    // With the test off, reference and function have no effect and are left as they were.
    if (!state.enable) return;
    // Below 0 is clamped as well: a negative float has no unsigned conversion.
    const float reference = std::clamp(state.reference, 0.0f, 1.0f);
    // The reference is cut down to 0..255 and the test is strictly greater: 0.5 gives 127, so an
    // alpha of 127 is rejected and 128 passes. A reference of 1.0 gives 255, which no 8-bit alpha
    // exceeds.
    device_->setRenderState(RenderState::AlphaRef, static_cast<uint32_t>(reference * 255.0f));
    device_->setRenderState(RenderState::AlphaFunc, Gpu::Cmp::Greater);
}

void DX9Context::setBlend(const BlendState& state) {
    device_->setRenderState(RenderState::AlphaBlendEnable, state.enable ? 1 : 0);
    if (!state.enable) return;
    // Separate alpha blending stays on whenever blending is, so the alpha factors can differ from
    // the colour factors. The operation is shared by both.
    device_->setRenderState(RenderState::SeparateAlphaBlendEnable, 1);
    device_->setRenderState(RenderState::BlendOp, blendOperation(state.operation));
    device_->setRenderState(RenderState::BlendOpAlpha, blendOperation(state.operation));
    device_->setRenderState(RenderState::SrcBlend, blendFactor(state.source));
    device_->setRenderState(RenderState::DestBlend, blendFactor(state.destination));
    device_->setRenderState(RenderState::SrcBlendAlpha, blendFactor(state.alphaSource));
    device_->setRenderState(RenderState::DestBlendAlpha, blendFactor(state.alphaDestination));
}

// In a mirrored view triangles change their winding, so the two plain codes swap when mirror_ is
// set: clockwise becomes counter-clockwise and the reverse. The two "always" codes ignore
// mirroring, and an unknown code leaves the current mode in place.
void DX9Context::setCullMode(int32_t cullCode) {
    uint32_t mode;
    switch (cullCode) {
        case kCullNone: mode = Gpu::Cull::None; break;
        case kCullClockwise: mode = mirror_ ? Gpu::Cull::CounterClockwise : Gpu::Cull::Clockwise; break;
        case kCullCounterClockwise: mode = mirror_ ? Gpu::Cull::Clockwise : Gpu::Cull::CounterClockwise; break;
        case kCullAlwaysClockwise: mode = Gpu::Cull::Clockwise; break;
        case kCullAlwaysCounterClockwise: mode = Gpu::Cull::CounterClockwise; break;
        default: return;
    }
    // The resolved mode is compared, not the code, so the same code reaches the device again after
    // mirror_ has changed.
    if (mode == cullMode_) return;
    cullMode_ = mode;
    device_->setRenderState(RenderState::CullMode, mode);
}

// The rectangle holds edges, not a size: {10, 20, 110, 70} becomes a 100 by 50 viewport at (10,
// 20). The right and bottom edges must not lie before the left and top ones, since the differences
// are converted to unsigned.
void DX9Context::setViewport(const ScreenRect& rect, float minZ, float maxZ) {
    Gpu::Viewport viewport{static_cast<uint32_t>(rect.x0), static_cast<uint32_t>(rect.y0),
                           static_cast<uint32_t>(rect.x1 - rect.x0), static_cast<uint32_t>(rect.y1 - rect.y0), minZ, maxZ};
    device_->setViewport(viewport);
}

// Compares addresses and counts real changes only. The cache is right only as long as shaders are
// bound through here; code that goes to the device directly, as unbindAll does, must call
// resetStateCache afterwards.
void DX9Context::setVertexShader(Gpu::VertexShader* shader) {
    if (shader == vertexShader_) return;
    vertexShader_ = shader;
    device_->setVertexShader(shader);
    ++drawStats.vertexShaderChanges;
}

void DX9Context::setPixelShader(Gpu::PixelShader* shader) {
    if (shader == pixelShader_) return;
    pixelShader_ = shader;
    device_->setPixelShader(shader);
    ++drawStats.pixelShaderChanges;
}

// Comparing entry pointers is enough, because getVertexDeclaration returns the same entry for
// equal layouts. A null entry unbinds the declaration.
void DX9Context::setVertexDeclaration(const VertexDeclEntry* entry) {
    if (entry == declaration_) return;
    declaration_ = entry;
    device_->setVertexDeclaration(entry ? entry->declaration : nullptr);
    ++drawStats.vertexDeclarationChanges;
}

void DX9Context::setStreamSource(uint32_t stream, Gpu::VertexBuffer* buffer, uint32_t offset, uint32_t stride) {
    // Streams beyond the cached ones are ignored, and the device is not called.
    if (stream >= kStreams) return;
    // One buffer is often bound again at another offset or stride (parts of a shared buffer).
    if (streams_[stream] == buffer && streamOffsets_[stream] == offset && streamStrides_[stream] == stride) return;
    streams_[stream] = buffer;
    streamOffsets_[stream] = offset;
    streamStrides_[stream] = stride;
    device_->setStreamSource(stream, buffer, offset, stride);
    ++drawStats.streamSourceChanges;
}

void DX9Context::setIndices(Gpu::IndexBuffer* buffer) {
    if (buffer == indices_) return;
    indices_ = buffer;
    device_->setIndices(buffer);
    ++drawStats.indexBufferChanges;
}

// Unlike the shader and stream setters, this one does not skip repeats. Stages from kTextureStages
// on still reach the device but are not recorded.
void DX9Context::setTexture(uint32_t stage, Gpu::BaseTexture* texture) {
    if (stage < kTextureStages) textures_[stage] = texture;
    device_->setTexture(stage, texture);
}

void DX9Context::setRenderTargets(Gpu::Surface* depth, Gpu::Surface* c0, Gpu::Surface* c1, Gpu::Surface* c2,
                                  Gpu::Surface* c3, bool srgbWrite) {
    // A surface may sit in one slot only: clear the later slots that hold a surface about to
    // be bound in an earlier one.
    if (c0 && colorTargets_[1] == c0) device_->setRenderTarget(1, nullptr);
    if ((c0 && colorTargets_[2] == c0) || (c1 && colorTargets_[2] == c1)) device_->setRenderTarget(2, nullptr);
    if ((c0 && colorTargets_[3] == c0) || (c1 && colorTargets_[3] == c1) || (c2 && colorTargets_[3] == c2))
        device_->setRenderTarget(3, nullptr);
    // The caller's own surfaces are recorded before a null target may replace c0, so the record
    // shows that a depth-only pass has no colour target.
    colorTargets_[0] = c0;
    colorTargets_[1] = c1;
    colorTargets_[2] = c2;
    colorTargets_[3] = c3;
    depthTarget_ = depth;
    // A depth-only pass still needs something in slot 0, so a dummy target of the depth surface's
    // size is bound there.
    if (!c0 && depth) c0 = nullTarget(depth->width(), depth->height());
    device_->setRenderState(RenderState::SrgbWriteEnable, srgbWrite ? 1 : 0);
    // Slot 0 is not emptied: with neither colour nor depth given, or when no null target could be
    // made, it keeps its previous surface. The other slots do accept null.
    if (c0) device_->setRenderTarget(0, c0);
    device_->setRenderTarget(1, c1);
    device_->setRenderTarget(2, c2);
    device_->setRenderTarget(3, c3);
    device_->setDepthStencilSurface(depth);
}

void DX9Context::drawPrimitiveUP(Gpu::PrimitiveType type, uint32_t primitiveCount, const void* vertices, uint32_t stride) {
    // A draw outside an open scene is wrapped in a scene of its own, while one inside must not
    // open a second.
    const bool ownScene = !sceneOpen_;
    if (ownScene) (void)device_->beginScene();
    device_->drawPrimitiveUP(type, primitiveCount, vertices, stride);
    if (ownScene) (void)device_->endScene();
    drawStats.primitivesDrawn += primitiveCount;
    ++drawStats.drawCalls;
    // Drawing from user memory replaces stream 0 on the device. With the markers set, the next
    // setStreamSource for that stream and the next setVertexDeclaration go through even when they
    // ask for what was bound before.
    streams_[0] = invalid<Gpu::VertexBuffer>();
    declaration_ = invalid<const VertexDeclEntry>();
}

void DX9Context::drawIndexedPrimitive(Gpu::PrimitiveType type, uint32_t vertexCount, uint32_t startIndex,
                                      uint32_t primitiveCount) {
    // The base vertex and lowest index are passed as 0, so the indices count from the offset given
    // to setStreamSource.
    device_->drawIndexedPrimitive(type, 0, 0, vertexCount, startIndex, primitiveCount);
    drawStats.primitivesDrawn += primitiveCount;
    ++drawStats.drawCalls;
}

// Does nothing if either side is null or level 0 cannot be had. A failed copy is not reported.
void DX9Context::copySurfaceToTexture(Gpu::Surface* source, Gpu::Texture* destination) {
    if (!source || !destination) return;
    Gpu::Surface* level0 = destination->surfaceLevel(0);
    if (!level0) return;
    (void)device_->stretchRect(source, nullptr, level0, nullptr, Gpu::Filter::Point);
    // surfaceLevel hands out a reference of its own, which has to be given back here or the
    // texture would stay alive.
    level0->release();
}

// Forgets what is bound so that the next setters reach the device. Streams and indices are also
// unbound on the device itself, so that no old buffer stays referenced there. A device must exist.
void DX9Context::resetStateCache() {
    cullMode_ = static_cast<uint32_t>(-1);
    vertexShader_ = invalid<Gpu::VertexShader>();
    pixelShader_ = invalid<Gpu::PixelShader>();
    declaration_ = invalid<const VertexDeclEntry>();
    for (uint32_t stream = 0; stream < kStreams; ++stream) {
        streams_[stream] = invalid<Gpu::VertexBuffer>();
        device_->setStreamSource(stream, nullptr, 0, 0);
    }
    indices_ = invalid<Gpu::IndexBuffer>();
    device_->setIndices(nullptr);
    std::fill(std::begin(textures_), std::end(textures_), invalid<Gpu::BaseTexture>());
    std::fill(std::begin(colorTargets_), std::end(colorTargets_), invalid<Gpu::Surface>());
    depthTarget_ = invalid<Gpu::Surface>();
}

// Drops the device's hold on resources before reset or shutdown releases them. Shaders and the
// declaration are unbound directly, past the cache, so the closing resetStateCache is needed to
// bring the cache back in line.
void DX9Context::unbindAll() {
    for (uint32_t stream = 0; stream < 4; ++stream) setStreamSource(stream, nullptr, 0, 0);
    setIndices(nullptr);
    device_->setPixelShader(nullptr);
    device_->setVertexShader(nullptr);
    device_->setVertexDeclaration(nullptr);
    // Slot 0 goes back to the window's own buffer instead of null. After a failed reset window 0
    // has no back buffer, and the step is skipped.
    if (!windows_.empty() && windows_[0]->backBuffer()) device_->setRenderTarget(0, windows_[0]->backBuffer());
    device_->setRenderTarget(1, nullptr);
    device_->setDepthStencilSurface(nullptr);
    for (uint32_t stage = 0; stage < kTextureStages; ++stage) device_->setTexture(stage, nullptr);
    resetStateCache();
}

// Null is returned only for an unknown type. If the device is missing or refuses the texture, the
// caller still gets an object, whose device texture is null. The texture has a single level.
RenderTexture* DX9Context::createTexture(int32_t type, int32_t engineFormat, int32_t flags, int32_t width,
                                         int32_t height, const char* name) {
    if (type != kTexture2D && type != kTextureCube && type != kTextureVolume) return nullptr;
    auto* texture = new RenderTexture(type, engineFormat, flags, name ? name : "");
    uint32_t usage = 0;
    if (flags & kTextureRenderTarget) {
        // A D24S8 target is used as a depth buffer, any other format as a colour target. The
        // CPU-writable flag matters here only together with the render target flag.
        usage = engineFormat == kFormatD24S8 ? Gpu::Usage::DepthStencil : Gpu::Usage::RenderTarget;
        if (flags & kTextureCpuWritable) usage |= Gpu::Usage::Dynamic;
    }
    // Render targets must live in the default pool, whose contents are lost when the device is
    // reset; managed textures survive it.
    const Gpu::Pool pool = (flags & kTextureRenderTarget) ? Gpu::Pool::Default : Gpu::Pool::Managed;
    const Format format = toD3DFormat(engineFormat);
    const uint32_t w = static_cast<uint32_t>(std::max(0, width)), h = static_cast<uint32_t>(std::max(0, height));
    Gpu::BaseTexture* deviceTexture = nullptr;
    int32_t depth = 1;
    if (device_) {
        if (type == kTexture2D) {
            deviceTexture = device_->createTexture(w, h, 1, usage, format, pool);
        } else if (type == kTextureCube) {
            deviceTexture = device_->createCubeTexture(w, 1, usage, format, pool);
        } else {
            deviceTexture = device_->createVolumeTexture(w, w, w, 1, usage, format, pool);
        }
    }
    // Cubes and volumes are sized by width alone, so the recorded size is corrected to match:
    // width 64 is noted as 64 by 64 by 6 for a cube and 64 by 64 by 64 for a volume.
    if (type == kTextureCube) {
        height = width;
        depth = 6;
    } else if (type == kTextureVolume) {
        height = width;
        depth = width;
    }
    texture->setDeviceTexture(deviceTexture, type, engineFormat, width, height, depth);
    return texture;
}

// The file stays with the caller and is not deleted here. The type and name are placeholders that
// loadRenderTexture replaces; if it fails, the new object is deleted and null returned.
RenderTexture* DX9Context::createTextureFromFile(Tolm::IFile* file, int32_t flags) {
    if (!file) return nullptr;
    auto* texture = new RenderTexture(kTextureNone, 0, flags, "");
    if (!loadRenderTexture(texture, file)) {
        delete texture;
        return nullptr;
    }
    return texture;
}

bool DX9Context::loadRenderTexture(RenderTexture* texture, Tolm::IFile* file) {
    if (!texture) return false;
    // The texture keeps what it has until the new image is on the device: a reload that fails
    // leaves it as it was.
    std::vector<uint8_t> bytes;
    Image image;
    if (!file || !device_ || !readWholeFile(file, bytes) || !decodeImage(bytes.data(), bytes.size(), image)) return false;
    // The single-level flag is honoured for 2D textures only; cubes and volumes are given the full
    // chain.
    fitMipChain(image, image.kind == ImageKind::Texture2D && (texture->flags() & kTextureSingleLevel));
    Gpu::BaseTexture* deviceTexture = uploadImage(device_, image);
    if (!deviceTexture) return false;
    // The image kind is cast directly, so the values of ImageKind must equal the engine's texture
    // type codes.
    texture->setDeviceTexture(deviceTexture, static_cast<int32_t>(image.kind), toEngineFormat(image.format), image.width,
                              image.height, image.depth);
    texture->setName(file->name() ? file->name() : "");
    return true;
}

// Opens and deletes the file itself, unlike loadTexture, which leaves it to the caller. The caller
// owns the returned texture; those held in defaultTextures_ are released in shutdown.
Gpu::BaseTexture* DX9Context::loadTextureFile(const std::string& path) {
    Tolm::IFile* file = Tolm::FileSystem::instance().open(path, Tolm::kFileRead);
    if (!file) return nullptr;
    Gpu::BaseTexture* texture = loadTexture(file);
    delete file;
    return texture;
}

// Gives the bare device texture without a RenderTexture around it, and null if there is no file or
// device or if reading, decoding or uploading fails.
Gpu::BaseTexture* DX9Context::loadTexture(Tolm::IFile* file) {
    std::vector<uint8_t> bytes;
    Image image;
    if (!file || !device_ || !readWholeFile(file, bytes) || !decodeImage(bytes.data(), bytes.size(), image)) return nullptr;
    fitMipChain(image, false);
    return uploadImage(device_, image);
}

// One dummy target is kept for each size, so repeated depth-only passes do not create textures. A
// failure is not stored, and the next call with that size tries again. The cache owns the surface;
// callers must not release it.
Gpu::Surface* DX9Context::nullTarget(uint32_t width, uint32_t height) {
    const auto key = std::make_pair(width, height);
    auto found = nullTargets_.find(key);
    if (found != nullTargets_.end()) return found->second;
    Gpu::Texture* texture = device_->createTexture(width, height, 1, Gpu::Usage::RenderTarget, nullTargetFormat_,
                                                   Gpu::Pool::Default);
    if (!texture) return nullptr;
    Gpu::Surface* surface = texture->surfaceLevel(0);
    texture->release();  // the surface keeps its texture alive
    if (surface) nullTargets_[key] = surface;
    return surface;
}

// These targets are in the default pool, so reset has to call this before the device is reset;
// nullTarget makes them again on demand.
void DX9Context::releaseNullTargets() {
    for (auto& entry : nullTargets_) releaseAndNull(entry.second);
    nullTargets_.clear();
}

// The range check comes before the cast, so that only values that fit a byte are turned into a
// DeclType.
bool DX9Context::supportsDeclType(int32_t declType) const {
    return device_ && declType >= 0 && declType <= 255 && device_->supportsDeclType(static_cast<Gpu::DeclType>(declType));
}

// Builds a key with one slot per usage code, looks for a cached entry with the same key and
// creates a declaration only if there is none. The first null list ends the streams. The lock
// covers search and insertion, so two threads asking for the same layout cannot both add it.
const VertexDeclEntry* DX9Context::getVertexDeclaration(const VertexElement* const lists[4]) {
    Tolm::MutexLock lock(declarationMutex_);
    auto entry = std::make_unique<VertexDeclEntry>();
    for (int stream = 0; stream < 4 && lists[stream]; ++stream) {
        uint32_t offset = 0;
        for (const VertexElement* element = lists[stream]; element->usage != kUsageEnd; ++element) {
            if (element->usage < 0 || element->usage >= kUsageCount) continue;
            VertexDeclEntry::Slot& slot = entry->key[element->usage];
            slot.type = element->type;
            slot.stream = static_cast<int16_t>(stream);
            // Offsets are not given by the caller but added up within each stream: a 12-byte
            // position followed by a 4-byte normal puts the normal at 12 and the next element at
            // 16.
            slot.offset = static_cast<uint16_t>(offset);
            offset += static_cast<uint32_t>(declTypeSize(element->type));
        }
    }
    // On a match the entry built above is simply dropped. Because the key is ordered by usage,
    // equal slots match whichever way the lists were walked.
    for (VertexDeclEntry* cached : declarations_)
        if (std::equal(std::begin(cached->key), std::end(cached->key), std::begin(entry->key))) return cached;

    for (int usage = 0; usage < kUsageCount; ++usage) {
        const VertexDeclEntry::Slot& slot = entry->key[usage];
        // A slot of type 127 is one that contributes no element to the declaration.
        if (slot.type == 127) continue;
        entry->elements.push_back({static_cast<uint16_t>(slot.stream), slot.offset, static_cast<Gpu::DeclType>(slot.type), 0,
                                   kUsageTable[usage].usage, kUsageTable[usage].index});
    }
    // Groups the elements by stream. The sort is stable, so inside a stream they stay in usage
    // order; their offsets are explicit and do not depend on position.
    std::stable_sort(entry->elements.begin(), entry->elements.end(),
                     [](const Gpu::VertexElement& a, const Gpu::VertexElement& b) { return a.stream < b.stream; });
    // The end marker goes into a copy, since the device needs it but entry->elements is to list
    // real elements only.
    std::vector<Gpu::VertexElement> withEnd = entry->elements;
    withEnd.push_back(Gpu::kDeclEnd);
    entry->declaration = device_ ? device_->createVertexDeclaration(withEnd.data()) : nullptr;
    // Without a device, or when the device refuses the layout, nothing is cached and the entry
    // frees itself, so a later call can try again.
    if (!entry->declaration) return nullptr;
    // Ownership passes to the list. The entries are separate heap objects, so returned pointers
    // stay valid while the list grows, until shutdown.
    declarations_.push_back(entry.release());
    return declarations_.back();
}

// Takes the lock because another thread may be adding an entry at the same time.
int DX9Context::vertexDeclarationCount() {
    Tolm::MutexLock lock(declarationMutex_);
    return static_cast<int>(declarations_.size());
}

}  // namespace Tolm_render
