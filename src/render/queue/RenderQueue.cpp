/*
 * Gathers what one frame will draw: meshes, quads, lines, lights with their casters, and effects.
 * 3D quads are written straight into a locked vertex buffer while a record list keeps their
 * sorting data; the list's length decides where the next quad goes, so the two must advance
 * together. Such quads are accepted only between lockBuffers and unlockBuffers, and a device loss
 * in between moves the written vertices to CPU memory until the reset puts them back. Quads and
 * lights read the camera as they are added, so it has to be set before them.
 */
#include "render/queue/RenderQueue.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/math/ColorPacking.h"
#include "render/materials/Material.h"
#include "render/queue/QueuePreload.h"

namespace Tolm_render {

namespace {

constexpr VertexElement kQuadVertexElements[] = {
    {kUsagePosition, kDeclFloat3}, {kUsageColor, kDeclUByte4N},  {kUsageTexCoord0, kDeclFloat2},
    {kUsageTexCoord1, kDeclFloat2}, {kUsageEnd, 0},
};
// Both vertex types are read through the one element list above, so each must match the 32 bytes
// it describes.
static_assert(sizeof(QuadVertex) == 12 + 4 + 8 + 8 && sizeof(Quad2DVertex) == sizeof(QuadVertex));

// The index buffer all queues share, made by the first queue and freed with the last. A
// device reset loses its contents, so it is written again after one.
class SharedQuadIndices final : public DynamicIndexBuffer {
public:
    // Enrolled in this constructor's body and withdrawn in this destructor, so while enrolled the
    // object is complete and a device loss reaches the override below.
    SharedQuadIndices() : DynamicIndexBuffer(EnrolledByDerived{}) { enroll(); }
    ~SharedQuadIndices() override { withdraw(); }
    void onDeviceLost() override {
        DynamicIndexBuffer::onDeviceLost();
        written_ = false;
    }
    // Two triangles (0 1 2, 0 2 3) per quad, for as many quads as the buffer holds.
    void write() {
        // Costs nothing once the indices are in place. A missing buffer or a failed lock leaves
        // written_ false, so a later call tries again.
        if (written_ || buffer() == nullptr) return;
        auto* indices = static_cast<uint32_t*>(lock(Tolm::Gpu::Lock::Discard));
        if (indices == nullptr) return;
        constexpr uint32_t kPattern[6] = {0, 1, 2, 0, 2, 3};
        // i / 6 is the quad and i % 6 the place in its pattern: index 7 belongs to quad 1 and
        // gives 4 + 1 = 5, and indices 6 to 11 read 4 5 6 4 6 7.
        for (uint32_t i = 0; i < static_cast<uint32_t>(indexCount()); ++i) indices[i] = (i / 6) * 4 + kPattern[i % 6];
        unlock();
        written_ = true;
    }

private:
    bool written_ = false;
};

// Exists exactly while queueCount is above zero.
SharedQuadIndices* sharedIndices = nullptr;
int queueCount = 0;

float distanceSquared(const Tolm::Vec3& a, const Tolm::Vec3& b) {
    const Tolm::Vec3 d = a - b;
    return dot(d, d);
}

// A zero vector stays zero instead of being divided by its length; the billboards rely on this
// when the camera sits on their centre.
void normalizeInPlace(Tolm::Vec3& v) {
    const float length = std::sqrt(dot(v, v));
    if (length > 0.0f) v = v / length;
}

}  // namespace

const VertexElement* quadVertexElements() { return kQuadVertexElements; }

// The ambient-box flag is tested first and so overrides the class, while the deferred flag matters
// only to alpha-tested materials.
int16_t passBucketOf(int drawClass, uint32_t materialFlags) {
    if (materialFlags & kMaterialAmbientBox) return kBucketAmbientBox;
    switch (drawClass) {
        case kClassAlpha:
        case kClassAdditive:
        case kClassDuDv: return kBucketBlended;
        case kClassDecal: return kBucketDecal;
        case kClassAlphaZ: return kBucketAlphaDepthWrite;
        case kClassAlphaTest: return (materialFlags & kMaterialDeferred) ? kBucketDeferredAlphaTest : kBucketAlphaTest;
        default: return kBucketSolid;
    }
}

int16_t passBucket(const Material* material) {
    return material != nullptr ? passBucketOf(material->drawClass(), material->flags()) : static_cast<int16_t>(kBucketSolid);
}

// A negative capacity counts as 0, which makes no vertex buffer and has beginQuad refuse every
// quad.
RenderQueue::RenderQueue(int32_t quadCapacity, bool preloadShaders) : quadCapacity_(std::max(quadCapacity, 0)) {
    if (quadCapacity_ > 0 && !vertexBuffer_.create(kQuadVertexElements, quadCapacity_ * 4, true))
        Tolm::logError(Tolm::engineLog, "RenderQueue: quad vertex buffer for %d quads not created\n", quadCapacity_);
    if (queueCount++ == 0) {
        sharedIndices = new SharedQuadIndices();
        if (!sharedIndices->create(kSharedIndexCount, 4, true))
            Tolm::logError(Tolm::engineLog, "RenderQueue: shared index buffer not created\n");
    }
    // For a later queue this usually returns at once; it refills the indices if a device loss
    // cleared them or an earlier write failed.
    sharedIndices->write();
    // beginQuad never lets the list grow past this capacity, so adding quads does not reallocate
    // it.
    quadRecords_.reserve(static_cast<std::size_t>(quadCapacity_));
    reset();
    if (preloadShaders) preloadQueuePrograms();
    // Enrolled after its vertex buffer: a reset reaches the queue before the buffer is given
    // up and after it is made again.
    enroll();
}

RenderQueue::~RenderQueue() {
    withdraw();
    // Has to come before the shared buffer is deleted, because unlocking also calls
    // sharedIndices->write().
    unlockBuffers();
    if (--queueCount == 0) {
        delete sharedIndices;
        sharedIndices = nullptr;
    }
}

DynamicIndexBuffer* RenderQueue::sharedIndexBuffer() { return sharedIndices; }

void RenderQueue::lockBuffers() {
    if (writePointer_) return;
    // Discard gives up the buffer's old contents, so quads already recorded lose their vertices;
    // onDeviceReset copies them back after this call for that reason.
    writePointer_ = static_cast<QuadVertex*>(vertexBuffer_.lock(Tolm::Gpu::Lock::Discard));
    if (writePointer_) {
        // Re-arms the warning in beginQuad, which is thus logged once per unlocked stretch and not
        // once per quad.
        loggedUnlockedQuad_ = false;
        return;
    }
    // A lost device has no buffer to lock: the lock is taken once a reset has made one, so
    // that the frame being filled then does not drop its quads.
    relockAfterReset_ = true;
}

void RenderQueue::unlockBuffers() {
    // Dropped even when nothing is locked; otherwise a reset after the frame was finished would
    // lock the buffer again with nobody filling it.
    relockAfterReset_ = false;
    lostVertices_.clear();
    if (!writePointer_) return;
    // Only the recorded quads count: 10 quads make 10 * 4 * 32 = 1280 bytes.
    const std::size_t written = quadRecords_.size() * 4 * sizeof(QuadVertex);
    vertexBuffer_.unlockWritten(static_cast<uint32_t>(written));
    writePointer_ = nullptr;
    // Restores the shared indices after a device loss, before the quads just written are drawn
    // with them.
    sharedIndices->write();
}

void RenderQueue::onDeviceLost() {
    if (!writePointer_) return;
    // The locked memory goes with the buffer.
    lostVertices_.assign(writePointer_, writePointer_ + quadRecords_.size() * 4);
    // With no pointer beginQuad refuses quads until the reset, so the records and the saved
    // vertices keep matching, four vertices to a record.
    writePointer_ = nullptr;
    relockAfterReset_ = true;
}

void RenderQueue::onDeviceReset() {
    if (!relockAfterReset_) return;
    // Cleared before locking, since lockBuffers sets it again on failure and that request must
    // survive for the next reset.
    relockAfterReset_ = false;
    lockBuffers();
    // Quads whose vertices cannot be written back would draw whatever the new buffer holds.
    if (writePointer_)
        std::copy(lostVertices_.begin(), lostVertices_.end(), writePointer_);
    else
        quadRecords_.clear();
    lostVertices_.clear();
}

// Prepares the queue for a new frame. A lock that is held stays held, and since the quad list is
// now empty the next quad is written at the start of the buffer. The viewport is not touched and
// carries over.
void RenderQueue::reset() {
    lightList_.clear();
    effects_.clear();
    flags_ = 0;
    drawItems_.clear();
    // lights_.clear() keeps its blocks, and the lights in them would hold on to their caster
    // blocks, so these are freed first, while size() still covers the lights.
    for (int32_t i = 0; i < lights_.size(); ++i) lights_[i].casters.release();
    lights_.clear();
    quads2D_.clear();
    lines_.clear();
    quadRecords_.clear();
    lostVertices_.clear();
    // The camera until setCamera is called: at (0, -40, 30), looking at the origin with z up.
    const Tolm::Matrix34 view = Tolm::lookAtMatrix34({0, -40, 30}, {0, 0, 0}, {0, 0, 1});
    camera_.set(view, Tolm::Matrix44::perspective(1.5707964f, 1.0f, 0.1f, 4000.0f));
    // Fog and ambient-occlusion values are zeroed too, so that a frame without those effects
    // never reads the previous frame's.
    settings_ = QueueFrameSettings{};
}

void RenderQueue::setFlags(const uint16_t* flags) {
    if (flags) flags_ = *flags;
}

void RenderQueue::setCamera(const Tolm::Matrix34* view, const Tolm::Matrix44* projection, const void*) {
    // Both matrices are needed; with either one null the camera stays as it was, so view and
    // projection never come from different calls.
    if (view && projection) camera_.set(*view, *projection);
}

void RenderQueue::setViewport(const int32_t* rect) {
    // rect must supply as many bytes as viewport_ holds.
    if (rect) std::memcpy(viewport_, rect, sizeof(viewport_));
}

uint32_t RenderQueue::setClearColor(float r, float g, float b, float a) {
    // reset puts the default settings back, so a clear colour lasts for one frame.
    settings_.clearColor = Tolm::packColor(r, g, b, a);
    return settings_.clearColor;
}

// Stores the mesh, material, parameter and bone pointers as given, so what they point at must live
// until the frame is drawn. The bucket is taken from the material now, and a later change to its
// class or flags does not move the item. A null world leaves the item's default matrix.
DrawItem RenderQueue::makeDrawItem(const Tolm::Matrix34* world, RenderMesh* mesh, int32_t part, Material* material,
                                   const MaterialParamList* parameters, float r, float g, float b, float a,
                                   const BonePalette* bones, uint16_t flags) const {
    DrawItem item;
    if (world) item.world = *world;
    item.color[0] = r;
    item.color[1] = g;
    item.color[2] = b;
    item.color[3] = a;
    item.mesh = mesh;
    item.part = part;
    item.material = material;
    item.parameters = parameters;
    item.bones = bones;
    item.flags = flags;
    item.bucket = passBucket(material);
    return item;
}

int32_t RenderQueue::addMesh(const Tolm::Matrix34* world, RenderMesh* mesh, int32_t part, Material* material,
                             const MaterialParamList* parameters, float r, float g, float b, float a,
                             const BonePalette* bones, uint16_t flags) {
    // An object faded to nothing is not recorded, and -1 tells it apart from a real index into
    // this frame's items.
    if (a <= 0.001f) return -1;
    drawItems_.push_back(makeDrawItem(world, mesh, part, material, parameters, r, g, b, a, bones, flags));
    return static_cast<int32_t>(drawItems_.size()) - 1;
}

// Returns room for the next quad's four vertices, or null if it must be dropped. The room is not
// claimed here: the caller has to push exactly one quad record, or the next quad overwrites this
// one. With a capacity of 100 the last quad gets vertices 396 to 399; a full buffer drops quads
// without a log line.
QuadVertex* RenderQueue::beginQuad() {
    if (quadRecords_.size() >= static_cast<std::size_t>(quadCapacity_)) return nullptr;
    if (!writePointer_) {
        if (!loggedUnlockedQuad_) {
            Tolm::logWarning(Tolm::engineLog, "RenderQueue: quads added while the buffer is not locked are dropped\n");
            loggedUnlockedQuad_ = true;
        }
        return nullptr;
    }
    return writePointer_ + quadRecords_.size() * 4;
}

// Returns 0 whether the quad was written or dropped, so the result says nothing about success. The
// first two of a corner's four texture coordinates go to uv0, the others to uv1.
int32_t RenderQueue::addQuad3D(const Tolm::Vec3 corners[4], const float texCoords[4][4], const float colors[4][4],
                               IRenderTexture* texture, IRenderTexture* texture2, int32_t blendMode,
                               int32_t quadFlags) {
    QuadVertex* v = beginQuad();
    if (!v) return 0;
    for (int i = 0; i < 4; ++i) {
        v[i].position[0] = corners[i].x;
        v[i].position[1] = corners[i].y;
        v[i].position[2] = corners[i].z;
        v[i].color = Tolm::packColor(colors[i][0], colors[i][1], colors[i][2], colors[i][3]);
        v[i].uv0[0] = texCoords[i][0];
        v[i].uv0[1] = texCoords[i][1];
        v[i].uv1[0] = texCoords[i][2];
        v[i].uv1[1] = texCoords[i][3];
    }
    quadRecords_.push_back({texture, texture2, blendMode, quadFlags,
                            distanceSquared(corners[0], camera_.frustum.position)});
    return 0;
}

void RenderQueue::writeDescQuad(IRenderTexture* texture, int32_t blendMode, int32_t quadFlags, const float color[4],
                                const Tolm::Vec3 corners[4], const float uv[4], const Tolm::Vec3& distanceFrom) {
    QuadVertex* v = beginQuad();
    if (!v) return;
    const uint32_t packed = Tolm::packColor(color[0], color[1], color[2], color[3]);
    // Spreads the rectangle over the corners: uv {0, 0, 1, 1} gives (0, 0), (1, 0), (1, 1), (0,
    // 1).
    const float u[4] = {uv[0], uv[2], uv[2], uv[0]};
    const float w[4] = {uv[1], uv[1], uv[3], uv[3]};
    for (int i = 0; i < 4; ++i) {
        v[i].position[0] = corners[i].x;
        v[i].position[1] = corners[i].y;
        v[i].position[2] = corners[i].z;
        v[i].color = packed;
        v[i].uv0[0] = u[i];
        v[i].uv0[1] = w[i];
    }
    quadRecords_.push_back({texture, nullptr, blendMode, quadFlags,
                            distanceSquared(distanceFrom, camera_.frustum.position)});
}

void RenderQueue::addBillboard(IRenderTexture* texture, int32_t blendMode, int32_t quadFlags,
                               const BillboardDesc* desc) {
    if (!desc) return;
    const Tolm::Vec3 c = desc->center;
    const Tolm::Vec3 d = c - camera_.frustum.position;
    // right and up are built perpendicular to the line from the camera to the centre, so the quad
    // faces the camera's position. If the centre lies on the camera or straight along its up
    // vector, both come out zero and the quad shrinks to a point.
    Tolm::Vec3 right = cross(d, camera_.frustum.up);
    normalizeInPlace(right);
    Tolm::Vec3 up = cross(right, d);
    normalizeInPlace(up);
    // Turns the pair within the quad's plane. Cosine 1 and sine 0 leave it alone; cosine 0 and
    // sine 1 give r = -up and u = right, which takes corner 0 from the left-up side to the
    // right-up side.
    const Tolm::Vec3 r = right * desc->cosine - up * desc->sine;
    const Tolm::Vec3 u = right * desc->sine + up * desc->cosine;
    const Tolm::Vec3 hr = r * (desc->width * 0.5f);
    const Tolm::Vec3 hu = u * (desc->height * 0.5f);
    const Tolm::Vec3 corners[4] = {c - hr + hu, c + hr + hu, c + hr - hu, c - hr - hu};
    writeDescQuad(texture, blendMode, quadFlags, desc->color, corners, desc->uv, c);
}

void RenderQueue::addAxisBillboard(IRenderTexture* texture, int32_t blendMode, int32_t quadFlags,
                                   const AxisBillboardDesc* desc) {
    if (!desc) return;
    const Tolm::Vec3 c = desc->center;
    Tolm::Vec3 t = c - camera_.frustum.position;
    normalizeInPlace(t);
    // The side vector is square to both the axis and the line of sight, so the quad turns about
    // its axis towards the camera. Seen exactly along the axis it is zero, and the quad collapses
    // to a line.
    Tolm::Vec3 s = cross(desc->axis, t);
    normalizeInPlace(s);
    const Tolm::Vec3 hs = s * (desc->width * 0.5f);
    // The axis is not normalized because its length is the quad's: (0, 0, 6) reaches 3 units to
    // each side of the centre.
    const Tolm::Vec3 ha = desc->axis * 0.5f;
    const Tolm::Vec3 corners[4] = {c - hs + ha, c + hs + ha, c + hs - ha, c - hs - ha};
    writeDescQuad(texture, blendMode, quadFlags, desc->color, corners, desc->uv, c);
}

void RenderQueue::addWorldQuad(IRenderTexture* texture, int32_t blendMode, int32_t quadFlags,
                               const WorldQuadDesc* desc) {
    if (!desc) return;
    // Sorted by the distance to corner 0, as addQuad3D does, while billboards use their centre.
    writeDescQuad(texture, blendMode, quadFlags, desc->color, desc->corners, desc->uv, desc->corners[0]);
}

// Lines are collected in an ordinary list, so they need no lock and the quad capacity does not
// limit them.
int32_t RenderQueue::addLine(Tolm::Vec3 a, Tolm::Vec3 b, Tolm::Vec4 colorA, Tolm::Vec4 colorB, int32_t flags) {
    LineRecord line;
    line.a = {{a.x, a.y, a.z}, Tolm::packColor(colorA.x, colorA.y, colorA.z, colorA.w)};
    line.b = {{b.x, b.y, b.z}, Tolm::packColor(colorB.x, colorB.y, colorB.z, colorB.w)};
    line.flags = flags;
    lines_.push_back(line);
    return 0;
}

int32_t RenderQueue::addShadowLight(const Tolm::LightDesc* light, Tolm::Frustum* views, int32_t* viewCount) {
    if (!light) return 0;
    QueuedLight& queued = lights_.append();
    queued.desc = *light;
    queued.casters.release();
    // Keeps the outer cone below pi, where the tangent of the half angle a perspective view needs
    // has no bound. The inner cone then stays just inside it: outer 1.0 with inner 1.2 gives
    // 0.999. Both limits must be applied before addLight, which builds the light's record from
    // this description.
    queued.desc.outerCone = std::min(queued.desc.outerCone, 3.1f);
    queued.desc.innerCone = std::min(queued.desc.innerCone, 0.999f * queued.desc.outerCone);
    lightList_.addLight(*this, &queued, views, viewCount);
    // The id is the light's index plus one, leaving 0 for no light. A light culled by addLight
    // still gets one, so ids do not index the light list's records.
    return lights_.size();
}

void RenderQueue::addShadowCaster(int32_t lightId, const Tolm::Matrix34* world, RenderMesh* mesh, int32_t part,
                                  Material* material, const MaterialParamList* parameters, float r, float g, float b,
                                  float a, const BonePalette* bones, uint16_t flags, uint32_t viewMask) {
    // An id of 0 or one handed out before the last reset names no light of this frame.
    if (lightId < 1 || lightId > lights_.size()) return;
    // A null material still casts a shadow; only the material's own flag prevents it.
    if (material && (material->flags() & kMaterialNoShadowCast)) return;
    ShadowCaster& caster = lights_[lightId - 1].casters.append();
    caster.viewMask = viewMask;
    // Alpha is not tested here as it is in addMesh, so a caster is recorded however far it has
    // faded.
    caster.item = makeDrawItem(world, mesh, part, material, parameters, r, g, b, a, bones, flags);
}

void RenderQueue::addQuad2DRecord(const float corners[4][2], float z, const float texCoords[4][4],
                                  const float colors[4][4], const void* first, const void* second, int32_t flags) {
    // A quad is dropped only if all four corners lie beyond the same screen edge. One reaching
    // from x = -1 to 2 has every corner outside yet covers the screen, and is kept; so is one that
    // just touches 0 or 1.
    bool allLeft = true, allAbove = true, allRight = true, allBelow = true;
    for (int i = 0; i < 4; ++i) {
        allLeft = allLeft && corners[i][0] < 0.0f;
        allAbove = allAbove && corners[i][1] < 0.0f;
        allRight = allRight && corners[i][0] > 1.0f;
        allBelow = allBelow && corners[i][1] > 1.0f;
    }
    if (allLeft || allAbove || allRight || allBelow) return;
    Quad2D quad;
    for (int i = 0; i < 4; ++i) {
        Quad2DVertex& v = quad.vertices[i];
        v.x = corners[i][0];
        v.y = corners[i][1];
        v.z = z;
        v.color = Tolm::packColor(colors[i][0], colors[i][1], colors[i][2], colors[i][3]);
        std::memcpy(v.uv, texCoords[i], sizeof(v.uv));
    }
    quad.first = first;
    quad.second = second;
    quad.flags = flags;
    quads2D_.push_back(quad);
}

void RenderQueue::addQuad2D(const float corners[4][2], float z, const float texCoords[4][4], const float colors[4][4],
                            Material* material, const MaterialParamList* overrides) {
    // The flag marks the two pointers as a material and its override list, which the record's
    // untyped pointers cannot show by themselves.
    addQuad2DRecord(corners, z, texCoords, colors, material, overrides, kQuad2DMaterial);
}

void RenderQueue::addQuad2DEx(const float corners[4][2], float z, const float texCoords[4][4],
                              const float colors[4][4], const void* first, const void* second, int32_t flags) {
    // Here the caller's flags decide how the pointers are read: they must be textures unless
    // kQuad2DMaterial is set.
    addQuad2DRecord(corners, z, texCoords, colors, first, second, flags);
}

// Effects are kept in the order of the calls, as plain pointers, so each must stay alive until the
// frame is drawn or the queue reset.
void RenderQueue::addEffect(RenderEffect* effect) { effects_.push_back(effect); }

}  // namespace Tolm_render
