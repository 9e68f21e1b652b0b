#pragma once
// Requests, ahead of the first frame, the built-in programs a queue's records will need.

namespace Tolm_render {

// With shader precaching on: requests the utility programs, every depth-pass, deferred-resolve
// and 3D-quad variant, waits for each and records the ready ones, then the light programs.
void preloadQueuePrograms();

}  // namespace Tolm_render
