#pragma once
// The orderly way out of the process; ExitAtOnce.h is the other one. The threads stop before
// anything they use goes: the background loader's worker finishes its load and is joined, and
// every voice stops, its stream thread ending with it; the release steps (ExitRelease.h) give
// back their device objects and the loader its images, textures and objects; then the engine
// shuts down, the renderer's shutdown being the device runner's last task, and both task
// runners stop. Sounds and everything else go with the static destroyers.
namespace Tolm {

// All of the above; the program entry runs it once its run mode returns. A second call does
// nothing more.
void stopInOrder();
// stopInOrder, then exit(status): the static destroyers run. A screen that ends the program
// through the normal process exit comes this way.
[[noreturn]] void exitInOrder(int status);

}  // namespace Tolm
