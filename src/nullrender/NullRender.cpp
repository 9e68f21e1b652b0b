/*
 * Answers render calls without a device: each successful create call returns a heap object holding
 * copies of what it was made from, which a test can inspect. The default constructor makes the
 * object the current renderer and the destructor puts the previous one back, so nested renderers
 * must go in reverse order of creation. The create calls log their names through record(), whose
 * mutex also guards the copy returned by calls().
 */
#include "nullrender/NullRender.h"

#include <algorithm>
#include <cstring>

#include "engine/files/IFile.h"
#include "loader/Records.h"

namespace Tolm_render {

void NullMesh::getInfo(int32_t& vertices, int32_t& partCount, uint32_t& usageMask) const {
    vertices = vertexCount;
    partCount = static_cast<int32_t>(parts.size());
    usageMask = 1;
}

// Three indices make a triangle and a remainder is dropped, so 7 indices count as 2. An unknown
// part has 0 triangles.
int32_t NullMesh::getPartTriangleCount(int32_t part) const {
    if (part < 0 || static_cast<std::size_t>(part) >= parts.size()) return 0;
    return static_cast<int32_t>(parts[static_cast<std::size_t>(part)].size() / 3);
}

void NullMesh::readIndices(int32_t part, int32_t* destination) {
    if (part < 0 || static_cast<std::size_t>(part) >= parts.size()) return;
    std::copy(parts[static_cast<std::size_t>(part)].begin(), parts[static_cast<std::size_t>(part)].end(), destination);
}

void NullMesh::readIndices16(int32_t part, int16_t* destination) {
    if (part < 0 || static_cast<std::size_t>(part) >= parts.size()) return;
    // Keeps the low 16 bits: index 40000 is stored as -25536 and reads back as 40000 when taken as
    // unsigned.
    for (int32_t index : parts[static_cast<std::size_t>(part)]) *destination++ = static_cast<int16_t>(index);
}

// Callers can pass null first to learn the count, then pass an array of at least that size.
int NullMaterial::getParams(MaterialParam* out) {
    if (out) std::copy(desc.params.begin(), desc.params.end(), out);
    return static_cast<int>(desc.params.size());
}

void NullEffect::setValue(const char* parameter, float x, float y, float z, float w) {
    values[parameter] = {x, y, z, w};
}

NullRender::NullRender() : previous_(getRender()) { setRender(this); }

NullRender::NullRender(NotInstalled) : installed_(false) {}

NullRender::~NullRender() {
    if (installed_) setRender(previous_);
}

void NullRender::record(const char* call) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.emplace_back(call);
}

std::vector<std::string> NullRender::calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}

Material* NullRender::createMaterial(const MaterialDesc& desc) {
    record("createMaterial");
    return new NullMaterial(desc);
}

IRenderTexture* NullRender::createTextureFromFile(Tolm::IFile* file, int32_t flags) {
    record("createTextureFromFile");
    if (!file) return nullptr;
    // Matches any part of the name, so "wall" also fails "brick_wall.dds". The call is already
    // recorded by then.
    if (!failingTextureName.empty() && std::strstr(file->name(), failingTextureName.c_str())) return nullptr;
    auto* texture = new NullTexture();
    texture->fileName = file->name();
    texture->loadFlags = flags;
    const int64_t size = file->size();
    if (size > 0) {
        texture->fileBytes.resize(static_cast<std::size_t>(size));
        file->seek(0);
        // Trims the buffer to what was read: 60 bytes of a 100-byte file leave 60, and a negative
        // result leaves none.
        texture->fileBytes.resize(static_cast<std::size_t>(
            std::max<int64_t>(0, file->read(texture->fileBytes.data(), static_cast<int32_t>(size)))));
    }
    return texture;
}

IRenderTexture* NullRender::createTexture(const TextureDesc& desc) {
    record("createTexture");
    auto* texture = new NullTexture();
    texture->desc = desc;
    return texture;
}

IRenderMesh* NullRender::createMesh(const Loader::MeshData& data) {
    record("createMesh");
    auto* mesh = new NullMesh();
    const int32_t count = std::max(0, data.vertexCount);
    mesh->vertexCount = count;
    if (data.positions) mesh->positions.assign(data.positions, data.positions + count);
    if (data.tangents) mesh->tangents.assign(data.tangents, data.tangents + count);
    if (data.boneIndices && data.bonesPerVertex > 0) {
        mesh->bonesPerVertex = data.bonesPerVertex;
        // Holds bonesPerVertex floats for each vertex, so 3 vertices with 4 bones give 12.
        mesh->boneIndices.assign(data.boneIndices, data.boneIndices + static_cast<std::size_t>(count) * data.bonesPerVertex);
    }
    for (int32_t p = 0; data.parts && p < data.partCount; ++p) {
        const Loader::MeshPart& part = data.parts[p];
        // A part with a negative count is kept as an empty one, so part numbers still match
        // data.parts.
        mesh->parts.emplace_back(part.indices, part.indices + std::max(0, part.count));
    }
    return mesh;
}

RenderEffect* NullRender::createEffect(const char* name) {
    record("createEffect");
    static const char* const known[] = {"Fog",         "Ambient",    "SSAO",           "Glow",        "Blur",
                                        "MotionBlur",  "MotionBlur2", "ColorCorrection", "DepthOfField"};
    for (const char* effect : known) {
        // Passes the literal and not the caller's name, because the effect needs a string that
        // outlives it.
        if (std::strcmp(effect, name) == 0) return new NullEffect(effect);
    }
    return nullptr;
}

}  // namespace Tolm_render
