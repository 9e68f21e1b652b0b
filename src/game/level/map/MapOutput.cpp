/*
 * Hands a frame's draws, lights, effects and images, and a level's ambient sounds, straight to the
 * engine, keeping no state of its own. Callers hold a MapOutput, so the same map code runs against
 * this form or another. Sounds take two steps: the request yields a buffer that the caller keeps
 * and later passes back to play.
 */
#include "game/level/map/MapOutput.h"

#include "audio/manager/SoundManager.h"
#include "draw2d/Image.h"
#include "frame/Engine.h"
#include "render/queue/IRenderQueue.h"
#include "scene/SceneFrame.h"
#include "scene/object/Object.h"

namespace Level {

namespace {
// Shared by request and play, so a sound is fetched and played under the same category.
constexpr int kAmbientCategory = 8;
}  // namespace

void EngineMapOutput::drawModel(Tolm::Object& model, const Tolm::Matrix34& world, float frame, const char* mask,
                                float scale, const float colour[4]) {
    model.draw(&world, frame, mask, scale, colour[0], colour[1], colour[2], colour[3], nullptr, 0);
}

void EngineMapOutput::addOmniLight(const Tolm::Vec3& position, const float colour[4], bool shadows, float range) {
    Tolm::addOmniLight(position, colour, shadows, range);
}

void EngineMapOutput::addSpotLight(const Tolm::Vec3& position, const Tolm::Vec3& direction, const float colour[4],
                                   bool shadows, float range, float inner, float outer) {
    Tolm::addSpotLight(position, direction, colour, shadows, range, inner, outer);
}

void EngineMapOutput::addDirectLight(const Tolm::Vec3& direction, const float colour[4], float distance, int splits,
                                     float value) {
    Tolm::addDirectLight(direction, colour, distance, splits, value);
}

void EngineMapOutput::addEffect(Tolm_render::RenderEffect& effect) {
    // With no current queue the effect is dropped for this call; nothing keeps it for a later
    // frame.
    if (Tolm::engine.currentQueue != nullptr) Tolm::engine.currentQueue->addEffect(&effect);
}

void EngineMapOutput::drawImage(Tolm::Image& image, float x, float y, float width, float height,
                                const float colour[4], int flags) {
    image.drawRect(x, y, width, height, colour[0], colour[1], colour[2], colour[3], 0.0f, nullptr, flags);
}

Tolm::Sound_Buffer* EngineMapOutput::requestAmbientSound(const std::string& name) {
    SoundRequest request;
    request.name = name;
    request.category = kAmbientCategory;
    request.loadFlags = SoundRequest::kStreamed;
    return SoundManager::instance()->getSound(request);
}

void EngineMapOutput::playAmbientSound(Tolm::Sound_Buffer& sound) {
    SoundManager::instance()->play(&sound, kAmbientCategory, 1.0f, false, 1.0f);
}

MapOutput& engineMapOutput() {
    // Built on the first call and kept until exit, so a map may store its address.
    static EngineMapOutput output;
    return output;
}

}  // namespace Level
