#pragma once
// The game's handle on one 3D model. The background loader fills it on its own thread; the
// main thread polls isReady, which never waits, and then queries and draws it. Every query on
// an object that is not ready (or on a node or part index outside the model) gives a neutral
// answer.
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/core/Mutex.h"
#include "engine/math/Matrix34.h"
#include "engine/math/Matrix44.h"
#include "engine/math/Vector.h"
#include "scene/collision/CollisionSource.h"
#include "scene/TextureSource.h"

namespace Tolm_render {
class ITextureMap;
}  // namespace Tolm_render

namespace Tolm {

class IFile;
class SimpleScene;
namespace SimpleScene_Internal {
class SimpleNode;
}

class Object {
public:
    enum NodeKind : std::int32_t { kOtherNode = 0, kMeshNode = 1, kCameraNode = 2, kLightNode = 8 };

    struct NodeInfo {
        const char* name = nullptr;
        std::int32_t kind = kOtherNode;
        std::int32_t unused = -1;
        std::int32_t layer = 0;
        std::int32_t partCount = 0;
        std::int32_t vertexCount = 0;
    };

    struct PartInfo {
        const char* materialName = nullptr;
        std::int32_t triangleCount = -1;
    };

    // For this draw, in every part whose material has the name, the parameter of the name
    // takes the value (a four-float parameter) or the image's texture (a texture parameter).
    // An image (a Tolm::Image) not ready yet is promoted when its texture is waiting, and gives
    // no texture while it has none.
    struct Override {
        const char* material = nullptr;
        const char* parameter = nullptr;
        float value[4] = {0, 0, 0, 0};
        TextureSource* image = nullptr;
    };

    struct Source {
        Object* object = nullptr;
        float time = 0.0f;
        float weight = 0.0f;
    };

    enum LoadFlags : std::int32_t { kKeepQueryGeometry = 1, kPrepareMaterials = 4 };

    Object() = default;
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Loads a model (after an optional material head) on the loading thread; textureMap null
    // means the scene's global map. False when the model does not load.
    bool load(IFile* file, std::int32_t flags, Tolm_render::ITextureMap* textureMap);
    void unload();
    // True once a loaded scene is current; promotes a pending one when the lock is free.
    bool isReady();

    // 0 while not ready and for a model whose file gives no usable rate; otherwise above 0 and
    // finite.
    float fps();
    float frameCount();
    int findNode(const char* name);
    // 0 while not ready.
    int nodeCount() { return isReady() ? nodeCount_ : 0; }
    void getNodeInfo(int node, NodeInfo* info);
    int getNodePartCount(int node);
    int getNodeVertexCount(int node);
    Matrix34 getNodeTransform(int node, float time);
    // Whole frames after which the node's transform repeats (SimpleNode::wholeFramePeriod): 0
    // when more than limit, 1 for a missing node, whose transform is always the same.
    std::uint32_t getNodeFramePeriod(int node, std::uint32_t limit);
    int getLayerCount();
    const char* getLayerName(int layer);
    void getPartInfo(int node, int part, PartInfo* info);
    int getPartIndexCount(int node, int part);
    const char* getPartMaterialName(int node, int part);
    // The part's vertex indices, three per triangle; empty for anything but a mesh part.
    std::vector<std::int32_t> getPartIndices(int node, int part);
    // The node's vertex positions through the mesh's decode matrix; empty for other nodes.
    std::vector<Vec3> getNodeVertices(int node);
    // Appends the node's positions; transformed also applies the node transform at time 0.
    void appendNodeVertices(int node, std::vector<Vec3>& out, bool transformed);
    // Appends the part's triangles, adding offset to every index when it is 1 or more.
    void appendNodeTriangles(int node, int part, int offset, std::vector<std::array<std::int32_t, 3>>& out);
    // The node's vertices, then every part's triangles numbered after the earlier vertices.
    void appendNodeGeometry(int node, std::vector<Vec3>& vertices, std::vector<std::array<std::int32_t, 3>>& triangles,
                            bool transformed);
    // A camera node as a view: out's top three rows are the node transform with its axes
    // turned to the view's, fov the vertical field of view in degrees for the aspect (0 =
    // render view 0's). The identity and 90 when the node is missing.
    void getCameraFromNode(float time, const char* nodeName, Matrix44* out, float* fov, float aspect);

    // Draws into the current scene frame. layerMask: null shows every node, otherwise the
    // character at a node's layer must be '1'. The colour is (r, g, b, a x alphaScale).
    void draw(const Matrix34* world, float time, const char* layerMask, float alphaScale, float r, float g, float b,
              float a, const Override* overrides, int overrideCount, int last = 0);
    // As draw, mixing in the other objects' times; sources not ready are left out.
    void drawBlended(const Matrix34* world, float time, const char* layerMask, float alphaScale, float r, float g,
                     float b, float a, const Override* overrides, int overrideCount, int last, const Source* sources,
                     int sourceCount);
    // Angles in degrees.
    void drawAt(float x, float y, float z, float rx, float ry, float rz, float time, const char* layerMask,
                float alphaScale, float r, float g, float b, float a, const Override* overrides, int overrideCount,
                int last = 0);

    // The lock that hands the pending scene over (tests hold it to show isReady never waits).
    Mutex& mutex() { return mutex_; }
    // The current scene; null until ready.
    SimpleScene* scene() const { return scene_.load(std::memory_order_relaxed); }

private:
    // The node when the object is ready and the index names one; null otherwise.
    SimpleScene_Internal::SimpleNode* readyNode(int node);
    void drawScene(const Matrix34* world, float time, const char* layerMask, float alphaScale, float r, float g,
                   float b, float a, const Override* overrides, int overrideCount, const void* sources,
                   int sourceCount);

    Mutex mutex_;
    SimpleScene* pending_ = nullptr;
    // Read without the lock by isReady's fast path; the loading thread's unload clears it.
    std::atomic<SimpleScene*> scene_{nullptr};
    float framesPerSecond_ = 0.0f;
    std::int32_t frameCount_ = 0;
    std::int32_t nodeCount_ = 0;
    std::vector<std::int32_t> nodeOrder_;
};

// Size (max - min per axis) of the node's vertices moved by its transform at time 0;
// (-20000, -20000, -20000) for a node without vertices.
Vec3 nodeExtent(Object& object, int node);
// Centroid of the named node's vertices (moved by its transform at time) and the largest
// distance from it, unscaled. False, with nothing written, when the node is missing or has
// no vertices.
bool nodeBoundingSphere(Object& object, const char* nodeName, float time, Vec3* centre, float* radius);

// The object as the collision side reads a model.
class ObjectCollisionSource final : public CollisionSource {
public:
    explicit ObjectCollisionSource(Object& object) : object_(&object) {}
    int getNodeVertexCount(int node) const override { return object_->getNodeVertexCount(node); }
    void getNodeVertices(int node, Vec3* out) const override;
    int getNodePartCount(int node) const override { return object_->getNodePartCount(node); }
    int getPartIndexCount(int node, int part) const override { return object_->getPartIndexCount(node, part); }
    void getPartIndices(int node, int part, int* out) const override;
    Matrix34 getNodeTransform(int node, float time) const override { return object_->getNodeTransform(node, time); }

private:
    Object* object_;
};

}  // namespace Tolm
