/*
 * Keeps one process-wide loader pointer; the release store pairs with the acquire load, so a
 * reader sees the loader fully built.
 */
#include "audio/manager/BackgroundSounds.h"

#include <atomic>

namespace Tolm {

namespace {
std::atomic<BackgroundSounds*> installed{nullptr};
}  // namespace

BackgroundSounds* backgroundSounds() { return installed.load(std::memory_order_acquire); }

void setBackgroundSounds(BackgroundSounds* loader) { installed.store(loader, std::memory_order_release); }

}  // namespace Tolm
