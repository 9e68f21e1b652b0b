/*
 * Runs a bare frame loop that pumps messages before each frame, so a close request seen there
 * still lets that frame finish.
 */
#include "app/ShellStandIns.h"

#include <SDL.h>

#include "app/Program.h"
#include "app/StopSignal.h"
#include "engine/frame/Engine.h"
#include "engine/frame/RenderView.h"
#include "engine/math/Screen.h"

namespace Tolm {

void loadStartupSettings() {}

void runSelectedMode() {
    // Divided as floats: 1280 by 720 gives about 1.78, not 1.
    screenAspect = static_cast<float>(renderViews[0].width) / static_cast<float>(renderViews[0].height);
    while (!closeRequested() && !stopRequested()) {
        pumpMessages();
        engine.beginFrame(&renderViews[0], 0);
        engine.endFrame(kFramePresent | kFrameUnused);
    }
}

}  // namespace Tolm
