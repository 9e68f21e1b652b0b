#pragma once
// The render queue: everything one frame asks the device to draw. It records in order of
// arrival and sorts nothing (the frame pipeline sorts), draws nothing and takes no lock: the
// engine alternates two queues so that the filling thread and the device thread never share
// one. 3D quads go straight into the queue's dynamic vertex buffer while it is locked; a quad
// added while the buffer is not locked (or past the quad capacity) is dropped. A device reset
// that comes while the queue is locked (the engine keeps queues locked between frames) gives
// up the vertex buffer under it: the queue keeps the quads written so far and locks the new
// buffer again once the device is back.
#include <cstdint>
#include <vector>

#include "render/MeshBuffers.h"
#include "render/UnmanagedResource.h"
#include "render/queue/IRenderQueue.h"
#include "render/queue/LightList.h"
#include "render/queue/QueueRecords.h"
#include "render/queue/RenderCamera.h"

namespace Tolm_render {

// Values the post effects' frame-start hooks write and the frame pipeline reads. reset()
// restores these defaults.
struct QueueFrameSettings {
    float fogColor[3] = {0, 0, 0};
    uint8_t fogMap = 0;
    uint8_t distanceFog = 0;
    float distanceFogStart = 0.0f;
    float distanceFogEnd = 0.0f;
    float distanceFogMaximum = 0.0f;
    float ambient[4] = {0, 0, 0, 1};  // colour and intensity
    uint8_t ambientPass = 0;
    uint8_t ambientOcclusionOn = 0;
    float ambientOcclusion[4] = {0, 0, 0, 0};  // AO information: range, range / 255, 1 / range, 0
    float stereoConvergence = 0.5f;
    float stereoSeparation = 0.0f;  // 0: a single view
    uint32_t clearColor = 0;        // ARGB

    // Field by field: the bytes between the small fields are padding, which copies need not keep.
    bool operator==(const QueueFrameSettings&) const = default;
};

class RenderQueue : public IRenderQueue, public UnmanagedResource {
public:
    static constexpr int32_t kSharedIndexCount = 6144;
    static constexpr int32_t kLightBlockSize = 64;

    // Creates the vertex buffer for quadCapacity quads (and the shared index buffer with the
    // first queue); with preloadShaders, requests and waits for the built-in programs the
    // records need.
    RenderQueue(int32_t quadCapacity, bool preloadShaders);
    ~RenderQueue() override;
    RenderQueue(const RenderQueue&) = delete;
    RenderQueue& operator=(const RenderQueue&) = delete;

    // Locks the whole vertex buffer with discard; unlock uploads only the quads written. Both
    // run on the device thread. A lock asked for while the device is lost (no buffer) is
    // taken by the reset that brings the buffer back.
    void lockBuffers() override;
    void unlockBuffers() override;
    void onDeviceLost() override;
    void onDeviceReset() override;
    void reset() override;
    void setFlags(const uint16_t* flags) override;
    void setCamera(const Tolm::Matrix34* view, const Tolm::Matrix44* projection, const void* unused) override;
    void setViewport(const int32_t* rect) override;
    uint32_t setClearColor(float r, float g, float b, float a) override;
    int32_t addMesh(const Tolm::Matrix34* world, RenderMesh* mesh, int32_t part, Material* material,
                    const MaterialParamList* parameters, float r, float g, float b, float a, const BonePalette* bones,
                    uint16_t flags) override;
    int32_t addQuad3D(const Tolm::Vec3 corners[4], const float texCoords[4][4], const float colors[4][4],
                      IRenderTexture* texture, IRenderTexture* texture2, int32_t blendMode,
                      int32_t quadFlags) override;
    void addAxisBillboard(IRenderTexture* texture, int32_t blendMode, int32_t quadFlags,
                          const AxisBillboardDesc* desc) override;
    void addBillboard(IRenderTexture* texture, int32_t blendMode, int32_t quadFlags,
                      const BillboardDesc* desc) override;
    void addWorldQuad(IRenderTexture* texture, int32_t blendMode, int32_t quadFlags,
                      const WorldQuadDesc* desc) override;
    int32_t addLine(Tolm::Vec3 a, Tolm::Vec3 b, Tolm::Vec4 colorA, Tolm::Vec4 colorB, int32_t flags) override;
    int32_t addShadowLight(const Tolm::LightDesc* light, Tolm::Frustum* views, int32_t* viewCount) override;
    void emptyHook(int32_t, int32_t, int32_t) override {}
    void addShadowCaster(int32_t lightId, const Tolm::Matrix34* world, RenderMesh* mesh, int32_t part,
                         Material* material, const MaterialParamList* parameters, float r, float g, float b, float a,
                         const BonePalette* bones, uint16_t flags, uint32_t viewMask) override;
    void addQuad2D(const float corners[4][2], float z, const float texCoords[4][4], const float colors[4][4],
                   Material* material, const MaterialParamList* overrides) override;
    void addQuad2DEx(const float corners[4][2], float z, const float texCoords[4][4], const float colors[4][4],
                     const void* first, const void* second, int32_t flags) override;
    void addEffect(RenderEffect* effect) override;
    void setTime(float time) override { time_ = time; }

    // What the frame pipeline and the light passes read.
    [[nodiscard]] uint16_t flags() const { return flags_; }
    [[nodiscard]] const RenderCamera& camera() const { return camera_; }
    // The second eye's view; the frame pipeline writes it while the stereo separation is set.
    [[nodiscard]] RenderCamera& secondCamera() { return secondCamera_; }
    [[nodiscard]] const int32_t* viewport() const { return viewport_; }
    [[nodiscard]] const std::vector<DrawItem>& drawItems() const { return drawItems_; }
    [[nodiscard]] int32_t lightCount() const { return lights_.size(); }
    // Light id - 1.
    [[nodiscard]] const QueuedLight& light(int32_t index) const { return lights_[index]; }
    [[nodiscard]] const std::vector<Quad2D>& quads2D() const { return quads2D_; }
    [[nodiscard]] const std::vector<LineRecord>& lines() const { return lines_; }
    [[nodiscard]] const std::vector<QuadSortRecord>& quadRecords() const { return quadRecords_; }
    [[nodiscard]] int32_t quadCapacity() const { return quadCapacity_; }
    [[nodiscard]] const DynamicVertexBuffer& vertexBuffer() const { return vertexBuffer_; }
    [[nodiscard]] bool locked() const { return writePointer_ != nullptr; }
    // The vertices written so far while locked (null while unlocked).
    [[nodiscard]] const QuadVertex* lockedVertices() const { return writePointer_; }
    // The post effects write the settings in their frame-start hook.
    [[nodiscard]] QueueFrameSettings& settings() { return settings_; }
    [[nodiscard]] const QueueFrameSettings& settings() const { return settings_; }
    [[nodiscard]] const std::vector<RenderEffect*>& effects() const { return effects_; }
    [[nodiscard]] float time() const { return time_; }
    [[nodiscard]] LightList& lightList() { return lightList_; }

    // The index buffer shared by all queues (null before the first queue): two triangles
    // (0 1 2, 0 2 3) for each of 1,024 quads, written by the first queue and again at the
    // first unlock after a device reset.
    static DynamicIndexBuffer* sharedIndexBuffer();

private:
    // The next quad's four vertices, or null when the quad is to be dropped.
    QuadVertex* beginQuad();
    void writeDescQuad(IRenderTexture* texture, int32_t blendMode, int32_t quadFlags, const float color[4],
                       const Tolm::Vec3 corners[4], const float uv[4], const Tolm::Vec3& distanceFrom);
    [[nodiscard]] DrawItem makeDrawItem(const Tolm::Matrix34* world, RenderMesh* mesh, int32_t part,
                                        Material* material, const MaterialParamList* parameters, float r, float g,
                                        float b, float a, const BonePalette* bones, uint16_t flags) const;
    void addQuad2DRecord(const float corners[4][2], float z, const float texCoords[4][4], const float colors[4][4],
                         const void* first, const void* second, int32_t flags);
    void preloadPrograms();

    uint16_t flags_ = 0;
    RenderCamera camera_;
    RenderCamera secondCamera_;
    int32_t viewport_[4] = {1, 1, -1, -1};
    std::vector<DrawItem> drawItems_;
    BlockList<QueuedLight, kLightBlockSize> lights_;
    std::vector<Quad2D> quads2D_;
    std::vector<LineRecord> lines_;
    std::vector<QuadSortRecord> quadRecords_;
    int32_t quadCapacity_ = 0;
    DynamicVertexBuffer vertexBuffer_;
    QuadVertex* writePointer_ = nullptr;
    bool loggedUnlockedQuad_ = false;
    // Set while a reset has taken the buffer of a locked queue (its written vertices wait
    // here), or while a lock found no buffer to lock: the next reset locks the queue.
    bool relockAfterReset_ = false;
    std::vector<QuadVertex> lostVertices_;
    QueueFrameSettings settings_;
    std::vector<RenderEffect*> effects_;
    float time_ = 0.0f;
    LightList lightList_;
};

}  // namespace Tolm_render
