/*
 * Makes materials and meshes with new and fills them from their descriptions, while textures come
 * from the global device context, which must exist by then. The fill results are dropped, so a
 * caller gets an object back whatever they report.
 */
#include "DeviceRender.h"

#include "render/DX9Context.h"
#include "render/RenderMesh.h"
#include "render/RenderTexture.h"
#include "render/materials/Material.h"

namespace Tolm_render::Test {

Material* DeviceRender::createMaterial(const MaterialDesc& desc) {
    auto* material = new Material();
    (void)material->readDesc(desc);
    return material;
}

IRenderTexture* DeviceRender::createTextureFromFile(Tolm::IFile* file, int32_t flags) {
    return dx9Context->createTextureFromFile(file, flags);
}

IRenderTexture* DeviceRender::createTexture(const TextureDesc& desc) {
    return dx9Context->createTexture(desc.type, desc.format, desc.flags, desc.width, desc.height, "Memory");
}

IRenderMesh* DeviceRender::createMesh(const Loader::MeshData& data) {
    auto* mesh = new RenderMesh();
    (void)mesh->build(data);
    return mesh;
}

}  // namespace Tolm_render::Test
