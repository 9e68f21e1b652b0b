#pragma once
// What a spawn point's animation controller is given when its enemy appears: the model, the
// layers it shows and the clips (in model frames). The playing side of the controller builds
// on these.
#include <string>
#include <vector>

#include "game/combat/ai/Clips.h"

namespace Tolm {
class Object;
}

class AnimController {
public:
    void setModel(Tolm::Object* model) { model_ = model; }
    void setLayers(std::vector<std::string> layers) { layers_ = std::move(layers); }
    void setClips(std::vector<Clip> clips) { clips_ = std::move(clips); }

    Tolm::Object* model() const { return model_; }
    const std::vector<std::string>& layers() const { return layers_; }
    const std::vector<Clip>& clips() const { return clips_; }

private:
    Tolm::Object* model_ = nullptr;
    std::vector<std::string> layers_;
    std::vector<Clip> clips_;
};
