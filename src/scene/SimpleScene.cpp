/*
 * Builds a scene from a model file, overlays a material file on it, draws it and tears it down.
 * Loading fills the scene through a builder, then applies material records by name, and only then
 * prepares shader programs. Drawing walks the node list, filters by layer and hands objects,
 * lights and effects to the frame collector. Nodes live in the scene's arena while the other
 * entries are separate heap objects, so destruction treats the two differently.
 */
#include "scene/SimpleScene.h"

#include <cstring>

#include "engine/files/IFile.h"
#include "loader/ChooseLoader.h"
#include "render/IRender.h"
#include "render/materials/Material.h"
#include "render/queue/IRenderQueue.h"
#include "scene/DefaultMaterialBuilder.h"
#include "scene/MaterialFile.h"
#include "scene/SceneBuilder.h"
#include "scene/SceneFrame.h"

namespace Tolm {

bool SimpleScene::load(IFile* file, const MaterialSource* materialSource, Loader::KeyReductionOptions* loaderOptions,
                       std::uint32_t flags) {
    if (!file) return false;
    name = file->name();
    SimpleScene_Internal::SimpleLoader builder(this, (flags & kKeepQueryGeometry) != 0);
    Tolm_render::IRender* render = Tolm_render::getRender();
    // Without a renderer the option word is 1, as for every render mode but 4.
    const int optionWord = render && render->getParams().renderMode == 4 ? 4 : 1;
    Loader::ModelLoader chosen =
        Loader::chooseModelLoader(file, optionWord, (flags & kReportTextures) != 0, loaderOptions);
    if (!chosen.loader || !chosen.loader->load(&builder)) return false;
    chosen = {};
    // A material file that breaks off does not fail the load: applyMaterialFile returns nothing,
    // and the model keeps what was applied so far.
    if (materialSource && materialSource->file && materialSource->textures) {
        applyMaterialFile(materialSource->file, *materialSource->textures);
    }
    // Comes after the material file, so that programs are requested for the descriptions it has
    // set.
    if ((flags & kPrepareMaterials) != 0 && render && render->getParams().preloadShaders) prepareMaterials();
    return true;
}

void SimpleScene::applyMaterialFile(IFile* materialFile, Tolm_render::ITextureMap& textureMap) {
    if (!materialFile) return;
    SimpleScene_Internal::MaterialFileReader reader(*materialFile);
    std::vector<std::string> names;
    // Past a broken header nothing tells where the records start; the reader stands wherever
    // the header broke, and a record read from there would be header bytes.
    if (!reader.readHeader(names)) return;
    for (const std::string& materialName : names) {
        // An empty name ends the list early.
        if (materialName.empty()) break;
        SceneMaterial* entry = nullptr;
        // With duplicate names the first entry in the list takes the record, and the others stay
        // as loaded.
        for (SceneMaterial* candidate : materials) {
            if (candidate->name == materialName) {
                entry = candidate;
                break;
            }
        }
        if (!entry || !entry->material) {
            SimpleScene_Internal::DummyMaterialBuilder skip;
            // The record is still read, into a builder that stands in for a material, because
            // records follow one another and the next name's record starts where this one ends.
            if (!reader.readRecord(materialName, skip)) return;
            continue;
        }
        Tolm_render::MaterialDesc desc;
        // The builder works on a copy of the current description, which reaches the material only
        // after the whole record was read. A cut record therefore leaves the material's
        // description as it was.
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
    // A second loop, so that every request is out before the first wait; in a single loop each
    // material would be waited for before the next was asked.
    for (SceneMaterial* entry : materials) {
        if (entry->material) entry->material->resolvePrograms();
    }
}

void SimpleScene::draw(const Matrix34& world, float time, const char* layerMask, const float colour[4],
                       const SceneOverride* overrides, int overrideCount, const BlendSource* sources,
                       int sourceCount) {
    using namespace SimpleScene_Internal;
    const std::size_t maskLength = layerMask ? std::strlen(layerMask) : 0;
    for (SimpleNode* node : nodes) {
        if (layerMask) {
            // The cast turns a negative layer into a huge index, so -1 becomes 4294967295 and
            // fails the length test. With the mask "101", layers 0 and 2 are drawn, while layer 1
            // and anything from 3 up are skipped.
            const auto layer = static_cast<std::uint32_t>(node->layer);
            if (layer >= maskLength || layerMask[layer] != '1') continue;
        }
        // The type value decides the static_cast, so a class must return the value that matches
        // it. Cameras, bones and plain nodes draw nothing themselves.
        switch (node->getType()) {
            case kObjectNode:
                SimpleFrame::addObject(static_cast<SimpleObject*>(node), world, time, colour, overrides, overrideCount,
                                       sources, sourceCount);
                break;
            case kLightNode: SimpleFrame::addLight(static_cast<SimpleLight*>(node), world, time, colour); break;
            case kEffectNode: {
                auto* effectNode = static_cast<SimpleEffect*>(node);
                // The stamp sits on the node, so several draws of this scene in one frame share it
                // and only the first queues the effect. It is queued without the world matrix,
                // time or colour of the draw.
                if (effectNode->lastQueuedFrame == SimpleFrame::frameCounter()) break;
                effectNode->lastQueuedFrame = SimpleFrame::frameCounter();
                if (effectNode->effect && SimpleFrame::queue()) SimpleFrame::queue()->addEffect(effectNode->effect);
                break;
            }
            default: break;
        }
    }
}

void SimpleScene::destroy() {
    for (SceneMaterial* material : materials) delete material;
    for (SceneTexture* texture : textures) delete texture;
    for (SceneMesh* mesh : meshes) delete mesh;
    for (BoneSet* skeleton : skeletons) delete skeleton;
    // Nodes were made by placement new in the arena, so they are destroyed by an explicit call and
    // never deleted. The virtual destructor also frees their strings and key vectors, which lie
    // outside the arena.
    for (SimpleScene_Internal::SimpleNode* node : nodes) node->~SimpleNode();
    textures.clear();
    materials.clear();
    meshes.clear();
    skeletons.clear();
    nodes.clear();
    layerNames.clear();
    // Must come after the node destructors, which still use this memory. With the lists cleared, a
    // second call, such as the one from the scene's own destructor, finds nothing to delete.
    arena.release();
}

}  // namespace Tolm
