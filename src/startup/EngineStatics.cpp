#include "startup/EngineStatics.h"

#include "audio/VoiceDestructor.h"
#include "bgloading/ZQ_BGLoader_tolm.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/files/FileSystem.h"
#include "render/materials/TextureMap.h"
#include "render/shaders/NamePool.h"
#include "render/shaders/ShaderDatabase.h"
#include "render/shaders/ShaderDeclMap.h"

namespace Tolm {

namespace {

std::vector<std::string>& steps() {
    static auto* list = new std::vector<std::string>;
    return *list;
}

class EngineStatics {
public:
    EngineStatics() {
        // Function-local statics are destroyed in the reverse order of their construction, so
        // building them here in turn fixes both orders.
        step("background loader", [] { backgroundLoader(); });
        step("logger", [] { engineLog->levelOff[4] = true; });
        // The loader's worker opens files until it is joined, so the file system outlives it.
        step("file system", [] { FileSystem::instance(); });
        step("voice destructor", [] { voiceDestructor(); });
        step("first clock reading", [] { clock(); });
        step("shader declarations", [] { Tolm_render::ShaderDeclMap::instance(); });
        step("render name pool", [] { Tolm_render::renderNamePool(); });
        step("shader database", [] { Tolm_render::ShaderDatabase::instance(); });
        step("texture map", [] { Tolm_render::TextureMap::instance(); });
    }
    // Runs before the destroyers of everything the constructor built (it completes after
    // them): every thread that may use those objects stops here first.
    ~EngineStatics() {
        backgroundLoader().stop();
        voiceDestructor().stop();
    }

private:
    template <class Build>
    static void step(const char* name, Build build) {
        build();
        steps().push_back(name);
    }
};

// Before every initialiser of default priority, in whichever file it is.
__attribute__((init_priority(101))) EngineStatics engineStatics;

}  // namespace

ZQ_BGLoader_tolm& backgroundLoader() {
    static ZQ_BGLoader_tolm loader;
    static const bool installed = (setBackgroundSounds(&loader), true);
    (void)installed;
    return loader;
}

const std::vector<std::string>& staticConstructionOrder() { return steps(); }

}  // namespace Tolm
