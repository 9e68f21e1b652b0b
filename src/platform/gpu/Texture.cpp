/*
 * Keeps a texture's images in two places: an optional system-memory shadow that callers lock and
 * write, and a GL texture that only the device thread touches. A lock hands out a pointer into the
 * shadow; the unlock sends the whole level to GL, at once on the device thread or as a queued copy
 * from elsewhere. Each image is found by one index, face * levels + level, in the shadow, lock and
 * surface arrays alike. The 2D, cube and volume classes are thin fronts that turn their arguments
 * into that common lock.
 */
#include "platform/gpu/Texture.h"

#include <cstring>
#include <vector>

#include "platform/gpu/BlockDecode.h"
#include "platform/gpu/DeviceImpl.h"
#include "platform/gpu/Formats.h"
#include "platform/gpu/Surface.h"

namespace Tolm::Gpu {

namespace {
// Serials start at 1. Relaxed order is enough, since the atomic add alone makes each number
// unique.
uint64_t nextContentSerial() {
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}
}  // namespace

BaseTexture::BaseTexture(Device* device, ResourceType type, uint32_t width, uint32_t height, uint32_t depth,
                         uint32_t levels, uint32_t usage, Format format, Pool pool)
    : Resource(device), type_(type), width_(width), height_(height), depth_(depth), levels_(levels), usage_(usage),
      format_(format), pool_(pool), contentSerial_(nextContentSerial()) {
    // One slot per face and level: in a cube texture with 3 levels, face 2 level 1 is image 2 * 3
    // + 1 = 7 of 18.
    uint32_t images = faceCount() * levels_;
    locked_.assign(images, false);
    lockFlags_.assign(images, 0);
    surfaces_.assign(images, nullptr);
    if (hasShadow()) {
        const FormatInfo& info = *formatInfo(format_);
        shadow_.resize(images);
        for (uint32_t face = 0; face < faceCount(); ++face) {
            for (uint32_t level = 0; level < levels_; ++level) {
                shadow_[face * levels_ + level].assign(imageBytes(info, this->width(level), this->height(level), this->depth(level)), 0);
            }
        }
    }
}

BaseTexture::~BaseTexture() {
    // Level surfaces are deleted directly, not released: they share this texture's count, so they
    // live exactly as long as it does.
    for (Surface* surface : surfaces_) delete surface;
}

// Also decides what can be locked, since lockImage refuses a texture without a shadow. Targets are
// ruled out first, whatever their pool.
bool BaseTexture::hasShadow() const {
    if (usage_ & (Usage::RenderTarget | Usage::DepthStencil)) return false;
    return pool_ != Pool::Default || (usage_ & Usage::Dynamic) != 0;
}

uint32_t BaseTexture::width(uint32_t level) const { return levelSize(width_, level < levels_ ? level : 0); }
uint32_t BaseTexture::height(uint32_t level) const { return levelSize(height_, level < levels_ ? level : 0); }
uint32_t BaseTexture::depth(uint32_t level) const {
    return type_ == ResourceType::VolumeTexture ? levelSize(depth_, level < levels_ ? level : 0) : 1;
}

bool BaseTexture::storedDecoded() const { return type_ == ResourceType::VolumeTexture && formatInfo(format_)->compressed; }

uint32_t BaseTexture::glTarget() const {
    switch (type_) {
    case ResourceType::CubeTexture: return GL_TEXTURE_CUBE_MAP;
    case ResourceType::VolumeTexture: return GL_TEXTURE_3D;
    default: return GL_TEXTURE_2D;
    }
}

void BaseTexture::createGl(DeviceImpl& device) {
    device.assertDeviceThread();
    const FormatInfo& info = *formatInfo(format_);
    // glName_ stays 0 for these textures, and uploadGl and destroyGl take that as nothing to do.
    if (info.glInternal == 0 || pool_ == Pool::SystemMem || pool_ == Pool::Scratch) return;
    GLuint name = 0;
    glGenTextures(1, &name);
    glName_ = name;
    GLenum target = glTarget();
    device.gl.editTexture(kUploadUnit, target, name);
    glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    // GL's default maximum level is 1000; without this a chain that stops before 1x1 would count
    // as incomplete and not sample properly.
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, GLint(levels_ - 1));
    glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, info.swizzle);
    for (uint32_t face = 0; face < faceCount(); ++face) {
        // GL numbers the six cube face targets consecutively from positive X, so the face index
        // can be added.
        GLenum imageTarget = type_ == ResourceType::CubeTexture ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target;
        for (uint32_t level = 0; level < levels_; ++level) {
            GLsizei w = GLsizei(width(level)), h = GLsizei(height(level)), d = GLsizei(depth(level));
            if (storedDecoded()) {
                glTexImage3D(target, GLint(level), GL_SRGB8_ALPHA8, w, h, d, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            } else if (info.compressed) {
                glCompressedTexImage2D(imageTarget, GLint(level), info.glInternal, w, h, 0, GLsizei(imageBytes(info, w, h, 1)), nullptr);
            } else if (type_ == ResourceType::VolumeTexture) {
                glTexImage3D(target, GLint(level), GLint(info.glInternal), w, h, d, 0, info.glFormat, info.glType, nullptr);
            } else {
                glTexImage2D(imageTarget, GLint(level), GLint(info.glInternal), w, h, 0, info.glFormat, info.glType, nullptr);
            }
        }
    }
}

// Replaces the whole level, even when only a rectangle of it was locked. The data must therefore
// hold the full image in the layout of the shadow.
void BaseTexture::uploadGl(DeviceImpl& device, uint32_t image, const uint8_t* data) {
    device.assertDeviceThread();
    if (glName_ == 0) return;
    const FormatInfo& info = *formatInfo(format_);
    uint32_t face = image / levels_, level = image % levels_;
    GLenum target = glTarget();
    GLenum imageTarget = type_ == ResourceType::CubeTexture ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target;
    device.gl.editTexture(kUploadUnit, target, glName_);
    GLsizei w = GLsizei(width(level)), h = GLsizei(height(level)), d = GLsizei(depth(level));
    if (storedDecoded()) {
        std::vector<uint8_t> pixels(size_t(w) * size_t(h) * size_t(d) * 4);
        decodeBlocks(format_, data, uint32_t(w), uint32_t(h), uint32_t(d), pixels.data());
        glTexSubImage3D(target, GLint(level), 0, 0, 0, w, h, d, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    } else if (info.compressed) {
        glCompressedTexSubImage2D(imageTarget, GLint(level), 0, 0, w, h, info.glInternal, GLsizei(imageBytes(info, w, h, 1)), data);
    } else if (type_ == ResourceType::VolumeTexture) {
        glTexSubImage3D(target, GLint(level), 0, 0, 0, w, h, d, info.glFormat, info.glType, data);
    } else {
        glTexSubImage2D(imageTarget, GLint(level), 0, 0, w, h, info.glFormat, info.glType, data);
    }
    // Taken after the GL calls and stored with release order, which pairs with the acquire load in
    // contentSerial().
    contentSerial_.store(nextContentSerial(), std::memory_order_release);
}

void BaseTexture::destroyGl() {
    if (glName_ == 0) return;
    // The device drops the name before GL deletes it, because GL may give the same name to the
    // next texture made.
    device()->impl_->forgetTexture(glName_);
    GLuint name = glName_;
    glDeleteTextures(1, &name);
    glName_ = 0;
}

// Checks the box, marks the image as locked and points out at the box's first byte in the shadow.
// On failure out stays cleared. One image takes one lock at a time, while other images of the
// texture can be locked alongside it.
bool BaseTexture::lockImage(uint32_t face, uint32_t level, const Box* box, uint32_t flags, LockedBox& out) {
    out = {};
    if (!hasShadow() || face >= faceCount() || level >= levels_) return false;
    const FormatInfo& info = *formatInfo(format_);
    uint32_t w = width(level), h = height(level), d = depth(level);
    Box whole = {0, 0, w, h, 0, d};
    const Box& b = box ? *box : whole;
    // An empty or reversed box is refused as well as one that reaches past the level.
    if (b.left >= b.right || b.top >= b.bottom || b.front >= b.back || b.right > w || b.bottom > h || b.back > d) return false;
    // Or-ing the two tests both at once: left 4 and top 6 give 6, whose low bits are 2, so the box
    // is refused. Right and bottom may fall inside a block, as they must on a 2x2 level.
    if (info.compressed && ((b.left | b.top) & 3)) return false;
    uint32_t image = face * levels_ + level;
    std::lock_guard<std::mutex> guard(lockMutex_);
    if (locked_[image]) return false;
    locked_[image] = true;
    lockFlags_[image] = flags;
    uint32_t pitch = rowPitch(info, w);
    uint32_t slice = pitch * rowCount(info, h);
    // Compressed images are addressed in blocks: left 8 and top 4 mean block row 1 and a column
    // two blocks in. For other formats blockBytes is used as the size of one pixel.
    uint32_t row = info.compressed ? b.top / 4 : b.top;
    uint32_t column = info.compressed ? (b.left / 4) * info.blockBytes : b.left * info.blockBytes;
    out.rowPitch = int32_t(pitch);
    out.slicePitch = int32_t(slice);
    out.bits = shadow_[image].data() + size_t(b.front) * slice + size_t(row) * pitch + column;
    return true;
}

// A bad index or an image that is not locked is ignored, so a stray unlock uploads nothing.
void BaseTexture::unlockImage(uint32_t face, uint32_t level) {
    if (face >= faceCount() || level >= levels_) return;
    uint32_t image = face * levels_ + level;
    {
        std::lock_guard<std::mutex> guard(lockMutex_);
        if (!locked_[image]) return;
    }
    // The image stays locked until its bytes are taken: a new lock from another thread must
    // not write into them while they are read here.
    uploadImage(image);
    std::lock_guard<std::mutex> guard(lockMutex_);
    locked_[image] = false;
}

void BaseTexture::uploadImage(uint32_t image) {
    // These are still the flags of the lock being ended: locked_ remains set, so lockImage cannot
    // replace them yet.
    uint32_t flags = lockFlags_[image];
    if ((flags & Lock::ReadOnly) || pool_ == Pool::SystemMem || pool_ == Pool::Scratch || !device()) return;
    DeviceImpl& impl = *device()->impl_;
    if (impl.onDeviceThread()) {
        // Uploads queued earlier by other threads go first; run later, an older copy could
        // overwrite these newer bytes.
        impl.runQueue();
        uploadGl(impl, image, shadow_[image].data());
        return;
    }
    // The queued upload gets its own copy, because the image is unlocked as soon as this returns
    // and a new lock may change the shadow before the device thread reads it.
    auto copy = std::make_shared<std::vector<uint8_t>>(shadow_[image]);
    impl.runOnDevice([this, &impl, image, copy] { uploadGl(impl, image, copy->data()); });
}

// Volume textures have no level surfaces. The mutex makes two threads that ask for the same level
// at once get the same object, and each call adds a reference for its caller to release.
Surface* BaseTexture::surfaceOf(uint32_t face, uint32_t level) {
    if (face >= faceCount() || level >= levels_ || type_ == ResourceType::VolumeTexture) return nullptr;
    uint32_t image = face * levels_ + level;
    std::lock_guard<std::mutex> guard(lockMutex_);
    if (!surfaces_[image]) surfaces_[image] = new Surface(device(), this, face, level, false);
    surfaces_[image]->addRef();
    return surfaces_[image];
}

namespace {
Box boxOf(const Rect& rect) {
    return {uint32_t(rect.left), uint32_t(rect.top), uint32_t(rect.right), uint32_t(rect.bottom), 0, 1};
}
// Only the signs are checked before the cast to unsigned; lockImage checks the rest against the
// level's size. Null passes, as it stands for the whole level.
bool rectValid(const Rect* rect) { return !rect || (rect->left >= 0 && rect->top >= 0); }
}  // namespace

Result Texture::lockRect(uint32_t level, LockedRect& out, const Rect* rect, uint32_t flags) {
    out = {};
    if (!rectValid(rect)) return Result::InvalidCall;
    Box box = rect ? boxOf(*rect) : Box{};
    LockedBox locked;
    if (!lockImage(0, level, rect ? &box : nullptr, flags, locked)) return Result::InvalidCall;
    out = {locked.rowPitch, locked.bits};
    return Result::Ok;
}

void Texture::unlockRect(uint32_t level) { unlockImage(0, level); }

Surface* Texture::surfaceLevel(uint32_t level) { return surfaceOf(0, level); }

SurfaceDesc Texture::levelDesc(uint32_t level) const {
    return {format(), ResourceType::Surface, usage(), pool(), width(level), height(level)};
}

Result CubeTexture::lockRect(CubeFace face, uint32_t level, LockedRect& out, const Rect* rect, uint32_t flags) {
    out = {};
    if (!rectValid(rect)) return Result::InvalidCall;
    Box box = rect ? boxOf(*rect) : Box{};
    LockedBox locked;
    // The face's number picks the shadow image, and createGl adds the same number to GL's positive
    // X target, so both must follow one face order.
    if (!lockImage(uint32_t(face), level, rect ? &box : nullptr, flags, locked)) return Result::InvalidCall;
    out = {locked.rowPitch, locked.bits};
    return Result::Ok;
}

void CubeTexture::unlockRect(CubeFace face, uint32_t level) { unlockImage(uint32_t(face), level); }

Surface* CubeTexture::cubeMapSurface(CubeFace face, uint32_t level) { return surfaceOf(uint32_t(face), level); }

SurfaceDesc CubeTexture::levelDesc(uint32_t level) const {
    return {format(), ResourceType::Surface, usage(), pool(), width(level), height(level)};
}

Result VolumeTexture::lockBox(uint32_t level, LockedBox& out, const Box* box, uint32_t flags) {
    // A Box is passed on without a sign check, unlike a Rect, since its members are already
    // unsigned.
    if (!lockImage(0, level, box, flags, out)) return Result::InvalidCall;
    return Result::Ok;
}

void VolumeTexture::unlockBox(uint32_t level) { unlockImage(0, level); }

}  // namespace Tolm::Gpu
