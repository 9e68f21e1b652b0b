#pragma once
// The post effects of the scene property file in force, and those retired by the last load
// whose images wait for deletion: the device thread may still draw a frame that uses them, so
// an image goes only once a frame has been drawn after its effect was released. One list
// serves the process: a level's checkpoint copy shares it.
//
// Main thread only.
#include <map>
#include <string>
#include <vector>

#include "game/level/map/SceneProperties.h"

namespace Tolm {
class Image;
}
namespace Tolm_render {
class RenderEffect;
}

namespace Level {

class MapOutput;

struct SceneEffect {
    Tolm_render::RenderEffect* effect = nullptr;
    // Images this record made (loaded from paths the post-process table lacked); owned. Records
    // of the same load that name such a path again share the image.
    std::vector<Tolm::Image*> images;
    // Texture parameters whose image was not ready when the line was read; bound by the tick
    // once it is.
    struct Pending {
        std::string parameter;
        Tolm::Image* image = nullptr;
    };
    std::vector<Pending> pending;
};

class SceneEffects {
public:
    SceneEffects();
    ~SceneEffects();
    SceneEffects(const SceneEffects&) = delete;
    SceneEffects& operator=(const SceneEffects&) = delete;

    // Releases the effects in force (deferred) and keeps their images for deletion.
    void retire();
    // Retires the effects in force and deletes every retired image now: for the orderly exit,
    // after which the engine waits for the frame in flight before the device goes.
    void releaseAll();
    // Makes an effect per line the renderer knows; textures come from the table when listed,
    // else are loaded at once, each path once.
    void create(const std::vector<EffectLine>& lines, const std::map<std::string, Tolm::Image*>& table);
    // Hands every effect in force to the frame and notes that a frame was drawn.
    void addToFrame(MapOutput& output);
    // Deletes retired images once a frame was drawn, and binds textures that became ready.
    void tick();
    void clearFrameDrawn() { frameDrawn_ = false; }

    const std::vector<SceneEffect>& active() const { return active_; }
    const std::vector<SceneEffect>& retired() const { return retired_; }

private:
    std::vector<SceneEffect> active_;
    std::vector<SceneEffect> retired_;
    bool frameDrawn_ = false;
};

SceneEffects& sceneEffects();

}  // namespace Level
