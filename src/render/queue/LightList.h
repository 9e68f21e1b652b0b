#pragma once
// The per-queue light store of the light passes: the frame's lights filed by type. Its
// records point at the queue's QueuedLight records, which stay put until the queue resets.
#include <cstdint>
#include <vector>

#include "engine/math/Frustum.h"

namespace Tolm_render {

class RenderQueue;
struct QueuedLight;

class LightList {
public:
    // Files the light by type and writes its shadow views and their count (none for now:
    // the shadow views come with the light passes).
    void addLight(RenderQueue& queue, QueuedLight* light, Tolm::Frustum* views, int32_t* viewCount);
    void clear();

    [[nodiscard]] const std::vector<QueuedLight*>& sunLights() const { return sun_; }
    [[nodiscard]] const std::vector<QueuedLight*>& spotLights() const { return spot_; }
    [[nodiscard]] const std::vector<QueuedLight*>& pointLights() const { return point_; }

private:
    std::vector<QueuedLight*> sun_, spot_, point_;
};

// Requests the light programs ahead of use when preloading is on (nothing yet: the light
// programs come with the light passes).
void preloadLightPrograms();

}  // namespace Tolm_render
