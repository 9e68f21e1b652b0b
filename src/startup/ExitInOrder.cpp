#include "startup/ExitInOrder.h"

#include <cstdlib>

#include "bgloading/ZQ_BGLoader_tolm.h"
#include "frame/Engine.h"
#include "startup/EngineStatics.h"
#include "startup/ExitRelease.h"

namespace Tolm {

void stopInOrder() {
    // A load may still be building a model with the renderer's tables: the loader stops first.
    ZQ_BGLoader_tolm& loader = backgroundLoader();
    loader.stop();
    runExitReleases();
    loader.deleteDeviceResources();
    engine.shutdown();
}

void exitInOrder(int status) {
    stopInOrder();
    std::exit(status);
}

}  // namespace Tolm
