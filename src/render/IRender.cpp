/*
 * Holds the process-wide renderer pointer; the release store pairs with the acquire load, so a
 * thread that gets the pointer also sees everything written before it was installed.
 */
#include "render/IRender.h"

#include <atomic>

namespace Tolm_render {

namespace {
std::atomic<IRender*> renderInstance{nullptr};
}  // namespace

IRender* getRender() { return renderInstance.load(std::memory_order_acquire); }

void setRender(IRender* render) { renderInstance.store(render, std::memory_order_release); }

}  // namespace Tolm_render
