#pragma once
// The main window held to what its display and the device can show: a size larger than the
// display's full bounds, or than the device's largest render target, is reduced, its aspect
// kept. A full-screen window, or one of the display's own size, keeps its size.
#include <cstdint>

namespace Tolm {

struct WindowSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// The asked size, or the largest of its aspect (each side at least 1 pixel) within
// largestWidth x largestHeight and largestPixels pixels in all.
WindowSize fitWindowSize(WindowSize asked, int largestWidth, int largestHeight, uint64_t largestPixels);

// The asked size fitted to display 0's full bounds and the device's largest render target, with
// a log line naming both sizes when it is reduced. The offscreen and dummy video drivers show
// nothing: the display they report (1024 x 768) bounds no window.
WindowSize fitWindowToDisplayAndDevice(WindowSize asked);

}  // namespace Tolm
