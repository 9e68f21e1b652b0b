#pragma once
// What the orderly exit (ExitInOrder.h) asks to give device objects back before the device
// goes. Owners of device objects that the background loader does not hold (the fonts' pages)
// add their release here when they first take such objects.
namespace Tolm {

// Adds the step once: adding it again changes nothing.
void addExitRelease(void (*release)());
// Runs every step, newest first, and forgets them.
void runExitReleases();

}  // namespace Tolm
