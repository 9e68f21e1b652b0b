/*
 * Collects one record's properties and parameters in next_ while the description keeps its old
 * contents, so an empty texture path can still find its old parameter there. Loads add holds to
 * the scene material's texture list at once; finish then drops the holds of replaced textures and
 * moves next_ into the description, so it has to run last. In render mode 4 the shader property is
 * substituted and parameters are filtered by name.
 */
#include "scene/DefaultMaterialBuilder.h"

#include <algorithm>
#include <cstring>

#include "render/IRender.h"
#include "render/materials/MaterialTextureLoader.h"
#include "render/materials/TextureMap.h"
#include "render/shaders/NamePool.h"
#include "scene/SceneResources.h"

namespace Tolm::SimpleScene_Internal {

namespace {

// Frames equal to the main texture are skipped, so one binding does not hold or release that
// texture twice over; null frames are passed over too.
void forEachTexture(const Tolm_render::MaterialTexture& binding, auto&& visit) {
    if (binding.texture) visit(binding.texture);
    for (Tolm_render::IRenderTexture* frame : binding.frames) {
        if (frame && frame != binding.texture) visit(frame);
    }
}

}  // namespace

DefaultMaterialBuilder::DefaultMaterialBuilder(SceneMaterial& entry, Tolm_render::MaterialDesc& desc,
                                               Tolm_render::ITextureMap& textures)
    : entry_(entry), desc_(desc), textures_(textures) {
    Tolm_render::IRender* render = Tolm_render::getRender();
    emulation_ = render && render->getParams().renderMode == 4;
}

void DefaultMaterialBuilder::begin(const char*, const char* shaderName) {
    entry_.shaderName = shaderName;
    next_.params.clear();
}

void DefaultMaterialBuilder::setProperty(const char* key, const char* value) {
    if (emulation_ && std::strcmp(key, "shader") == 0) value = "tolm_3d_emu_3ds.fx";
    next_.properties.emplace_back(key, value);
}

void DefaultMaterialBuilder::addVector(const char* name, const float value[4]) {
    if (emulation_ && std::strcmp(name, "MatColor") != 0) return;
    Tolm_render::MaterialParam param;
    param.name = Tolm_render::renderNamePool().intern(name);
    std::copy(value, value + 4, param.vector);
    next_.params.push_back(param);
}

void DefaultMaterialBuilder::addTexture(const char* name, const char* path, std::int32_t flags,
                                        std::int32_t frameCount) {
    if (emulation_) {
        static const char* const accepted[] = {"TexDiffuse", "TexSelf", "TexEnv", "TexLightMap", "TexSpecularColor"};
        if (std::none_of(std::begin(accepted), std::end(accepted),
                         [name](const char* a) { return std::strcmp(a, name) == 0; })) {
            return;
        }
    }
    // The old parameter is copied whole, and its textures go into kept_ so that finish leaves
    // their holds alone. With no old texture of this name the parameter is left out.
    if (path[0] == '\0') {
        for (const Tolm_render::MaterialParam& old : desc_.params) {
            if (old.type == Tolm_render::MaterialParam::kTexture && old.name && std::strcmp(old.name, name) == 0) {
                next_.params.push_back(old);
                forEachTexture(old.texture, [this](Tolm_render::IRenderTexture* t) { kept_.push_back(t); });
                return;
            }
        }
        return;
    }
    Tolm_render::IRender* render = Tolm_render::getRender();
    Tolm_render::MaterialParam param;
    param.name = Tolm_render::renderNamePool().intern(name);
    param.type = Tolm_render::MaterialParam::kTexture;
    param.texture.flags = flags;
    param.texture.frameCount = frameCount;
    // The parameter goes in before loading because getTextureFlags is given next_ and the
    // parameter's index, here the last one.
    next_.params.push_back(param);
    const std::int32_t loadFlags =
        render ? render->getTextureFlags(next_, static_cast<std::int32_t>(next_.params.size() - 1)) : 0;
    Tolm_render::MaterialParam& added = next_.params.back();
    bool loaded = Tolm_render::loadMaterialTexture(added.texture, path, loadFlags, textures_);
    if (!loaded && render) {
        const std::string missing = "[ABS]" + render->getParams().name + "/textures/missing.png";
        loaded = Tolm_render::loadMaterialTexture(added.texture, missing.c_str(), loadFlags, textures_);
    }
    // When the substitute fails as well, or there is no renderer to name its folder, the parameter
    // is taken out again, so a failed load leaves no entry behind.
    if (!loaded) {
        next_.params.pop_back();
        return;
    }
    forEachTexture(added.texture, [this](Tolm_render::IRenderTexture* t) { entry_.textures.push_back({t, &textures_}); });
}

void DefaultMaterialBuilder::finish() {
    for (const Tolm_render::MaterialParam& old : desc_.params) {
        if (old.type != Tolm_render::MaterialParam::kTexture) continue;
        forEachTexture(old.texture, [this](Tolm_render::IRenderTexture* t) {
            if (std::find(kept_.begin(), kept_.end(), t) != kept_.end()) return;
            // New holds were appended, so the search meets the old one first: a texture both old
            // and newly loaded is listed twice, loses one hold here and keeps the other.
            auto held = std::find_if(entry_.textures.begin(), entry_.textures.end(),
                                     [t](const SceneMaterial::HeldTexture& h) { return h.texture == t; });
            if (held == entry_.textures.end()) return;
            // Read before the erase, which invalidates held.
            Tolm_render::ITextureMap* map = held->map;
            entry_.textures.erase(held);
            map->releaseTexture(t);
        });
    }
    desc_.params = std::move(next_.params);
    desc_.properties = std::move(next_.properties);
}

}  // namespace Tolm::SimpleScene_Internal
