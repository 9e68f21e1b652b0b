#include "render/queue/QueuePreload.h"

#include "render/DX9Context.h"
#include "render/queue/LightList.h"
#include "render/shaders/GlobalDefines.h"

namespace Tolm_render {

namespace {

void preloadAll(ShaderVariantDesc* variants) {
    if (variants == nullptr) return;
    for (int v = 0; v < variants->variantCount() && precacheShaders(); ++v) (void)variants->get(v);
}

void preload(ShaderProgramDesc* program) {
    if (program != nullptr && precacheShaders()) (void)program->get();
}

}  // namespace

void preloadQueuePrograms() {
    if (dx9Context != nullptr) {
        // The database answers every request at once, so requesting, waiting and recording the
        // ready programs is one step per program here.
        const BuiltinProgramDescs& programs = dx9Context->programs();
        preload(programs.fill.get());
        preload(programs.depthReload.get());
        preload(programs.depthNormalDownsample.get());
        preload(programs.geometry.get());
        preload(programs.line.get());
        preloadAll(programs.zPass.get());
        preload(programs.copy.get());
        preloadAll(programs.simpleDeferred.get());
        preloadAll(programs.quad3D.get());
    }
    preloadLightPrograms();
}

}  // namespace Tolm_render
