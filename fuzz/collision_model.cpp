// Collision models from arbitrary meshes: every node becomes a collider, is placed in a world
// octree and moved, and fixed rays and spheres are sent through it. Bad indices, degenerate and
// non-finite triangles must never crash, hang or read outside the arrays; on finite meshes the
// split tree must answer as testing every triangle does.

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "CollisionChecks.h"
#include "engine/core/Log.h"
#include "scene/collision/CollisionInstance.h"
#include "scene/collision/CollisionModel.h"
#include "scene/collision/OctreeNode.h"

namespace {

using namespace FuzzCollision;

// Consumes the input front to back. Past the end it yields zeros, so even an empty input decodes
// to a complete scene and the decoding needs no length checks.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t word() { return static_cast<uint16_t>(byte() | byte() << 8); }
    // Assembles four bytes low first and copies the bits unchanged, so NaN and infinity can come
    // out: 00 00 80 3F gives 1.0f.
    float raw() {
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(byte()) << (8 * i);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Serves the decoded meshes to the collision models. Indices are handed out as stored, with no
// range check, so bad ones reach the model's builder.
class FuzzSource : public Tolm::CollisionSource {
public:
    struct Node {
        std::vector<Tolm::Vec3> vertices;
        std::vector<std::vector<int32_t>> parts;
        Tolm::Matrix34 transform;
    };
    int getNodeVertexCount(int node) const override { return static_cast<int>(nodes[node].vertices.size()); }
    void getNodeVertices(int node, Tolm::Vec3* out) const override {
        std::memcpy(out, nodes[node].vertices.data(), nodes[node].vertices.size() * sizeof(Tolm::Vec3));
    }
    int getNodePartCount(int node) const override { return static_cast<int>(nodes[node].parts.size()); }
    int getPartIndexCount(int node, int part) const override {
        return static_cast<int>(nodes[node].parts[part].size());
    }
    void getPartIndices(int node, int part, int* out) const override {
        std::memcpy(out, nodes[node].parts[part].data(), nodes[node].parts[part].size() * sizeof(int32_t));
    }
    // The node's transform slides along x with time: at time 2.5 a translation of x = 1 becomes
    // 3.5.
    Tolm::Matrix34 getNodeTransform(int node, float time) const override {
        Tolm::Matrix34 m = nodes[node].transform;
        m.setTranslation(m.translation() + Tolm::Vec3{time, 0, 0});
        return m;
    }
    std::vector<Node> nodes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tolm::engineLog->levelOff[3] = true;  // dropped triangles are the common case here
    Reader in(data, size);
    FuzzSource source;
    // At least one node, since the count is a divisor when instances pick their models.
    const int nodeCount = 1 + in.byte() % 4;
    for (int n = 0; n < nodeCount; ++n) {
        FuzzSource::Node node;
        // Bit 0 selects raw float vertices, bit 1 signed indices, bit 2 a transform from the
        // input.
        const uint8_t mode = in.byte();
        const int vertexCount = in.word() % 600;
        for (int v = 0; v < vertexCount; ++v) {
            // Mostly small grid coordinates, where triangles share corners and edges; raw floats
            // (NaN, infinity, huge) otherwise.
            if (mode & 1) {
                node.vertices.push_back({in.raw(), in.raw(), in.raw()});
            } else {
                // Signed quarter steps from -32 to 31.75: byte 0xFC is -4 and gives -1.0.
                const auto coordinate = [&] { return static_cast<int8_t>(in.byte()) * 0.25f; };
                const float x = coordinate(), y = coordinate(), z = coordinate();
                node.vertices.push_back({x, y, z});
            }
        }
        const int parts = in.byte() % 3;
        for (int p = 0; p < parts; ++p) {
            // The length need not be a multiple of three, and may be zero.
            std::vector<int32_t> indices(in.word() % 1200);
            // With bit 1 set, 0xFFFF becomes -1. Otherwise the range is 0 to vertexCount, whose
            // top value is one past the last vertex; the + 1 also avoids a division by zero on a
            // node without vertices.
            for (int32_t& index : indices)
                index = (mode & 2) ? static_cast<int16_t>(in.word()) : in.word() % (vertexCount + 1);
            node.parts.push_back(std::move(indices));
        }
        if (mode & 4) node.transform = Tolm::Matrix34(in.raw(), 0, 0, in.raw(), 0, 1, 0, 0, 0, 0, 1, 0);
        source.nodes.push_back(std::move(node));
    }

    // Declared before the models and instances that are given its address, so it is destroyed
    // after them.
    Tolm::OctreeNode root({-1000, -1000, -100}, {1000, 1000, 100});
    std::vector<std::unique_ptr<Tolm::CollisionModel>> models;
    for (int n = 0; n < nodeCount; ++n) {
        models.push_back(std::make_unique<Tolm::CollisionModel>(&root, &source, n));
        for (const Tolm::CollisionModel::Item& item : models.back()->colliders) {
            // Only the vertices decide this; the node's transform may still be non-finite.
            if (finite(source.nodes[n].vertices)) checkAgainstBruteForce(*item.geometry);
            Tolm::Collider::Hit hit;
            if (item.geometry->raycast(kRays[0], hit)) checkTriangle(*item.geometry, hit.triangle);
        }
    }

    std::vector<std::unique_ptr<Tolm::CollisionInstance>> instances;
    // Instances share models: with three nodes, instance 7 uses model 1.
    for (int i = 0; i < 12; ++i) {
        instances.push_back(std::make_unique<Tolm::CollisionInstance>(&root, models[i % nodeCount].get()));
        // Offsets run from -1280 to 1270, so some instances land beyond the root's 1000 limit.
        instances.back()->world.setTranslation({static_cast<int8_t>(in.byte()) * 10.0f, static_cast<int8_t>(in.byte()) * 10.0f, 0});
        instances.back()->update();
    }
    // Rays go out before each round's moves, so later rounds query a tree already changed by
    // updates and a removal. Twelve instances shrink to nine.
    for (int round = 0; round < 3; ++round) {
        sendRays(root);
        for (auto& instance : instances) {
            instance->time = in.raw();
            instance->update();
        }
        if (!instances.empty()) instances.erase(instances.begin() + in.byte() % instances.size());
    }
    return 0;
}
