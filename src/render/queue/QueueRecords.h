#pragma once
// The records a render queue keeps for one frame: mesh draw items, shadow lights and their
// casters, 3D quad vertices and sort records, 2D quads and lines, and the description records
// of the quad operations.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/Matrix34.h"
#include "engine/math/Vector.h"
#include "loader/LightDesc.h"
#include "render/VertexLayout.h"
#include "render/materials/MaterialDesc.h"

namespace Tolm_render {

class IRenderTexture;
class Material;
class RenderMesh;

// The bone matrices of one skinned draw, made by the scene's skinning code.
struct BonePalette {
    const Tolm::Matrix34* bones = nullptr;
    int32_t boneCount = 0;
};

// Pass buckets of draw items; the frame pipeline groups and sorts by them.
enum PassBucket : int16_t {
    kBucketSolid = 0,
    kBucketAlphaTest = 1,
    kBucketDeferredAlphaTest = 2,
    kBucketDecal = 3,
    kBucketBlended = 4,
    kBucketAlphaDepthWrite = 5,
    kBucketAmbientBox = 6,
};

// One mesh part to draw.
struct DrawItem {
    Tolm::Matrix34 world;
    float color[4] = {1, 1, 1, 1};  // the object's tint; alpha is its fade
    RenderMesh* mesh = nullptr;
    int32_t part = 0;
    Material* material = nullptr;
    // The instance's per-frame parameter copy, or null.
    const MaterialParamList* parameters = nullptr;
    const BonePalette* bones = nullptr;  // null for unskinned parts
    uint16_t flags = 0;                  // carried unchanged
    int16_t bucket = kBucketSolid;
};

// The bucket of a material's draw items: AmbientBox 6; else by class: alpha 4, decal 3, alpha
// with depth write 5, additive 4, alpha test 2 with Deferred (else 1), distortion 4, others 0.
// A null material files as solid.
[[nodiscard]] int16_t passBucket(const Material* material);
[[nodiscard]] int16_t passBucketOf(int drawClass, uint32_t materialFlags);

struct ShadowCaster {
    uint32_t viewMask = 0;  // bit i: the caster meets shadow view i of its light
    DrawItem item;
};

// Records kept in fixed-size blocks, so that their addresses stay valid while more are added.
// clear() keeps the blocks for reuse; release() frees them.
template <class T, int kBlockSize>
class BlockList {
public:
    T& append() {
        const auto block = static_cast<std::size_t>(count_ / kBlockSize);
        if (block == blocks_.size()) blocks_.push_back(std::make_unique<T[]>(kBlockSize));
        T& record = blocks_[block][static_cast<std::size_t>(count_ % kBlockSize)];
        ++count_;
        return record;
    }
    [[nodiscard]] int32_t size() const { return count_; }
    T& operator[](int32_t i) { return blocks_[static_cast<std::size_t>(i / kBlockSize)][static_cast<std::size_t>(i % kBlockSize)]; }
    const T& operator[](int32_t i) const {
        return blocks_[static_cast<std::size_t>(i / kBlockSize)][static_cast<std::size_t>(i % kBlockSize)];
    }
    void clear() { count_ = 0; }
    void release() {
        blocks_.clear();
        count_ = 0;
    }

private:
    std::vector<std::unique_ptr<T[]>> blocks_;
    int32_t count_ = 0;
};

// A light of the frame with its shadow casters.
struct QueuedLight {
    Tolm::LightDesc desc;
    BlockList<ShadowCaster, 1024> casters;
};

// The element list of QuadVertex and Quad2DVertex (ended by kUsageEnd): position, colour,
// two texture-coordinate pairs. The colour is a packColor word read through a UBYTE4N element,
// so shaders receive it as (b, g, r, a) and swizzle it back (quadColor in Common.fxh).
const VertexElement* quadVertexElements();

// The vertex of every 3D quad in a queue's dynamic vertex buffer.
struct QuadVertex {
    float position[3];
    uint32_t color;  // ARGB, packColor
    float uv0[2];
    float uv1[2];
};
static_assert(sizeof(QuadVertex) == 32);

// One quad written into the vertex buffer; quad i owns vertices 4i to 4i + 3.
struct QuadSortRecord {
    IRenderTexture* texture = nullptr;
    IRenderTexture* texture2 = nullptr;  // may be null
    int32_t blendMode = 0;
    int32_t quadFlags = 0;
    float distanceSquared = 0.0f;  // from the camera to corner 0 or the centre
};

// Quad2D flag: the quad is drawn with a material (first pointer) and its parameter override
// list (second pointer); otherwise the flags are the 2D program's blend mode.
inline constexpr int32_t kQuad2DMaterial = 0x100;

struct Quad2DVertex {
    float x, y, z;  // x and y in 0..1 screen units
    uint32_t color;
    float uv[4];
};
static_assert(sizeof(Quad2DVertex) == 32);

struct Quad2D {
    Quad2DVertex vertices[4];
    const void* first = nullptr;   // a texture, or a Material with kQuad2DMaterial
    const void* second = nullptr;  // a second texture, or the override list; may be null
    int32_t flags = 0;
};

struct LineVertex {
    float position[3];
    uint32_t color;
};

// Line flags: drawn without depth test (an overlay, whatever else is set), drawn fat.
enum LineFlags : int32_t { kLineNoDepthTest = 4, kLineFat = 16 };

struct LineRecord {
    LineVertex a, b;
    int32_t flags = 0;
};

// Descriptions of the quad operations. Texture rectangles are ua, va, ub, vb: corner 0 takes
// (ua, va), corner 1 (ub, va), corner 2 (ub, vb), corner 3 (ua, vb).
struct BillboardDesc {
    float color[4];
    Tolm::Vec3 center;
    float uv[4];
    float cosine, sine;  // of the rotation in the view plane
    float width, height;
};

struct AxisBillboardDesc {
    float color[4];
    Tolm::Vec3 center;
    Tolm::Vec3 axis;  // its full length is the quad's length
    float width;
    float uv[4];
};

struct WorldQuadDesc {
    float color[4];
    Tolm::Vec3 corners[4];
    float uv[4];
};

}  // namespace Tolm_render
