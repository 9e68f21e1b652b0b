#include "startup/EngineStatics.h"

#include "audio/VoiceDestructor.h"
#include "bgloading/ZQ_BGLoader_tolm.h"
#include "draw2d/Image.h"
#include "engine/core/Log.h"
#include "engine/core/StaticOrder.h"
#include "engine/core/TaskRunner.h"
#include "engine/files/FileSystem.h"
#include "frame/Engine.h"
#include "render/RenderView.h"
#include "input/Devices.h"
#include "input/Input.h"
#include "render/RenderParams.h"
#include "render/materials/TextureMap.h"
#include "render/shaders/NamePool.h"
#include "render/shaders/ShaderDatabase.h"
#include "render/shaders/ShaderDeclMap.h"

namespace Tolm {

namespace {

// Each entry builds its lazily made singletons in turn: function-local statics are destroyed
// in the reverse order of their construction, so this fixes both orders among them and the
// owners' objects of the entries around them.
struct Step {
    Step(const char* name, void (*build)()) : note((build(), name)) {}
    StaticNote note;
};

TOLM_STATIC_ORDER(kBackgroundLoader) Step loaderStep("background loader", [] { backgroundLoader(); });
TOLM_STATIC_ORDER(kBackgroundLoader) Step loggerStep("logger", [] { engineLog->levelOff[4] = true; });
// The loader's worker opens files until it is joined, so the file system outlives it.
TOLM_STATIC_ORDER(kBackgroundLoader) Step filesStep("file system", [] { FileSystem::instance(); });
TOLM_STATIC_ORDER(kImageManager) Step imagesStep("image manager", [] { ImageManager::instance(); });
TOLM_STATIC_ORDER(kAudio) Step audioStep("voice destructor", [] { voiceDestructor(); });
TOLM_STATIC_ORDER(kRenderer) Step rendererStep("renderer tables", [] {
    Tolm_render::ShaderDeclMap::instance();
    Tolm_render::renderNamePool();
    Tolm_render::ShaderDatabase::instance();
});
TOLM_STATIC_ORDER(kSceneFrame) Step textureStep("texture map", [] { Tolm_render::TextureMap::instance(); });

// Built last, so its destroyer runs before every other one of the list: every thread that may
// still use those objects stops here first. The task runners are not among them: their own
// destroyers stop them, after the loader that may hand them work.
struct ThreadsStop {
    ~ThreadsStop() {
        backgroundLoader().stop();
        voiceDestructor().stop();
        // What the screens still hold (an exit from inside a screen) gives its textures back
        // now: the image manager goes before the loader's own data.
        backgroundLoader().stopAndDeleteResources();
    }
    StaticNote note{"threads stop"};
};
TOLM_STATIC_ORDER(kThreadsStop) ThreadsStop threadsStop;

}  // namespace

// The engine's own files define their objects at their entries; these references link those
// files into every program that has this list.
struct LinkedObjects {
    const void* objects[4];
    InputQueue& (*queue)();
    void (*devices)();
};
extern const LinkedObjects engineObjectLinks;
const LinkedObjects engineObjectLinks{{&frameTaskRunner, &engine, &renderParams, renderViews}, &inputQueue, &pollXInput};

ZQ_BGLoader_tolm& backgroundLoader() {
    static ZQ_BGLoader_tolm loader;
    static const bool installed = (setBackgroundSounds(&loader), true);
    (void)installed;
    return loader;
}


}  // namespace Tolm
