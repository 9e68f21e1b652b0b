#pragma once
// The device context the renderer benchmarks share: made on a hidden 64 x 64 window by the
// first benchmark that asks (offscreen when there is no display) and kept for the run.
namespace TolmBench {

// False when no window or device could be made; the caller then skips its benchmark.
bool ensureDeviceContext();

}  // namespace TolmBench
