#pragma once
// The construction order of the engine's long-lived objects, one place for the whole program.
//
// C++ leaves the order of initialisers in different files open; these init priorities fix it
// (lower first, all before the initialisers of default priority), and the objects are
// destroyed at a normal exit in the reverse order. Each owner defines its objects with
// TOLM_STATIC_ORDER(its entry) and notes them with a StaticNote of the same entry right after,
// so the notes show the order that actually ran. Lazily built singletons are built in turn by
// the start-up list (startup/EngineStatics.cpp) at their entries.
#include <string>
#include <vector>

#define TOLM_STATIC_ORDER(entry) __attribute__((init_priority(::Tolm::StaticOrder::entry)))

namespace Tolm {

namespace StaticOrder {
enum : int {
    // 101 is left to a program that wants to see the whole order: its destroyer runs last.
    kBackgroundLoader = 102,  // the loader, the logger, the file system
    kImageManager,
    kRenderParams,
    kTaskRunners,             // the frame runner, then the device runner
    kRenderViews,
    kEngine,                  // the engine, then the two frame arenas
    kInputQueue,
    kAudio,                   // the voice-destruction thread object
    kInputDevices,            // the device mutex, the pad records, the joystick map
    kPadRecheckTime,          // the first clock reading: time zero
    kWindowTitle,
    kRenderer,                // shader declarations, name pool, shader database
    kSceneFrame,              // the texture map
    // Last built, so first destroyed: stops every thread the objects above serve.
    kThreadsStop,
};
}  // namespace StaticOrder

// Marks a step of the order: its name is noted when it is built and again, with "~" in front,
// when it is destroyed.
class StaticNote {
public:
    explicit StaticNote(const char* name);
    ~StaticNote();
    StaticNote(const StaticNote&) = delete;
    StaticNote& operator=(const StaticNote&) = delete;

private:
    const char* name_;
};

// Every note so far, oldest first (never destroyed, so it can be read by the last destroyer).
const std::vector<std::string>& staticNotes();

}  // namespace Tolm
