/*
 * Handles the lifetime of a model's render resources and the packing of its query geometry. A
 * texture is created from its image bytes on first request and then reused. Destructors pass
 * render objects to the deferred release, while a material's held textures go back to the map each
 * came from. Query positions and indices are kept as zlib streams, and the stored counts give the
 * exact size each read must inflate to.
 */
#include "scene/SceneResources.h"

#include <zlib.h>

#include "engine/files/MemFile.h"
#include "render/DeferredRelease.h"
#include "render/IRender.h"
#include "render/IRenderMesh.h"
#include "render/IRenderTexture.h"
#include "render/materials/Material.h"
#include "render/materials/TextureMap.h"

namespace Tolm {

namespace {

std::vector<std::uint8_t> compress(const void* data, std::size_t size) {
    uLongf bound = compressBound(static_cast<uLong>(size));
    std::vector<std::uint8_t> out(bound);
    // bound goes in as the capacity of out and comes back as the bytes written. A failure yields
    // an empty stream, which a later read of a non-zero size reports as false.
    if (compress2(out.data(), &bound, static_cast<const Bytef*>(data), static_cast<uLong>(size), 3) != Z_OK) return {};
    out.resize(bound);
    out.shrink_to_fit();
    return out;
}

bool inflateExactly(const std::vector<std::uint8_t>& stream, void* out, std::size_t size) {
    uLongf written = static_cast<uLongf>(size);
    // An empty mesh or part reads as success and leaves out untouched.
    if (size == 0) return true;
    // written starts as the capacity of out, so a longer stream fails instead of overrunning it. A
    // shorter one still returns Z_OK, which is why the size is compared too.
    return uncompress(static_cast<Bytef*>(out), &written, stream.data(), static_cast<uLong>(stream.size())) == Z_OK &&
           written == size;
}

}  // namespace

SceneTexture::~SceneTexture() { Tolm_render::deferredRelease(texture); }

Tolm_render::IRenderTexture* SceneTexture::getTexture(std::int32_t flags) {
    // Once the texture exists, the flags of later calls have no effect.
    if (texture) return texture;
    Tolm_render::IRender* render = Tolm_render::getRender();
    if (!render) return nullptr;
    if (render->getParams().renderMode == 4) flags |= 2;
    MemFile file(bytes.data(), static_cast<std::int32_t>(bytes.size()), kFileRead, name);
    texture = render->createTextureFromFile(&file, flags);
    loadFlags = flags;
    return texture;
}

SceneMaterial::~SceneMaterial() {
    Tolm_render::deferredRelease(material);
    for (const HeldTexture& held : textures) held.map->releaseTexture(held.texture);
}

SceneMesh::~SceneMesh() {
    Tolm_render::deferredRelease(renderMesh);
    delete queryGeometry;
}

QueryGeometry* QueryGeometry::create(const Vec3* positions, std::int32_t vertexCount,
                                     const std::int32_t* const* indices, const std::int32_t* indexCounts,
                                     std::int32_t partCount, const Matrix34& decode) {
    auto* geometry = new QueryGeometry();
    // Null positions force the count to 0, whatever vertexCount says.
    geometry->vertexCount = positions ? vertexCount : 0;
    geometry->decode = decode;
    geometry->positions = compress(positions, static_cast<std::size_t>(geometry->vertexCount) * sizeof(Vec3));
    geometry->parts.resize(static_cast<std::size_t>(partCount));
    for (std::int32_t p = 0; p < partCount; ++p) {
        Part& part = geometry->parts[static_cast<std::size_t>(p)];
        // Without positions there is nothing for the indices to name.
        part.indexCount = positions && indices[p] ? indexCounts[p] : 0;
        part.indices = compress(indices[p], static_cast<std::size_t>(part.indexCount) * sizeof(std::int32_t));
    }
    return geometry;
}

bool QueryGeometry::readPositions(Vec3* out) const {
    return inflateExactly(positions, out, static_cast<std::size_t>(vertexCount) * sizeof(Vec3));
}

bool QueryGeometry::readIndices(std::int32_t part, std::int32_t* out) const {
    if (part < 0 || static_cast<std::size_t>(part) >= parts.size()) return false;
    const Part& p = parts[static_cast<std::size_t>(part)];
    return inflateExactly(p.indices, out, static_cast<std::size_t>(p.indexCount) * sizeof(std::int32_t));
}

}  // namespace Tolm
