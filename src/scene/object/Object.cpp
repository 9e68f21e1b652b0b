/*
 * Loads a model into a scene and answers queries and draw calls on it by node, part and layer
 * index. A loaded scene first waits in pending_; the first isReady call that gets the lock fills
 * the cached counts and the name order, then publishes it in scene_. The public queries and draws
 * go through isReady, directly or by way of readyNode, and give an empty or default result until
 * it succeeds. Geometry queries build on one another, from node to query geometry to part, and the
 * append methods gather their results into one mesh.
 */
#include "scene/object/Object.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>

#include "engine/files/FileSystem.h"
#include "engine/math/Matrix33.h"
#include "loader/ChooseLoader.h"
#include "render/RenderView.h"
#include "render/materials/TextureMap.h"
#include "scene/SceneFrame.h"
#include "scene/SceneResources.h"
#include "scene/SimpleScene.h"
#include "scene/object/ModelHead.h"

namespace Tolm {

using SimpleScene_Internal::SimpleNode;
using SimpleScene_Internal::SimpleObject;

namespace {

// Truncated toward zero; a count past the 32-bit range (or not a number, 0) saturates instead
// of being undefined.
std::int32_t truncatedFrameCount(float count) {
    if (!(count == count)) return 0;
    // The bound is 2^31 because a float cannot hold 2^31 - 1. Values below it convert normally, so
    // 99.9 gives 99.
    if (count >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (count <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(count);
}

}  // namespace

Object::~Object() { unload(); }

// Frees both the waiting and the published scene. Name pointers handed out by getNodeInfo,
// getLayerName and the part queries point into the scene's strings, so they end here too.
void Object::unload() {
    MutexLock lock(mutex_);
    delete pending_;
    delete scene_.load(std::memory_order_relaxed);
    pending_ = nullptr;
    scene_.store(nullptr, std::memory_order_release);
    framesPerSecond_ = 0.0f;
    frameCount_ = 0;
    nodeCount_ = 0;
    nodeOrder_.clear();
}

bool Object::load(IFile* file, std::int32_t flags, Tolm_render::ITextureMap* textureMap) {
    // Runs before any check, so a failed load, or one with a null file, leaves the object empty
    // rather than holding its former scene.
    unload();
    if (!file) return false;
    ModelHead head;
    if (!readModelHead(*file, head)) return false;
    std::unique_ptr<IFile> sibling;
    // A head with N = 0 still yields a non-null material file, so the file beside the model is
    // looked for only when there is no head at all.
    IFile* materialFile = head.material.get();
    if (!materialFile) {
        // A model without its material file beside it keeps the materials its loader builds.
        sibling.reset(FileSystem::instance().open(std::string(head.model->name()) + "mat", 3));
        materialFile = sibling.get();
    }
    SimpleScene::MaterialSource source;
    source.file = materialFile;
    source.textures = textureMap ? textureMap : &Tolm_render::TextureMap::instance();
    Loader::KeyReductionOptions noReduction{};
    auto* scene = new SimpleScene();
    const bool loaded = scene->load(head.model, materialFile ? &source : nullptr, &noReduction,
                                    static_cast<std::uint32_t>(flags) | SimpleScene::kReportTextures);
    // The source and the model reader point into these two, so they may go only once scene->load
    // has returned.
    sibling.reset();
    head = ModelHead();
    if (!loaded) {
        delete scene;
        return false;
    }
    // The lock is taken only now, so the long parsing above does not hold it. A scene that another
    // load left waiting since the unload is freed here instead of leaking.
    MutexLock lock(mutex_);
    delete pending_;
    pending_ = scene;
    return true;
}

// Tells whether the scene can be used, and does the promotion itself. Once scene_ is set, the
// first line answers without touching the lock.
bool Object::isReady() {
    if (scene_.load(std::memory_order_acquire)) return true;
    // Does not wait: while a load or unload holds the lock the answer is false, and a later call
    // tries again.
    if (!mutex_.tryLock()) return false;
    const bool promoted = pending_ != nullptr;
    if (promoted) {
        SimpleScene* scene = pending_;
        pending_ = nullptr;
        framesPerSecond_ = scene->framesPerSecond;
        frameCount_ = truncatedFrameCount(scene->frameCount);
        nodeCount_ = static_cast<std::int32_t>(scene->nodes.size());
        nodeOrder_.resize(static_cast<std::size_t>(nodeCount_));
        for (std::int32_t i = 0; i < nodeCount_; ++i) nodeOrder_[static_cast<std::size_t>(i)] = i;
        const auto& nodes = scene->nodes;
        // Sorts node indices, not nodes, so the scene's numbering stays as it is. Nodes named
        // "wheel", "axle", "body" give the order 1, 2, 0. findNode must compare in the same way as
        // this sort.
        std::sort(nodeOrder_.begin(), nodeOrder_.end(), [&nodes](std::int32_t a, std::int32_t b) {
            return std::strcmp(nodes[static_cast<std::size_t>(a)]->name.c_str(),
                               nodes[static_cast<std::size_t>(b)]->name.c_str()) < 0;
        });
        // Stored last, with release order: a thread that sees the pointer through the acquire load
        // above also sees the counts and the name order written before it.
        scene_.store(scene, std::memory_order_release);
    }
    mutex_.unlock();
    return promoted;
}

// isReady has to run before the field is read, as it may be the call that fills it.
float Object::fps() { return isReady() ? framesPerSecond_ : 0.0f; }
float Object::frameCount() { return isReady() ? static_cast<float>(frameCount_) : 0.0f; }

// Binary search over nodeOrder_ in the half-open range lo to hi; returns the scene's node index,
// not the sorted position. With the order 1, 2, 0 for "wheel", "axle", "body", a search for
// "wheel" tries position 1 ("body", too low), then position 2, and returns 0. Among equal names,
// whichever the search meets first is returned.
int Object::findNode(const char* name) {
    if (!name || !isReady()) return -1;
    int lo = 0, hi = nodeCount_;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const std::int32_t index = nodeOrder_[static_cast<std::size_t>(mid)];
        // strcmp compares as unsigned bytes.
        const int order = std::strcmp(scene()->nodes[static_cast<std::size_t>(index)]->name.c_str(), name);
        if (order < 0) {
            lo = mid + 1;
        } else if (order > 0) {
            hi = mid;
        } else {
            return index;
        }
    }
    return -1;
}

namespace {

SimpleNode* nodeAt(SimpleScene* scene, int node) {
    if (!scene || node < 0 || static_cast<std::size_t>(node) >= scene->nodes.size()) return nullptr;
    return scene->nodes[static_cast<std::size_t>(node)];
}

// The mesh node's query geometry, or null.
const QueryGeometry* queryGeometry(SimpleNode* node) {
    // The type test must come before the cast, since only an object node has a mesh member to
    // read.
    if (!node || node->getType() != SimpleScene_Internal::kObjectNode) return nullptr;
    const SceneMesh* mesh = static_cast<SimpleObject*>(node)->mesh;
    return mesh ? mesh->queryGeometry : nullptr;
}

SceneMesh* meshOf(SimpleNode* node) {
    if (!node || node->getType() != SimpleScene_Internal::kObjectNode) return nullptr;
    return static_cast<SimpleObject*>(node)->mesh;
}

// Also false for null geometry, so callers may use the geometry freely after a true result.
bool validPart(const QueryGeometry* geometry, int part) {
    return geometry && part >= 0 && static_cast<std::size_t>(part) < geometry->parts.size();
}

}  // namespace

// The common entry of the node queries: null while the scene is not ready and for an index out of
// range.
SimpleNode* Object::readyNode(int node) { return isReady() ? nodeAt(scene(), node) : nullptr; }

void Object::getNodeInfo(int node, NodeInfo* info) {
    SimpleNode* found = readyNode(node);
    // A missing node leaves info unchanged, unlike getPartInfo, which resets it first.
    if (!found || !info) return;
    info->name = found->name.c_str();
    switch (found->getType()) {
        case SimpleScene_Internal::kObjectNode: info->kind = kMeshNode; break;
        case SimpleScene_Internal::kCameraNode: info->kind = kCameraNode; break;
        case SimpleScene_Internal::kLightNode: info->kind = kLightNode; break;
        default: info->kind = kOtherNode; break;
    }
    info->unused = -1;
    info->layer = found->layer;
    const QueryGeometry* geometry = queryGeometry(found);
    info->partCount = geometry ? static_cast<std::int32_t>(geometry->parts.size()) : 0;
    info->vertexCount = geometry ? geometry->vertexCount : 0;
}

int Object::getNodePartCount(int node) {
    const QueryGeometry* geometry = queryGeometry(readyNode(node));
    return geometry ? static_cast<int>(geometry->parts.size()) : 0;
}

int Object::getNodeVertexCount(int node) {
    const QueryGeometry* geometry = queryGeometry(readyNode(node));
    return geometry ? geometry->vertexCount : 0;
}

Matrix34 Object::getNodeTransform(int node, float time) {
    SimpleNode* found = readyNode(node);
    if (!found) {
        Matrix34 zero;
        // A missing node gives all twelve elements zero, not an identity, so points put through it
        // would collapse to the origin.
        std::fill(zero.data(), zero.data() + 12, 0.0f);
        return zero;
    }
    return found->getTransform(time);
}

std::uint32_t Object::getNodeFramePeriod(int node, std::uint32_t limit) {
    SimpleNode* found = readyNode(node);
    return found != nullptr ? found->wholeFramePeriod(limit) : 1;
}

int Object::getLayerCount() { return isReady() ? static_cast<int>(scene()->layerNames.size()) : 0; }

const char* Object::getLayerName(int layer) {
    if (!isReady() || layer < 0 || static_cast<std::size_t>(layer) >= scene()->layerNames.size()) return "";
    return scene()->layerNames[static_cast<std::size_t>(layer)].c_str();
}

void Object::getPartInfo(int node, int part, PartInfo* info) {
    if (!info) return;
    *info = PartInfo();
    SimpleNode* found = readyNode(node);
    const QueryGeometry* geometry = queryGeometry(found);
    if (!validPart(geometry, part)) return;
    // The cast holds because validPart has passed: geometry is non-null only for an object node.
    const auto& materials = static_cast<SimpleObject*>(found)->partMaterials;
    // The material list may be shorter than the part list; such a part, like one with a null
    // entry, reports a null name.
    const SceneMaterial* material =
        static_cast<std::size_t>(part) < materials.size() ? materials[static_cast<std::size_t>(part)] : nullptr;
    info->materialName = material ? material->name.c_str() : nullptr;
    // Rounds down to whole triangles: 10 indices count as 3.
    info->triangleCount = geometry->parts[static_cast<std::size_t>(part)].indexCount / 3;
}

// Counts the indices of whole triangles only, so a part of 10 indices gives 9, the same length
// getPartIndices returns when its read succeeds.
int Object::getPartIndexCount(int node, int part) {
    PartInfo info;
    getPartInfo(node, part, &info);
    // Nodes without geometry have no indices (not -3).
    return info.triangleCount < 0 ? 0 : 3 * info.triangleCount;
}

const char* Object::getPartMaterialName(int node, int part) {
    PartInfo info;
    getPartInfo(node, part, &info);
    return info.materialName;
}

std::vector<std::int32_t> Object::getPartIndices(int node, int part) {
    const QueryGeometry* geometry = queryGeometry(readyNode(node));
    if (!validPart(geometry, part)) return {};
    // Sized for the full stored count, since the read fills the whole part; the odd tail is cut
    // off afterwards.
    std::vector<std::int32_t> indices(static_cast<std::size_t>(geometry->parts[static_cast<std::size_t>(part)].indexCount));
    if (!geometry->readIndices(part, indices.data())) return {};
    // Whole triangles only.
    indices.resize(indices.size() / 3 * 3);
    return indices;
}

std::vector<Vec3> Object::getNodeVertices(int node) {
    SimpleNode* found = readyNode(node);
    const QueryGeometry* geometry = queryGeometry(found);
    if (!geometry) return {};
    std::vector<Vec3> positions(static_cast<std::size_t>(geometry->vertexCount));
    if (!geometry->readPositions(positions.data())) return {};
    // meshOf cannot be null here, because the geometry was reached through that same mesh. Its
    // decode transform is applied to the positions as read, before any node transform.
    transformPoints(meshOf(found)->decode, positions.data(), static_cast<int>(positions.size()));
    return positions;
}

void Object::appendNodeVertices(int node, std::vector<Vec3>& out, bool transformed) {
    std::vector<Vec3> positions = getNodeVertices(node);
    // Uses the node's transform at time 0, so an animated node is placed as it stands at the
    // start.
    if (transformed && !positions.empty()) {
        transformPoints(getNodeTransform(node, 0.0f), positions.data(), static_cast<int>(positions.size()));
    }
    out.insert(out.end(), positions.begin(), positions.end());
}

void Object::appendNodeTriangles(int node, int part, int offset, std::vector<std::array<std::int32_t, 3>>& out) {
    const std::vector<std::int32_t> indices = getPartIndices(node, part);
    // An offset below 1 counts as 0. With an offset of 100 the triangle 0, 1, 2 is stored as 100,
    // 101, 102.
    const std::int32_t add = offset >= 1 ? offset : 0;
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        out.push_back({indices[i] + add, indices[i + 1] + add, indices[i + 2] + add});
    }
}

void Object::appendNodeGeometry(int node, std::vector<Vec3>& vertices,
                                std::vector<std::array<std::int32_t, 3>>& triangles, bool transformed) {
    // Must be read before the vertices are appended: if 8 are already there, this node's index 0
    // has to become 8.
    const int offset = static_cast<int>(vertices.size());
    appendNodeVertices(node, vertices, transformed);
    const int parts = getNodePartCount(node);
    for (int part = 0; part < parts; ++part) appendNodeTriangles(node, part, offset, triangles);
}

void Object::getCameraFromNode(float time, const char* nodeName, Matrix44* out, float* fov, float aspect) {
    // Defaults come first, so an unknown node, a null name or a scene not yet ready still leaves
    // both outputs set.
    if (out) *out = Matrix44();
    if (fov) *fov = 90.0f;
    const int node = findNode(nodeName);
    if (node < 0) return;
    // An aspect of 0 asks for that of the first render view; a height of 0 falls back to 1 so that
    // nothing is divided by zero.
    if (aspect == 0.0f) {
        int width = 1, height = 1;
        renderViews[0].renderSize(width, height);
        aspect = height != 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
    }
    SimpleNode* found = scene()->nodes[static_cast<std::size_t>(node)];
    const Matrix34 m = found->getTransform(time);
    if (out) {
        // Reorders the axes: the node's negated third axis becomes the first column, its first
        // axis the second and its second axis the third, while the translation stays in place. An
        // unrotated node gives the columns (0, 0, -1), (1, 0, 0) and (0, 1, 0).
        for (int r = 0; r < 3; ++r) {
            out->m[r][0] = -m.m[r][2];
            out->m[r][1] = m.m[r][0];
            out->m[r][2] = m.m[r][1];
            out->m[r][3] = m.m[r][3];
        }
    }
    if (fov && found->getType() == SimpleScene_Internal::kCameraNode) {
        // Dividing the tangent of the half angle by the aspect turns the horizontal angle into the
        // vertical one, in degrees: 90 at 16:9 gives tan 45 = 1, then 0.5625, or about 58.7. Nodes
        // that are not cameras keep the default of 90.
        const float horizontal = static_cast<SimpleScene_Internal::SimpleCamera*>(found)->fieldOfView(time);
        const float pi = std::numbers::pi_v<float>;
        *fov = 2.0f * std::atan(std::tan(horizontal * pi / 360.0f) / aspect) * 180.0f / pi;
    }
}

// Shared by draw and drawBlended, which must have seen isReady succeed, as the scene is used here
// without a check.
void Object::drawScene(const Matrix34* world, float time, const char* layerMask, float alphaScale, float r, float g,
                       float b, float a, const Override* overrides, int overrideCount, const void* sources,
                       int sourceCount) {
    if (!world) return;
    std::vector<SceneOverride> copies;
    if (overrides && overrideCount > 0) {
        copies.resize(static_cast<std::size_t>(overrideCount));
        for (int i = 0; i < overrideCount; ++i) {
            const Override& from = overrides[i];
            SceneOverride& to = copies[static_cast<std::size_t>(i)];
            // A null name becomes an empty string, because a std::string cannot be built from
            // null.
            to.material = from.material ? from.material : "";
            to.parameter = from.parameter ? from.parameter : "";
            std::memcpy(to.value, from.value, sizeof(to.value));
            // An image that is not ready yet gives a null texture, so it can take effect in a
            // later draw without the caller doing more.
            to.texture = from.image && from.image->isReady() ? from.image->texture() : nullptr;
        }
    }
    // Only alpha is scaled: an alpha of 0.5 with a scale of 0.5 draws at 0.25, and the colour is
    // passed on as given.
    const float colour[4] = {r, g, b, a * alphaScale};
    scene()->draw(*world, time, layerMask, colour, copies.data(), static_cast<int>(copies.size()),
                 static_cast<const BlendSource*>(sources), sourceCount);
}

void Object::draw(const Matrix34* world, float time, const char* layerMask, float alphaScale, float r, float g,
                  float b, float a, const Override* overrides, int overrideCount, int) {
    if (!isReady()) return;
    drawScene(world, time, layerMask, alphaScale, r, g, b, a, overrides, overrideCount, nullptr, 0);
}

void Object::drawBlended(const Matrix34* world, float time, const char* layerMask, float alphaScale, float r, float g,
                         float b, float a, const Override* overrides, int overrideCount, int, const Source* sources,
                         int sourceCount) {
    if (!isReady()) return;
    std::vector<BlendSource> ready;
    // Null sources leave the list empty. Objects that are null or not ready are skipped, and the
    // weights of the others are passed on unchanged, not spread again to make up for them.
    for (int i = 0; sources && i < sourceCount; ++i) {
        Object* other = sources[i].object;
        if (!other || !other->isReady()) continue;
        ready.push_back({other->scene(), sources[i].time, sources[i].weight});
    }
    drawScene(world, time, layerMask, alphaScale, r, g, b, a, overrides, overrideCount, ready.data(),
              static_cast<int>(ready.size()));
}

void Object::drawAt(float x, float y, float z, float rx, float ry, float rz, float time, const char* layerMask,
                    float alphaScale, float r, float g, float b, float a, const Override* overrides,
                    int overrideCount, int last) {
    // The angles arrive in degrees, while the matrix is built from radians: 90 becomes about
    // 1.5708.
    const float toRadians = std::numbers::pi_v<float> / 180.0f;
    const Matrix34 world =
        makeMatrix34(eulerToMatrix33(Vec3{rx * toRadians, ry * toRadians, rz * toRadians}), Vec3{x, y, z});
    draw(&world, time, layerMask, alphaScale, r, g, b, a, overrides, overrideCount, last);
}

// The caller's buffer must hold the node's full vertex count. If the positions cannot be read,
// nothing is written to it.
void ObjectCollisionSource::getNodeVertices(int node, Vec3* out) const {
    const std::vector<Vec3> positions = object_->getNodeVertices(node);
    std::copy(positions.begin(), positions.end(), out);
}

// Room for getPartIndexCount entries is enough, since both round down to whole triangles; a failed
// read writes nothing.
void ObjectCollisionSource::getPartIndices(int node, int part, int* out) const {
    const std::vector<std::int32_t> indices = object_->getPartIndices(node, part);
    std::copy(indices.begin(), indices.end(), out);
}

}  // namespace Tolm
