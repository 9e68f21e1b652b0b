#include "render/queue/QueuePreload.h"

#include "render/queue/LightList.h"

namespace Tolm_render {

void preloadQueuePrograms() { preloadLightPrograms(); }

}  // namespace Tolm_render
