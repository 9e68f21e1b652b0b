#pragma once
// Deferred destruction of render resources. While the device thread draws a frame, resources
// the game releases are parked in that frame's slot (three slots, one per frame in flight) and
// destroyed on the device thread after the frame's present; with no frame in flight they are
// destroyed at once on the releasing thread. One mutex guards the slots; destructors run with it
// held.
#include "render/RenderResource.h"

namespace Tolm_render {

// Any thread: destroys the resource now, or parks it when a frame is in flight. Null is ignored.
void deferredRelease(IRenderResource_Base* resource);
// Main thread, once per frame handed to the device thread: flags the next slot in flight.
void deferredReleaseNextFrame();
// Device thread, right after the present: clears the flag of the next render-side slot and
// destroys what it holds.
void deferredReleaseFrameDone();
// Device thread, once no frame is in flight any more (the engine's shutdown, before the
// renderer's): destroys what every slot still holds, oldest frame first; later releases destroy
// at once.
void deferredReleaseAll();
// Destroys every resource parked in the render-side slot, in release order; the caller holds
// the deferred-release mutex (deferredReleaseFrameDone does).
void flushDeferredReleaseSlot();

}  // namespace Tolm_render
