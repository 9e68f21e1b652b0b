#include "render/queue/LightList.h"

#include "render/queue/QueueRecords.h"

namespace Tolm_render {

void LightList::addLight(RenderQueue&, QueuedLight* light, Tolm::Frustum*, int32_t* viewCount) {
    switch (light->desc.type) {
        case Tolm::LightDesc::Directional: sun_.push_back(light); break;
        case Tolm::LightDesc::Spot: spot_.push_back(light); break;
        default: point_.push_back(light); break;
    }
    if (viewCount) *viewCount = 0;
}

void LightList::clear() {
    sun_.clear();
    spot_.clear();
    point_.clear();
}

void preloadLightPrograms() {}

}  // namespace Tolm_render
