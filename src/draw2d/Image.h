#pragma once
// A picture on a renderer texture, drawn as quads of the current frame: HUD elements, menu
// graphics, icons, font pages and sprites. The loader thread creates the texture and leaves it
// pending; the game thread promotes it the first time it asks whether the image is ready, with
// a try-lock, so a poll never waits for the loader.
//
// View coordinates: x from -aspect (left) to +aspect (right), y from -1 (top) to +1 (bottom),
// aspect = viewport width / height.
#include <atomic>
#include <cstdint>

#include "engine/core/Mutex.h"
#include "engine/math/Vector.h"
#include "render/IRenderTexture.h"
#include "scene/TextureSource.h"

namespace Tolm {

class IFile;

// Owners of shared render resources: release is called when the last reference goes.
template <class Resource>
class IResourceManager {
public:
    struct Info {
        int32_t count = 0;
        IResourceManager* manager = nullptr;
    };
    virtual void release(Resource* resource, Info* info) = 0;
    virtual ~IResourceManager() = default;
};

// Hands released image textures to the deferred release, so that frames still in flight can
// draw them, and frees their information records.
class ImageManager final : public IResourceManager<Tolm_render::IRenderTexture> {
public:
    void release(Tolm_render::IRenderTexture* texture, Info* info) override;
    static ImageManager& instance();
};

// Rectangle argument of the rectangle draws, in view coordinates (or picture units for the
// texture rectangle of drawSubRect).
struct ImageRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// A screen rectangle with the colour to draw into it.
struct ImageColourRect {
    ImageRect rect;
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
};

// The frame's viewport width / height, as the engine reports it (1 for an empty size).
float viewAspect();

class Image final : public TextureSource {
public:
    Image();
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Promotes a pending texture when the loader is not publishing at this moment.
    bool isReady() override;
    // The sizes of a ready image (asking promotes a pending one), else 0.
    int width();
    int height();
    int textureWidth();
    int textureHeight();

    // Opens the path through the file system and loads from it; false when it does not open.
    bool load(const char* path, int flags);
    // Usually on the loader thread: the texture stays pending until the next isReady.
    bool loadFromFile(IFile* file, int flags);
    // An empty render-target texture, ready at once.
    bool create(int width, int height, int format, int flags);
    void release();

    // ARGB of picture texel (x, y); 0 outside the picture or while not ready.
    uint32_t getPixel(int x, int y);

    // Main thread, inside a frame. uvs: eight floats (u, v per corner) or null for the whole
    // picture. Nothing is drawn for a negative alpha; alpha 0 still draws.
    void draw(float x, float y, float z, float width, float height, float r, float g, float b, float alpha,
              float rotationDegrees, const float* uvs, int flags);
    void drawRect(float x, float y, float width, float height, float r, float g, float b, float alpha,
                  float rotationDegrees, const float* uvs, int flags);
    void drawInRect(const ImageRect& rect, float alpha, int flags);
    // The texture part (u, v, width, height, in picture units) into the record's rectangle, in
    // the record's colour.
    void drawInRect(const ImageColourRect& rect, const ImageRect& part, float alpha, int flags);
    void drawSubRect(const ImageRect& dest, const ImageRect& uvRect, float r, float g, float b, float alpha, int flags);
    // A quad of the frame's 3D quads over the whole picture. blendMode 0..6 is the queue's
    // blend mode; kind 0..5 selects the quad flags. Other values draw nothing (logged once).
    void drawQuad3D(int blendMode, const Vec3 corners[4], const float rgba[4], int kind);

    // The usable texture, or null.
    Tolm_render::IRenderTexture* texture() const override { return texture_.load(std::memory_order_acquire); }

private:
    using Info = IResourceManager<Tolm_render::IRenderTexture>::Info;
    void releaseLocked();
    void readSizes(Tolm_render::IRenderTexture* texture);

    // Written under mutex_ by whoever releases or promotes, read without it by the poll.
    std::atomic<Tolm_render::IRenderTexture*> texture_{nullptr};
    Info* textureInfo_ = nullptr;
    Mutex mutex_;
    Tolm_render::IRenderTexture* pending_ = nullptr;
    Info* pendingInfo_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int textureWidth_ = 0;
    int textureHeight_ = 0;
    int offsetX_ = 0;
    int offsetY_ = 0;
};

// Consecutive images, owned or borrowed; font pages use it.
class ImageArray {
public:
    ImageArray() = default;
    ~ImageArray() { assign(nullptr, 0); }
    ImageArray(const ImageArray&) = delete;
    ImageArray& operator=(const ImageArray&) = delete;

    // Drops owned images; then borrows external (count long), or owns count new images when
    // external is null and count is positive.
    void assign(Image* external, int count);
    int size() const { return static_cast<int>(end_ - begin_); }
    Image& operator[](int i) { return begin_[i]; }

private:
    bool owning_ = false;
    Image* begin_ = nullptr;
    Image* end_ = nullptr;
};

// The common tail of the 2D draws: corners in 0..1 screen units, texCoords[i] = {u, v, 0, 0},
// colours[i] = RGBA. Hands the quad to the current frame's render queue.
void drawTexturedQuad2D(Tolm_render::IRenderTexture* texture, const float corners[4][2], float z,
                        const float texCoords[4][4], const float colours[4][4], int flags);

}  // namespace Tolm
