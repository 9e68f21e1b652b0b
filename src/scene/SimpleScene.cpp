#include "scene/SimpleScene.h"

#include "engine/files/IFile.h"
#include "loader/ChooseLoader.h"
#include "render/IRender.h"
#include "render/materials/Material.h"
#include "scene/DefaultMaterialBuilder.h"
#include "scene/MaterialFile.h"
#include "scene/SceneBuilder.h"

namespace Tolm {

bool SimpleScene::load(IFile* file, const MaterialSource* materialSource, Loader::KeyReductionOptions* loaderOptions,
                       std::uint32_t flags) {
    if (!file) return false;
    name = file->name();
    SimpleScene_Internal::SimpleLoader builder(this, (flags & kKeepQueryGeometry) != 0);
    Tolm_render::IRender* render = Tolm_render::getRender();
    const int optionWord = render && render->getParams().renderMode == 4 ? 4 : 1;
    Loader::ModelLoader chosen =
        Loader::chooseModelLoader(file, optionWord, (flags & kReportTextures) != 0, loaderOptions);
    if (!chosen.loader || !chosen.loader->load(&builder)) return false;
    chosen = {};
    if (materialSource && materialSource->file && materialSource->textures) {
        applyMaterialFile(materialSource->file, *materialSource->textures);
    }
    if ((flags & kPrepareMaterials) != 0 && render && render->getParams().preloadShaders) prepareMaterials();
    return true;
}

void SimpleScene::applyMaterialFile(IFile* materialFile, Tolm_render::ITextureMap& textureMap) {
    if (!materialFile) return;
    SimpleScene_Internal::MaterialFileReader reader(*materialFile);
    std::vector<std::string> names;
    reader.readHeader(names);
    for (const std::string& materialName : names) {
        // An empty name ends the list early.
        if (materialName.empty()) break;
        SceneMaterial* entry = nullptr;
        for (SceneMaterial* candidate : materials) {
            if (candidate->name == materialName) {
                entry = candidate;
                break;
            }
        }
        if (!entry || !entry->material) {
            SimpleScene_Internal::DummyMaterialBuilder skip;
            if (!reader.readRecord(materialName, skip)) return;
            continue;
        }
        Tolm_render::MaterialDesc desc;
        entry->material->getDesc(desc);
        SimpleScene_Internal::DefaultMaterialBuilder builder(*entry, desc, textureMap);
        if (!reader.readRecord(materialName, builder)) {
            // The textures the cut record loaded are released with the entry.
            return;
        }
        builder.finish();
        (void)entry->material->setDesc(desc);
    }
}

void SimpleScene::prepareMaterials() {
    for (SceneMaterial* entry : materials) {
        if (entry->material) entry->material->requestPrograms();
    }
    for (SceneMaterial* entry : materials) {
        if (entry->material) entry->material->resolvePrograms();
    }
}

void SimpleScene::destroy() {
    for (SceneMaterial* material : materials) delete material;
    for (SceneTexture* texture : textures) delete texture;
    for (SceneMesh* mesh : meshes) delete mesh;
    for (BoneSet* skeleton : skeletons) delete skeleton;
    for (SimpleScene_Internal::SimpleNode* node : nodes) node->~SimpleNode();
    textures.clear();
    materials.clear();
    meshes.clear();
    skeletons.clear();
    nodes.clear();
    layerNames.clear();
    arena.release();
}

}  // namespace Tolm
