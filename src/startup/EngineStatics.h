#pragma once
// The engine's long-lived objects, built before main in one fixed order and destroyed at a
// normal exit (a return from main, or exit()) in the reverse order. The order is the table in
// engine/core/StaticOrder.h; the objects of the engine's own files are defined there at their
// entries, and this list builds the lazily made singletons at theirs:
//
//   the background loader (its worker started, paused, asleep), the logger (information level
//   off), the file system; the image manager; the render parameters, the task runners, the
//   render views, the engine and its frame arenas, the input queue; the audio
//   voice-destruction thread object (not started); the input devices and the pad recheck time
//   (the first clock reading: time zero, so the clock is positive by the time main runs); the
//   window title (the program entry's, in programs that have it); the renderer's shader
//   declarations, name pool and shader database; the texture map.
//
// At a normal exit the threads stop before any data goes: the loader's worker finishes its
// load and is joined, then the voice-destruction thread; the task runners are stopped and
// joined by their own destroyers after that. Then the objects are destroyed newest first,
// the loader's data last. Objects first built during the run are destroyed before all of
// these.
//
// The list is linked into a program that references it (backgroundLoader does).
class ZQ_BGLoader_tolm;

namespace Tolm {

// The one background loader (also the installed loader of the sound manager).
ZQ_BGLoader_tolm& backgroundLoader();

}  // namespace Tolm
