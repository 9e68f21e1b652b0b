#pragma once
// Everything the map, its nodes and the lens flares hand to the engine in a frame or a tick:
// model draws, frame lights, post effects, 2D images and ambient sounds. The engine's form
// forwards each call; tests and tools put a recorder in its place.
#include <string>

#include "engine/math/Matrix34.h"
#include "engine/math/Vector.h"

namespace Tolm {
class Image;
class Object;
class Sound_Buffer;
}  // namespace Tolm
namespace Tolm_render {
class RenderEffect;
}

namespace Level {

class MapOutput {
public:
    virtual ~MapOutput() = default;
    // mask: one character per layer, '1' shows the layer; null shows every layer.
    virtual void drawModel(Tolm::Object& model, const Tolm::Matrix34& world, float frame, const char* mask,
                           float scale, const float colour[4]) = 0;
    virtual void addOmniLight(const Tolm::Vec3& position, const float colour[4], bool shadows, float range) = 0;
    virtual void addSpotLight(const Tolm::Vec3& position, const Tolm::Vec3& direction, const float colour[4],
                              bool shadows, float range, float inner, float outer) = 0;
    virtual void addDirectLight(const Tolm::Vec3& direction, const float colour[4], float distance, int splits,
                                float value) = 0;
    virtual void addEffect(Tolm_render::RenderEffect& effect) = 0;
    virtual void drawImage(Tolm::Image& image, float x, float y, float width, float height, const float colour[4],
                           int flags) = 0;
    // An ambient sound (streamed, ambient category), or null.
    virtual Tolm::Sound_Buffer* requestAmbientSound(const std::string& name) = 0;
    virtual void playAmbientSound(Tolm::Sound_Buffer& sound) = 0;
};

// Forwards to the scene frame, the engine's current render queue, the 2D images and the
// sound manager.
class EngineMapOutput final : public MapOutput {
public:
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
};

// The one the game uses.
MapOutput& engineMapOutput();

}  // namespace Level
