/*
 * Keeps a renderer texture behind a thread-safe handle and turns draw requests into quads for the
 * current frame. A loaded texture first sits in the pending fields, and isReady moves it to the
 * published atomic pointer; create publishes directly. Draws and pixel reads start with isReady,
 * so a poll is also what makes a finished load visible. The 2D draws funnel through draw, which
 * works in view coordinates and converts to 0..1 screen units last, while drawQuad3D queues its
 * corners as given. Releasing drops both the pending and the published texture under the same
 * mutex.
 */
#include "draw2d/Image.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/files/FileSystem.h"
#include "frame/Engine.h"
#include "engine/files/IFile.h"
#include "render/DeferredRelease.h"
#include "render/IRender.h"
#include "scene/SceneFrame.h"

namespace Tolm {

namespace {

// Quad flags by quad kind: 2 lit, 11 depth pass, lit and alpha-tested, 4 glow, 1 depth pass.
constexpr int32_t kQuadKindFlags[6] = {0, 2, 11, 11, 4, 1};
constexpr int kBlendModes = 7;

// Shared by all images, so a bad call repeated every frame logs once per process.
std::atomic<bool> loggedBadQuad3D{false};

void toScreen(float x, float y, float aspect, float out[2]) {
    out[0] = (x / aspect) * 0.5f + 0.5f;
    out[1] = y * 0.5f + 0.5f;
}

}  // namespace

// The fallback of 1 keeps toScreen from dividing by zero while the viewport is empty.
float viewAspect() {
    int width = 0;
    int height = 0;
    engine.viewportSize(width, height);
    return width > 0 && height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
}

// Call it only once the count has reached zero: the record is deleted here, so the caller's
// pointer to it dangles afterwards.
void ImageManager::release(Tolm_render::IRenderTexture* texture, Info* info) {
    Tolm_render::deferredRelease(texture);
    delete info;
}

ImageManager& ImageManager::instance() {
    static ImageManager manager;
    return manager;
}

Image::Image() = default;

Image::~Image() { release(); }

// The acquire load pairs with the release stores of texture_, so whoever sees the pointer also
// sees the sizes written before it. False can also mean that the mutex was busy, so callers have
// to ask again later.
bool Image::isReady() {
    if (texture_.load(std::memory_order_acquire)) return true;
    if (!mutex_.tryLock()) return false;
    bool ready = false;
    if (pending_) {
        texture_.store(pending_, std::memory_order_release);
        textureInfo_ = pendingInfo_;
        // The reference moves to the published fields. Left here as well, it would be dropped
        // twice by releaseLocked.
        pending_ = nullptr;
        pendingInfo_ = nullptr;
        ready = true;
    }
    mutex_.unlock();
    return ready;
}

int Image::width() { return isReady() ? width_ : 0; }
int Image::height() { return isReady() ? height_ : 0; }
int Image::textureWidth() { return isReady() ? textureWidth_ : 0; }
int Image::textureHeight() { return isReady() ? textureHeight_ : 0; }

// The file is deleted here whether or not loading succeeds, as loadFromFile leaves it to its
// caller. A path that does not open leaves the current picture untouched.
bool Image::load(const char* path, int flags) {
    IFile* file = path ? FileSystem::instance().open(path, kFileUncached | kFileRead) : nullptr;
    if (!file) return false;
    const bool loaded = loadFromFile(file, flags);
    delete file;
    return loaded;
}

// Call with mutex_ held and before the texture is published, since readers take the sizes without
// the lock.
void Image::readSizes(Tolm_render::IRenderTexture* texture) {
    textureWidth_ = texture->getWidth();
    textureHeight_ = texture->getHeight();
    width_ = texture->getImageWidth();
    height_ = texture->getImageHeight();
}

bool Image::loadFromFile(IFile* file, int flags) {
    // The old picture goes first, so a failed load leaves the image empty.
    release();
    Tolm_render::IRender* render = Tolm_render::getRender();
    if (!render || !file) return false;
    // CPU-writable, so that pixels can be read back. Set with OR: adding would carry into the
    // single-level bit when the caller already asked for it.
    Tolm_render::IRenderTexture* texture = render->createTextureFromFile(file, flags | Tolm_render::kTextureCpuWritable);
    if (!texture) return false;
    // Locked only after the texture exists, so polls do not fail their try-lock during the slow
    // creation.
    MutexLock lock(mutex_);
    // The count of 1 is this image's own reference, which releaseLocked gives back.
    pendingInfo_ = new Info{1, &ImageManager::instance()};
    readSizes(texture);
    pending_ = texture;
    return true;
}

bool Image::create(int width, int height, int format, int flags) {
    release();
    Tolm_render::IRender* render = Tolm_render::getRender();
    if (!render) return false;
    Tolm_render::TextureDesc desc;
    desc.format = format;
    desc.type = Tolm_render::kTexture2D;
    desc.flags = flags | Tolm_render::kTextureRenderTarget;
    desc.width = width;
    desc.height = height;
    Tolm_render::IRenderTexture* texture = render->createTexture(desc);
    if (!texture) return false;
    MutexLock lock(mutex_);
    textureInfo_ = new Info{1, &ImageManager::instance()};
    readSizes(texture);
    // Stored last: from here on isReady succeeds without the lock, so the sizes must already be in
    // place.
    texture_.store(texture, std::memory_order_release);
    return true;
}

void Image::release() {
    MutexLock lock(mutex_);
    releaseLocked();
}

// The caller holds mutex_. Both slots are handled because a load may have finished without any
// poll having promoted it.
void Image::releaseLocked() {
    auto drop = [](Tolm_render::IRenderTexture* texture, Info*& info) {
        // With a count of 1 the decrement reaches 0 and the manager deletes the record; the
        // reference parameter then lets the member itself be nulled.
        if (texture && info && --info->count <= 0) info->manager->release(texture, info);
        info = nullptr;
    };
    drop(pending_, pendingInfo_);
    drop(texture_.load(std::memory_order_relaxed), textureInfo_);
    pending_ = nullptr;
    texture_.store(nullptr, std::memory_order_release);
    width_ = height_ = textureWidth_ = textureHeight_ = 0;
    offsetX_ = offsetY_ = 0;
}

uint32_t Image::getPixel(int x, int y) {
    // Readiness is tested first because promotion must precede reading the sizes. The bounds are
    // those of the picture, not of the possibly larger texture.
    if (!isReady() || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return texture()->getPixel(x + offsetX_, y + offsetY_);
}

void Image::draw(float x, float y, float z, float width, float height, float r, float g, float b, float alpha,
                 float rotationDegrees, const float* uvs, int flags) {
    if (!isReady() || alpha < 0.0f) return;
    // Top left, top right, bottom right, bottom left for positive sizes, as y grows downwards.
    // Caller-supplied uvs must follow the same order.
    float corners[4][2] = {{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}};
    static constexpr float kWholePicture[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    const float* source = uvs ? uvs : kWholePicture;
    float texCoords[4][4] = {};
    for (int i = 0; i < 4; ++i) {
        // Picture units become texture units: a picture 100 wide in a texture 128 wide, at offset
        // 0, maps u = 1 to 100 / 128 = 0.78125.
        texCoords[i][0] = (static_cast<float>(width_) * source[i * 2] + static_cast<float>(offsetX_)) /
                          static_cast<float>(textureWidth_);
        texCoords[i][1] = (static_cast<float>(height_) * source[i * 2 + 1] + static_cast<float>(offsetY_)) /
                          static_cast<float>(textureHeight_);
    }
    // Turned about the centre while still in view coordinates, where both axes share one scale;
    // after toScreen the shape would be skewed. Positive angles turn clockwise on screen.
    if (rotationDegrees != 0.0f) {
        const float angle = rotationDegrees * 3.14159265358979f / 180.0f;
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        const float cx = x + width / 2.0f;
        const float cy = y + height / 2.0f;
        for (float* corner : corners) {
            const float px = corner[0] - cx;
            const float py = corner[1] - cy;
            corner[0] = cx + c * px - s * py;
            corner[1] = cy + s * px + c * py;
        }
    }
    const float aspect = viewAspect();
    float screen[4][2];
    float colours[4][4];
    for (int i = 0; i < 4; ++i) {
        toScreen(corners[i][0], corners[i][1], aspect, screen[i]);
        colours[i][0] = r;
        colours[i][1] = g;
        colours[i][2] = b;
        colours[i][3] = alpha;
    }
    drawTexturedQuad2D(texture(), screen, z, texCoords, colours, flags);
}

void Image::drawRect(float x, float y, float width, float height, float r, float g, float b, float alpha,
                     float rotationDegrees, const float* uvs, int flags) {
    draw(x, y, -1.0f, width, height, r, g, b, alpha, rotationDegrees, uvs, flags);
}

void Image::drawInRect(const ImageRect& rect, float alpha, int flags) {
    drawRect(rect.x, rect.y, rect.width, rect.height, 1.0f, 1.0f, 1.0f, alpha, 0.0f, nullptr, flags);
}

void Image::drawInRect(const ImageColourRect& rect, const ImageRect& part, float alpha, int flags) {
    drawSubRect(rect.rect, part, rect.r, rect.g, rect.b, alpha, flags);
}

void Image::drawSubRect(const ImageRect& dest, const ImageRect& uvRect, float r, float g, float b, float alpha,
                        int flags) {
    const float u0 = uvRect.x;
    const float v0 = uvRect.y;
    // The far edge is origin plus size: x = 0.25 with width 0.5 covers u from 0.25 to 0.75.
    const float u1 = uvRect.x + uvRect.width;
    const float v1 = uvRect.y + uvRect.height;
    const float uvs[8] = {u0, v0, u1, v0, u1, v1, u0, v1};
    drawRect(dest.x, dest.y, dest.width, dest.height, r, g, b, alpha, 0.0f, uvs, flags);
}

void Image::drawQuad3D(int blendMode, const Vec3 corners[4], const float rgba[4], int kind) {
    // Checked before kind indexes kQuadKindFlags, which has six entries.
    if (blendMode < 0 || blendMode >= kBlendModes || kind < 0 || kind >= 6) {
        if (!loggedBadQuad3D.exchange(true))
            logError(engineLog, "Image::drawQuad3D - blend mode %d or quad kind %d out of range, not drawn\n",
                     blendMode, kind);
        return;
    }
    // Unlike draw, alpha 0 is skipped here; the negated comparison rejects NaN too.
    if (!isReady() || !(rgba[3] > 0.0f)) return;
    const float tw = static_cast<float>(textureWidth_);
    const float th = static_cast<float>(textureHeight_);
    const float left = static_cast<float>(offsetX_) / tw;
    const float right = static_cast<float>(offsetX_ + width_) / tw;
    const float top = static_cast<float>(offsetY_) / th;
    const float bottom = static_cast<float>(offsetY_ + height_) / th;
    // The corners are expected in the order bottom right, top right, top left, bottom left, which
    // differs from the 2D draws.
    const float texCoords[4][4] = {{right, bottom, 0, 0}, {right, top, 0, 0}, {left, top, 0, 0}, {left, bottom, 0, 0}};
    float colours[4][4];
    for (auto& colour : colours)
        for (int c = 0; c < 4; ++c) colour[c] = rgba[c];
    SimpleScene_Internal::SimpleFrame::addQuad3D(corners, texCoords, colours, texture(), blendMode, kQuadKindFlags[kind]);
}

// Owned images are deleted before external is looked at, so external must not point into them.
void ImageArray::assign(Image* external, int count) {
    if (owning_) delete[] begin_;
    owning_ = false;
    begin_ = end_ = nullptr;
    if (external || count <= 0) {
        begin_ = external;
        // A negative count with external images is taken as 0, giving an empty range.
        end_ = external ? external + std::max(count, 0) : nullptr;
        return;
    }
    begin_ = new Image[static_cast<size_t>(count)];
    end_ = begin_ + count;
    owning_ = true;
}

void drawTexturedQuad2D(Tolm_render::IRenderTexture* texture, const float corners[4][2], float z,
                        const float texCoords[4][4], const float colours[4][4], int flags) {
    SimpleScene_Internal::SimpleFrame::addQuad2D(corners, z, texCoords, colours, texture, nullptr, flags);
}

}  // namespace Tolm
