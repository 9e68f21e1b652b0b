#pragma once
// The engine as the screens' tests run it: one 1280x720 window (flags 0x102) over a recording
// renderer made for the run, which stopRecordingEngine shuts down and forgets.
#include <memory>

#include "frame/Engine.h"
#include "frame/FakeRender.h"

namespace Tolm::Test {

inline std::unique_ptr<RecordingRender>& recordingEngineRender() {
    static std::unique_ptr<RecordingRender> render;
    return render;
}

[[nodiscard]] inline bool startRecordingEngine() {
    recordingEngineRender() = std::make_unique<RecordingRender>();
    Engine::setRenderFactory([](const RenderParams&) -> Tolm_render::IRender* { return recordingEngineRender().get(); });
    engine.flags = 0x102;
    EngineConfig config;
    config.windows[0] = {nullptr, 1, 1280, 720, 1.0f, 0};
    return engine.start(config);
}

inline void stopRecordingEngine() {
    engine.shutdown();
    recordingEngineRender().reset();
    Engine::setRenderFactory(nullptr);
}

}  // namespace Tolm::Test
