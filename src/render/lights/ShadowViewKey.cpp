/*
 * Turns everything one shadow view's drawing depends on into a flat list of words, so that two
 * views can be compared word by word. shadowViewKey writes a head for the view, then writeCaster
 * appends a block for each caster that has a mesh, calling writeAlphaTest for alpha-tested ones.
 * All of them append through one KeyWriter, so the order of the writes is the layout of the key. A
 * false from any helper ends the key early, and the words already written then name nothing.
 */
#include "render/lights/ShadowViewKey.h"

#include <algorithm>
#include <cstring>

#include "platform/gpu/Texture.h"
#include "render/DX9Context.h"
#include "render/RenderMesh.h"
#include "render/UnmanagedResource.h"
#include "render/materials/Material.h"
#include "render/programs/MeshPassPrograms.h"
#include "render/programs/ProgramBinding.h"
#include "render/queue/RenderCamera.h"
#include "render/shaders/ShaderProgram.h"

namespace Tolm_render {

namespace {

// Variant bits of the shadow program: skinned, swaying.
constexpr int kSkinnedBit = 2;
constexpr int kSwayBit = 8;

class KeyWriter {
public:
    // Clearing here lets the caller reuse one vector. The writer keeps only a reference, so the
    // vector must outlive it.
    explicit KeyWriter(std::vector<uint32_t>& key) : key_(key) { key_.clear(); }
    void word(uint32_t value) { key_.push_back(value); }
    // Low half first: 0x100000002 goes in as 2, then 1.
    void wide(uint64_t value) {
        word(static_cast<uint32_t>(value));
        word(static_cast<uint32_t>(value >> 32));
    }
    // Floats go in by their bits: a draw from the same bits gives the same depths.
    void floats(const float* values, std::size_t count) {
        // The size is taken before the resize and the data pointer after it, because growing the
        // vector may move its storage.
        const std::size_t at = key_.size();
        key_.resize(at + count);
        std::memcpy(key_.data() + at, values, count * sizeof(float));
    }

private:
    std::vector<uint32_t>& key_;
};

// The alpha-tested texture's content and the reference; false when it cannot be named.
bool writeAlphaTest(KeyWriter& out, const Material& material, const DrawItem& item, float seconds) {
    const MaterialParam* diffuse = materialOrOverride(material.featureParam("TexDiffuse"), item.parameters, "TexDiffuse");
    // Without a texture to bind the program would sample whatever the unit held last.
    if (diffuse == nullptr || diffuse->type != MaterialParam::kTexture) return false;
    bool srgb = false;
    const Tolm::Gpu::BaseTexture* texture = deviceTextureOf(diffuse->texture.current(seconds), &srgb);
    if (texture != nullptr) {
        if ((texture->usage() & (Tolm::Gpu::Usage::RenderTarget | Tolm::Gpu::Usage::DepthStencil)) != 0) return false;
        out.wide(reinterpret_cast<uintptr_t>(texture));
        // An address can be used again once its object is gone, so the serial goes in beside it.
        out.wide(texture->contentSerial());
    } else {
        // The zeros keep the block the same length whether or not there is a device texture.
        out.wide(0);
        out.wide(0);
    }
    out.word(srgb ? 1u : 0u);
    const float reference = material.alphaReference();
    out.floats(&reference, 1);
    return true;
}

bool writeCaster(KeyWriter& out, const DrawItem& item, int directionFlag, const float time[4]) {
    const Material* material = shadowMaterial(item.material);
    const int variant = shadowVariant(item.mesh->streamFlags[1], material, directionFlag);
    // Culling comes from the item's own material, not from the one shadowMaterial returned, which
    // may be null here.
    const bool twoSided = item.material != nullptr && (item.material->flags() & kMaterialTwoSided) != 0;
    out.wide(reinterpret_cast<uintptr_t>(item.mesh));
    out.wide(item.mesh->contentSerial());
    out.word(static_cast<uint32_t>(item.part));
    out.word(static_cast<uint32_t>(variant));
    out.word(twoSided ? 1u : 0u);
    // With the 12 placement floats a plain caster takes 19 words: 2 + 2 for the mesh, 3 single
    // words and these.
    out.floats(item.world.data(), 12);
    if ((variant & kSkinnedBit) != 0) {
        const BonePalette* bones = item.bones;
        if (bones == nullptr || bones->bones == nullptr || bones->boneCount <= 0) return false;
        // Bones past kMaxShaderBones are left out. Each remaining one adds 12 words, so 3 bones
        // add 36 after their count.
        const int count = std::min(bones->boneCount, kMaxShaderBones);
        out.word(static_cast<uint32_t>(count));
        out.floats(bones->bones[0].data(), static_cast<std::size_t>(count) * 12);
    }
    // Only time[0] is passed, to pick the frame of an animated texture. The time itself is not
    // written, so the key holds still while the frame does.
    if (material != nullptr && material->drawClass() == kClassAlphaTest && !writeAlphaTest(out, *material, item, time[0])) {
        return false;
    }
    if ((variant & kSwayBit) != 0) {
        const MaterialParam* sway = material != nullptr ? material->featureParam("VertexDeformParams") : nullptr;
        if (sway == nullptr || sway->type != MaterialParam::kFloat4) return false;
        out.floats(sway->vector, 4);
        // Writing the time makes the key of a swaying caster differ whenever the time does.
        out.floats(time, 4);
    }
    return true;
}

}  // namespace

bool shadowViewKey(const ShadowCasterBuckets& casters, const RenderCamera& camera, const ScreenRect& cell,
                   int directionFlag, const float time[4], std::vector<uint32_t>& key) {
    KeyWriter out(key);
    out.wide(UnmanagedResource::lossCount());
    out.word(static_cast<uint32_t>(shaderGeneration()));
    out.word(static_cast<uint32_t>(directionFlag));
    const int32_t rect[4] = {cell.x0, cell.y0, cell.x1, cell.y1};
    // The head is 39 words long: 4 for loss count, generation and direction, 4 edges, then 12, 16
    // and 3 floats.
    for (const int32_t edge : rect) out.word(static_cast<uint32_t>(edge));
    out.floats(camera.view.data(), 12);
    out.floats(camera.depthViewProjection.data(), 16);
    const Tolm::Vec3& p = camera.frustum.position;
    const float position[3] = {p.x, p.y, p.z};
    out.floats(position, 3);
    for (const auto& bucket : casters.buckets) {
        for (const ShadowCasterBuckets::Entry& entry : bucket) {
            const DrawItem& item = entry.caster->item;
            // This test must come before writeCaster, which reads through the mesh pointer at
            // once.
            if (item.mesh == nullptr) continue;
            if (!writeCaster(out, item, directionFlag, time)) return false;
        }
    }
    return true;
}

}  // namespace Tolm_render
