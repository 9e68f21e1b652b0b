#pragma once
// What a loaded model's nodes use: texture entries (the image bytes, turned into a texture on
// first use), material entries, meshes with their optional query geometry, and skeletons.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/Matrix34.h"
#include "engine/math/Sphere.h"
#include "engine/math/Vector.h"
#include "scene/SceneElement.h"

namespace Tolm_render {
class IRenderMesh;
class IRenderTexture;
class ITextureMap;
class Material;
}  // namespace Tolm_render

namespace Tolm {

class SimpleScene;
struct BlendSource;

namespace SimpleScene_Internal {
class SimpleBone;
}

struct SceneTexture : SceneElement {
    static constexpr SceneElementKind kElementKind = SceneElementKind::Texture;
    SceneTexture() : SceneElement(kElementKind) {}
    ~SceneTexture();
    SceneTexture(const SceneTexture&) = delete;
    SceneTexture& operator=(const SceneTexture&) = delete;

    // Creates the texture from the bytes on the first call; a failed load is tried again on
    // the next call.
    Tolm_render::IRenderTexture* getTexture(std::int32_t flags);

    std::vector<std::uint8_t> bytes;
    std::string name = "NULL";
    Tolm_render::IRenderTexture* texture = nullptr;
    std::int32_t loadFlags = 0;
};

struct SceneMaterial : SceneElement {
    static constexpr SceneElementKind kElementKind = SceneElementKind::Material;
    SceneMaterial() : SceneElement(kElementKind) {}
    // Releases the material through the deferred release and the textures it loaded through
    // the texture map.
    ~SceneMaterial();
    SceneMaterial(const SceneMaterial&) = delete;
    SceneMaterial& operator=(const SceneMaterial&) = delete;

    SimpleScene* scene = nullptr;
    std::string name;
    Tolm_render::Material* material = nullptr;
    std::string shaderName;  // as the material file gave it
    // Textures loaded for it, each with the map it holds a reference in.
    struct HeldTexture {
        Tolm_render::IRenderTexture* texture;
        Tolm_render::ITextureMap* map;
    };
    std::vector<HeldTexture> textures;
    std::vector<Vec4> textureTransformKeys;
};

// A compressed system-memory copy of a mesh's positions and indices for queries.
struct QueryGeometry {
    struct Part {
        std::vector<std::uint8_t> indices;  // zlib stream of indexCount int32
        std::int32_t indexCount = 0;
    };
    std::vector<std::uint8_t> positions;  // zlib stream of vertexCount x 3 floats
    std::vector<Part> parts;
    std::int32_t vertexCount = 0;
    Matrix34 decode;

    // Compresses the streams (zlib level 3).
    static QueryGeometry* create(const Vec3* positions, std::int32_t vertexCount, const std::int32_t* const* indices,
                                 const std::int32_t* indexCounts, std::int32_t partCount, const Matrix34& decode);
    // Inflate into caller storage of vertexCount x 3 floats / indexCount int32; false when the
    // stream does not inflate to exactly that size.
    bool readPositions(Vec3* out) const;
    bool readIndices(std::int32_t part, std::int32_t* out) const;
};

struct SceneMesh : SceneElement {
    static constexpr SceneElementKind kElementKind = SceneElementKind::Mesh;
    SceneMesh() : SceneElement(kElementKind) {}
    ~SceneMesh();
    SceneMesh(const SceneMesh&) = delete;
    SceneMesh& operator=(const SceneMesh&) = delete;

    Tolm_render::IRenderMesh* renderMesh = nullptr;
    QueryGeometry* queryGeometry = nullptr;
    bool skinned = false;
    Sphere sphere;
    std::int32_t rootBone = 0;
    std::int32_t partCount = 0;
    Matrix34 decode;
};

// The bones a skinned mesh's bone indices count.
struct BoneSet {
    std::vector<SimpleScene_Internal::SimpleBone*> bones;
    std::int32_t index = 0;

    // out[i] = blended transform of bone i x its inverse bind matrix, for every bone.
    void computePalette(float time, const BlendSource* sources, int count, Matrix34* out) const;
    // The same for one bone; the identity for an index outside the set.
    Matrix34 boneTransform(int bone, float time, const BlendSource* sources, int count) const;
};

}  // namespace Tolm
