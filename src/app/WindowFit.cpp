/*
 * Shrinks an asked window size to what the display and the device allow. One function does the
 * arithmetic on bounds passed in; the other gathers those bounds from SDL and the Gpu layer, calls
 * it, and logs a warning if the size changed. A display that cannot be asked leaves only the
 * device's limits.
 */
#include "app/WindowFit.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/Log.h"
#include "platform/gpu/TargetLimit.h"

namespace Tolm {

WindowSize fitWindowSize(WindowSize asked, int largestWidth, int largestHeight, uint64_t largestPixels) {
    int64_t width = asked.width, height = asked.height;
    // Returned as it came; a zero side would otherwise reach the divisions below.
    if (width <= 0 || height <= 0) return asked;
    // Whichever side runs further past its bound sets the scale: width / height compared as
    // products, so that a side that fits exactly stays exact.
    if (width * largestHeight >= height * largestWidth) {
        // With bounds of 1920 x 1080, 2560 x 1440 becomes 1920 x 1080 here, while 1000 x 2000
        // takes the other branch and becomes 540 x 1080.
        if (width > largestWidth) {
            height = height * largestWidth / width;
            width = largestWidth;
        }
    } else if (height > largestHeight) {
        width = width * largestHeight / height;
        height = largestHeight;
    }
    if (uint64_t(width) * uint64_t(height) > largestPixels) {
        const double scale = std::sqrt(double(largestPixels) / (double(width) * double(height)));
        width = int64_t(double(width) * scale);
        height = int64_t(double(height) * scale);
        // Floating-point rounding can leave the product just above the limit; trimming the longer
        // side disturbs the aspect least.
        while (uint64_t(width) * uint64_t(height) > largestPixels) {
            if (width >= height) --width;
            else --height;
        }
    }
    // Integer division can reach 0: 4000 x 1 held to a width of 1920 gives height 0, raised to 1.
    return {int(std::max<int64_t>(width, 1)), int(std::max<int64_t>(height, 1))};
}

namespace {

bool driverShowsNothing() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

}  // namespace

WindowSize fitWindowToDisplayAndDevice(WindowSize asked) {
    int largestWidth = INT_MAX, largestHeight = INT_MAX;
    SDL_Rect display{};
    if (!driverShowsNothing() && SDL_GetDisplayBounds(0, &display) == 0 && display.w > 0 && display.h > 0) {
        largestWidth = display.w;
        largestHeight = display.h;
    }
    const Gpu::TargetLimit device = Gpu::largestRenderTarget();
    // Capped before the cast, since a larger unsigned value would turn negative as an int.
    const int side = int(std::min<uint32_t>(device.side, INT_MAX));
    const WindowSize fitted =
        fitWindowSize(asked, std::min(largestWidth, side), std::min(largestHeight, side), device.pixels);
    if (!(fitted == asked)) {
        char bound[160];
        if (asked.width > largestWidth || asked.height > largestHeight)
            std::snprintf(bound, sizeof bound, "the display's %d x %d", display.w, display.h);
        else
            std::snprintf(bound, sizeof bound, "the device's largest render target (%u pixels a side, %llu in all)",
                          device.side, static_cast<unsigned long long>(device.pixels));
        logWarning(engineLog, "A window of %d x %d is larger than %s; it opens at %d x %d\n", asked.width,
                   asked.height, bound, fitted.width, fitted.height);
    }
    return fitted;
}

}  // namespace Tolm
