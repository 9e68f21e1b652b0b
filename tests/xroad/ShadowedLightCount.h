#pragma once
// Counts the lamps a level's map hands to the engine with their own shadows (the extra shadows
// of the start-up settings), passing everything on to the map's own output unchanged.
#include "game/level/map/MapOutput.h"

namespace Level {
class ZqMap;
}

namespace XRoad {

class ShadowedLightCount final : public Level::MapOutput {
public:
    // Puts the count between the map and its output, unless it is there already.
    void follow(Level::ZqMap& map);
    // The shadowed omni and spot lights handed over since the last take.
    int take();

    void drawModel(Tolm::Object& model, const Tolm::Matrix34& world, float frame, const char* mask, float scale,
                   const float colour[4]) override;
    void addOmniLight(const Tolm::Vec3& position, const float colour[4], bool shadows, float range) override;
    void addSpotLight(const Tolm::Vec3& position, const Tolm::Vec3& direction, const float colour[4], bool shadows,
                      float range, float inner, float outer) override;
    void addDirectLight(const Tolm::Vec3& direction, const float colour[4], float distance, int splits,
                        float value) override;
    void addEffect(Tolm_render::RenderEffect& effect) override;
    void drawImage(Tolm::Image& image, float x, float y, float width, float height, const float colour[4],
                   int flags) override;
    Tolm::Sound_Buffer* requestAmbientSound(const std::string& name) override;
    void playAmbientSound(Tolm::Sound_Buffer& sound) override;

private:
    Level::MapOutput* output_ = &Level::engineMapOutput();
    int shadowed_ = 0;
};

}  // namespace XRoad
