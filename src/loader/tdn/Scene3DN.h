#pragma once
// The in-memory model of a raw 3DN file: one record per object of the exporter's scene,
// each list indexed by position. References between objects are list indices. In the lists
// of texture maps, materials, triangle buffers, meshes, cameras, lights, bones and nodes,
// entry 0 is a placeholder and a reference value 0 means none; node 0 is the scene root.
// Files and vertex buffers are referred to by plain index (0 included).
//
// Matrices are kept as the file stores them: sixteen floats in row-vector order with the
// translation in elements 12 to 14, i.e. the transpose of the engine's column-vector form.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/files/IFile.h"
#include "engine/math/Matrix44.h"
#include "engine/math/Transform.h"
#include "engine/math/Vector.h"

namespace Loader {

class Container3DN;

using Triangle = std::array<int32_t, 3>;
// Receives one line per problem found in the data.
using MessageSink = std::function<void(const std::string& message)>;

class Scene3DN {
public:
    // Texture coordinate channels and bone influences a vertex buffer can carry.
    static constexpr int kMaxChannels = 16;
    // Frame numbers of key tracks are 16-bit.
    static constexpr int kMaxFrames = 65536;

    struct File {
        std::string fileName;       // "file_name"
        std::vector<uint8_t> data;  // "data": a whole image file

        friend bool operator==(const File&, const File&) = default;
    };
    struct TextureMap {
        int32_t file = -1;  // "file": file list index; -1 when the file list has no such entry
        std::vector<float> uOffset, vOffset, uScale, vScale;  // one value per frame, or one

        friend bool operator==(const TextureMap&, const TextureMap&) = default;
    };
    struct Material {
        static constexpr int kSlotCount = 384;
        static constexpr int kDiffuseSlot = 16;
        static constexpr int kSelfIllumSlot = 80;
        static constexpr int kDudvSlot = 100;

        std::string name;
        // "texture_map": texture-map indices by slot (0 = none), at most kSlotCount read;
        // slots past the end of the vector are 0.
        std::vector<int32_t> textureMaps;
        int32_t slot(int index) const {
            return index >= 0 && index < static_cast<int>(textureMaps.size()) ? textureMaps[static_cast<size_t>(index)] : 0;
        }

        friend bool operator==(const Material&, const Material&) = default;
    };
    // Per-vertex arrays, each either empty or as long as positions.
    struct VertexBuffer {
        std::vector<Tolm::Vec3> positions;  // "xyz"
        std::vector<Tolm::Vec3> normals;    // "normal"
        std::vector<Tolm::Vec3> colors;     // "color": red, green, blue in 0 .. 1
        // "uvw%i": texture channel c as (u, v, w); as many entries as the highest channel read.
        std::vector<std::vector<Tolm::Vec3>> uvw;
        // "weight%i" and "bone%i": influence c of vertex v is bones[c][v] with weights[c][v].
        std::vector<std::vector<float>> weights;
        std::vector<std::vector<int32_t>> bones;
        std::vector<float> illumination;  // travel with the vertices, never passed on
        std::vector<float> alpha;

        int vertexCount() const { return static_cast<int>(positions.size()); }
        // Empty arrays for channels and influences that were not read.
        const std::vector<Tolm::Vec3>& channel(int c) const;
        const std::vector<float>& weight(int c) const;
        const std::vector<int32_t>& bone(int c) const;

        friend bool operator==(const VertexBuffer&, const VertexBuffer&) = default;
    };
    struct TriangleBuffer {
        int32_t vertexBuffer = -1;  // "vertexbuffer"; -1 when the list has no such entry
        std::vector<std::vector<Triangle>> lists;  // "triangle%d"
        std::vector<int32_t> materials;            // "material": one material per list

        friend bool operator==(const TriangleBuffer&, const TriangleBuffer&) = default;
    };
    struct Mesh {
        Tolm::Matrix44 inverseBind;  // "inv0_matrix", identity by default
        int32_t skinned = 0;         // "is_skined"
        std::vector<float> visibility;
        int32_t triangleBuffer = 0;

        friend bool operator==(const Mesh&, const Mesh&) = default;
    };
    struct Bone {
        int32_t node = 0;  // 0 when the bone has no node
        Tolm::Matrix44 inverseBind;
        // "name" and "matrix" of the bone's section, read only when the parser makes a node
        // for the bone.
        std::string name;
        std::vector<Tolm::Matrix44> matrices;

        friend bool operator==(const Bone&, const Bone&) = default;
    };
    struct Camera {
        std::vector<float> fovDegrees, nearClip, farClip;

        friend bool operator==(const Camera&, const Camera&) = default;
    };
    struct Light {
        int32_t isOmni = 0, isDirect = 0, isSpot = 0, shadows = 0;
        std::vector<float> innerAngle, outerAngle;  // degrees
        std::vector<float> range;                   // "far_atten_end"
        std::vector<Tolm::Vec3> color;
        std::vector<float> intensity;               // "multiply"

        friend bool operator==(const Light&, const Light&) = default;
    };
    struct Node {
        std::string name;
        int32_t parent = 0;
        std::vector<int32_t> children;  // built by the parser
        int32_t layer = 0;              // "layer_number"
        int32_t mesh = 0, bone = 0, camera = 0, light = 0;
        std::vector<Tolm::Matrix44> matrices;  // one world matrix per frame, or one
        // "trans" as read; the conversion rebuilds all three tracks from the matrices.
        std::vector<Tolm::Vec3> translationKeys;
        std::vector<float> scaleKeys;
        std::vector<Tolm::Quat> rotationKeys;
        // Frame number of each key; empty = one key per frame from frame 0.
        std::vector<uint16_t> translationFrames, scaleFrames, rotationFrames;

        friend bool operator==(const Node&, const Node&) = default;
    };

    float frames = 0.0f;  // "Frames"
    float fps = 0.0f;     // "Fps"
    std::vector<VertexBuffer> vertexBuffers;
    std::vector<TriangleBuffer> triangleBuffers;
    std::vector<Mesh> meshes;
    std::vector<Bone> bones;
    std::vector<Node> nodes;
    std::vector<Material> materials;
    std::vector<TextureMap> textureMaps;
    std::vector<File> files;
    std::vector<Camera> cameras;
    std::vector<Light> lights;
    std::vector<std::string> layerNames;

    // Fills a freshly constructed model from a container. References that point past their
    // lists become none (0, or -1 for plain indices), triangles with a vertex index outside
    // their vertex buffer are dropped, per-vertex arrays whose length differs from the
    // position count are dropped, and a parent chain that loops is cut at the root; each with
    // a message. Returns false, with the model cleared, when the file asks for far more
    // memory than its size can justify (the same section listed over and over).
    [[nodiscard]] bool parse(const Container3DN& container, const MessageSink& log = {});
    // Reads a container from the file and parses it. False on a short or impossible file.
    [[nodiscard]] bool load(Tolm::IFile& file, const MessageSink& log = {});
};

}  // namespace Loader
