#include "startup/ExitInOrder.h"

#include <cstdlib>

#include "audio/StreamQueue.h"
#include "audio/VoicePool.h"
#include "bgloading/ZQ_BGLoader_tolm.h"
#include "frame/Engine.h"
#include "startup/EngineStatics.h"
#include "startup/ExitRelease.h"

namespace Tolm {

namespace {
// Stream threads see their voice stopped within a block's wait (10 ms); this bounds a stuck one.
constexpr int kStreamEndMs = 2000;
}  // namespace

void stopInOrder() {
    // A load may still be building a model with the renderer's tables: the loader stops first.
    ZQ_BGLoader_tolm& loader = backgroundLoader();
    loader.stop();
    // The streams read their files through the file system, which goes with the statics.
    stopAllVoices();
    (void)StreamQueue::waitUntilNoneRun(kStreamEndMs);
    runExitReleases();
    loader.deleteDeviceResources();
    engine.shutdown();
}

void exitInOrder(int status) {
    stopInOrder();
    std::exit(status);
}

}  // namespace Tolm
