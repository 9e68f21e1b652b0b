#pragma once
// The engine's long-lived objects, built before main in one fixed order and destroyed at a
// normal exit in the reverse order. C++ leaves the order of initialisers in different files
// open, so the objects are lazily built singletons and this one list, which runs before every
// other initialiser of the program, builds them in turn:
//
//   the background loader (its worker started, paused, asleep), the logger (information level
//   off), the file system, the audio voice-destruction thread object (not started), the first
//   clock reading (time zero, so the clock is positive by the time main runs), then the
//   renderer's shader declarations, name pool, shader database and texture map.
//
// At a normal exit the threads stop before any data goes: the loader's worker finishes its
// load and is joined, then the voice-destruction thread is joined; then the objects are
// destroyed newest first, the loader's data last. Objects first built during the run are
// destroyed before all of these.
//
// The list is linked into a program that references it (backgroundLoader does).
#include <string>
#include <vector>

class ZQ_BGLoader_tolm;

namespace Tolm {

// The one background loader (also the installed loader of the sound manager).
ZQ_BGLoader_tolm& backgroundLoader();

// The names of the steps in the order they ran.
const std::vector<std::string>& staticConstructionOrder();

}  // namespace Tolm
