/*
 * Stands between a map and the output it had before: follow splices this object in, the overrides
 * forward their calls to output_, and shadowed omni and spot lights raise a counter that take
 * reads and clears.
 */
#include "ShadowedLightCount.h"

#include "game/level/map/ZqMap.h"

namespace XRoad {

void ShadowedLightCount::follow(Level::ZqMap& map) {
    // Makes repeated calls harmless: a second pass would otherwise store this object as its own
    // output_, and forwarding would recurse without end.
    if (&map.output() == this) return;
    // Must be saved before setOutput replaces it. The pointer does not own the output, which has
    // to outlive its use here.
    output_ = &map.output();
    map.setOutput(*this);
}

int ShadowedLightCount::take() {
    const int count = shadowed_;
    // Cleared so that no light is reported twice: after two shadowed lights, take gives 2, then 0.
    shadowed_ = 0;
    return count;
}

void ShadowedLightCount::drawModel(Tolm::Object& model, const Tolm::Matrix34& world, float frame, const char* mask,
                                   float scale, const float colour[4]) {
    output_->drawModel(model, world, frame, mask, scale, colour);
}

void ShadowedLightCount::addOmniLight(const Tolm::Vec3& position, const float colour[4], bool shadows, float range) {
    // Counts calls, not distinct lamps: one lamp handed over in three passes between takes adds
    // three.
    if (shadows) ++shadowed_;
    output_->addOmniLight(position, colour, shadows, range);
}

void ShadowedLightCount::addSpotLight(const Tolm::Vec3& position, const Tolm::Vec3& direction, const float colour[4],
                                      bool shadows, float range, float inner, float outer) {
    if (shadows) ++shadowed_;
    output_->addSpotLight(position, direction, colour, shadows, range, inner, outer);
}

// Carries no shadows flag, so it leaves the count alone.
void ShadowedLightCount::addDirectLight(const Tolm::Vec3& direction, const float colour[4], float distance, int splits,
                                        float value) {
    output_->addDirectLight(direction, colour, distance, splits, value);
}

void ShadowedLightCount::addEffect(Tolm_render::RenderEffect& effect) { output_->addEffect(effect); }

void ShadowedLightCount::drawImage(Tolm::Image& image, float x, float y, float width, float height,
                                   const float colour[4], int flags) {
    output_->drawImage(image, x, y, width, height, colour, flags);
}

Tolm::Sound_Buffer* ShadowedLightCount::requestAmbientSound(const std::string& name) {
    return output_->requestAmbientSound(name);
}

void ShadowedLightCount::playAmbientSound(Tolm::Sound_Buffer& sound) { output_->playAmbientSound(sound); }

}  // namespace XRoad
