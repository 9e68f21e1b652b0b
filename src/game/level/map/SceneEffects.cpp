#include "game/level/map/SceneEffects.h"

#include "draw2d/Image.h"
#include "engine/files/PathLookup.h"
#include "game/level/map/MapOutput.h"
#include "render/DeferredRelease.h"
#include "render/effects/RenderEffect.h"
#include "startup/ExitRelease.h"

namespace Level {

namespace {
constexpr int kReserved = 20;
constexpr int kImmediateLoadFlags = 4;

// The effects in force stay until the next level's scene properties: at an orderly exit they
// and their images go back while the device still exists.
void releaseSceneEffects() { sceneEffects().releaseAll(); }
}  // namespace

SceneEffects::SceneEffects() {
    active_.reserve(kReserved);
    retired_.reserve(kReserved);
}

SceneEffects::~SceneEffects() { releaseAll(); }

void SceneEffects::releaseAll() {
    retire();
    for (SceneEffect& record : retired_)
        for (Tolm::Image* image : record.images) delete image;
    retired_.clear();
}

void SceneEffects::retire() {
    for (SceneEffect& record : active_) {
        if (record.effect != nullptr) Tolm_render::deferredRelease(record.effect);
        record.effect = nullptr;
        record.pending.clear();
        retired_.push_back(std::move(record));
    }
    active_.clear();
    frameDrawn_ = false;
}

void SceneEffects::create(const std::vector<EffectLine>& lines, const std::map<std::string, Tolm::Image*>& table) {
    if (!lines.empty()) Tolm::addExitRelease(&releaseSceneEffects);
    // The images this load reads, by path: a path named again shares the first one's image, which
    // the record that read it owns. The records of one load are retired together, so none of
    // them outlives the image.
    std::map<std::string, Tolm::Image*> loaded;
    for (const EffectLine& line : lines) {
        Tolm_render::RenderEffect* effect = Tolm_render::createEffect(line.name.c_str());
        if (effect == nullptr) continue;
        SceneEffect record;
        record.effect = effect;
        for (const EffectParamLine& param : line.params) {
            if (!param.texture) {
                effect->setValue(param.name.c_str(), param.values[0], param.values[1], param.values[2],
                                 param.values[3]);
                continue;
            }
            Tolm::Image* image = nullptr;
            const auto listed = table.find(param.path);
            const auto readBefore = loaded.find(param.path);
            if (listed != table.end()) {
                image = listed->second;
            } else if (readBefore != loaded.end()) {
                image = readBefore->second;
            } else if (!Tolm::acceptDataPath(param.path)) {
                // Refused once: a mention again finds it in the table without a picture.
                loaded[param.path] = nullptr;
            } else {
                image = new Tolm::Image;
                image->load(param.path.c_str(), kImmediateLoadFlags);
                record.images.push_back(image);
                loaded[param.path] = image;
            }
            const bool ready = image != nullptr && image->isReady();
            effect->setTexture(param.name.c_str(), ready ? image->texture() : nullptr);
            if (!ready && image != nullptr) record.pending.push_back({param.name, image});
        }
        active_.push_back(std::move(record));
    }
}

void SceneEffects::addToFrame(MapOutput& output) {
    frameDrawn_ = true;
    for (SceneEffect& record : active_)
        if (record.effect != nullptr) output.addEffect(*record.effect);
}

void SceneEffects::tick() {
    if (frameDrawn_) {
        for (SceneEffect& record : retired_)
            for (Tolm::Image* image : record.images) delete image;
        retired_.clear();
    }
    for (SceneEffect& record : active_) {
        for (auto it = record.pending.begin(); it != record.pending.end();) {
            if (it->image->isReady()) {
                record.effect->setTexture(it->parameter.c_str(), it->image->texture());
                it = record.pending.erase(it);
            } else {
                ++it;
            }
        }
    }
}

SceneEffects& sceneEffects() {
    // Never destroyed: images must not outlive the renderer's shutdown at exit.
    static auto* effects = new SceneEffects;
    return *effects;
}

}  // namespace Level
