#pragma once
// The base of every screen and of the level, and the modal run loop that paces the whole
// program. Modul::run draws one frame per pass, polls input at most every 16,666 us and runs
// the fixed 10 ms ticks (40 ms in slow motion) due against one program-wide deadline, so
// nested loops share one tick clock. A pass runs at most 2.5 s of ticks, however long they take
// to run. A screen may run another screen from its update; the inner loop then owns the program
// until its screen finishes, drawing and ticking the screen below when asked to.
//
// Main thread only.
#include <string>

#include "engine/core/WideString.h"
#include "engine/math/Matrix34.h"
#include "engine/math/Screen.h"
#include "game/shell/ModulRequests.h"

namespace Tolm {
class Image;
class Object;
}

class Modul {
public:
    Modul();
    virtual ~Modul();
    Modul(const Modul&) = delete;
    Modul& operator=(const Modul&) = delete;

    // Once per displayed frame, before the frame begins.
    virtual void frameUpdate() {}
    // One fixed tick of the screen's logic.
    virtual void update() = 0;
    // Draws the screen into the current frame.
    virtual void render() = 0;
    // Builds or resets the screen's state on entry.
    virtual void start() = 0;
    // Requests the screen's layout, images and objects.
    virtual void loadResources() = 0;
    // The modal loop; returns the string the screen finished with. The parent's frame update
    // and render run before this screen's with drawParent, its ticks with updateParent. A
    // screen whose loop is already on the stack does not run again: an empty string, logged.
    virtual Tolm::WString run(Modul* parent, bool drawParent, bool updateParent);
    // Presents a frame, so that no queued frame still draws what is released, gives every
    // request back to the background loader and clears the loaded flag.
    virtual void unload();
    // How far the screen's loading has come, 0..1; every screen reports 1.0.
    virtual float loadProgress() { return 1.0f; }
    // Loaded, and every requested image and object ready or failed for good.
    virtual bool isLoaded();
    // Presents empty frames and pumps messages until the screen reports loaded, resting a few
    // milliseconds after each frame: a wait that drew frames back to back would take the
    // processor from the loader it waits for.
    void presentUntilLoaded();
    // Refreshes the hints that depend on the main player's controller.
    virtual void refreshHints() = 0;
    // The part of screen space where the screen's picture shows, and so where the players'
    // pointers are held: the 16:9 layout's area, with bands beside it on a wider screen and
    // above and below it on a narrower one.
    virtual Tolm::Rect pictureArea() const;

    // Stores the result and ends the run loop (no further tick, no further frame).
    void finish(const Tolm::WString& text);
    void load();
    // Starts the screen without running its loop: clears the flags, marks a select still held
    // as taken (the GUI's buttons wait for its release), calls start and skips every tick that
    // fell due meanwhile.
    void enter();
    // Handles F11 (slow motion on) and F12 (off), then answers whether a tick is due, moving
    // the deadline by one tick when it is. A backlog of more than 2.5 s is dropped.
    bool tickDue();
    void setSlowMotion(bool on) { slowMotion = on; }
    // The image of the path, requested from the background loader the first time (class 8,
    // with its full mip chain when mipmapped); messages are pumped before and after when more
    // than 33 ms have passed since the last pump. Data files name these paths, so one that
    // leaves the data folders (see Tolm::acceptDataPath) is refused: null, and nothing is read.
    Tolm::Image* loadImage(const std::string& path, bool mipmapped);
    // The 3D object of the path, requested from the background loader the first time (class
    // 7, which the loader takes before images); messages are pumped before and after when more
    // than 33 ms have passed since the last pump. A path outside the data folders gives null.
    Tolm::Object* loadObject(const std::string& path);
    // The screen whose run loop is innermost; null outside every loop.
    static Modul* current();
    // Whether the screen's run loop is on the stack, innermost or below another screen's. A
    // screen cannot run inside its own loop: it would become its own parent's parent.
    bool isRunning() const { return running_; }
    // Whether the screen is inside its start, built only in part: nothing may draw or tick it.
    bool isStarting() const { return starting_; }

    void frameUpdateChain();
    void updateChain();
    void renderChain();

    bool slowMotion = false;
    Tolm::WString result;
    bool finished = false;
    Modul* parent = nullptr;
    bool drawParent = false;
    bool updateParent = false;
    bool loaded = false;
    std::string name = "defaultName";
    ModulRequests<Tolm::Image> images;
    ModulRequests<Tolm::Object> objects;

private:
    bool running_ = false;
    bool starting_ = false;
};

// The sound listener's transform: the level writes its camera here, every level of the
// render chain hands it to the sound manager.
extern Tolm::Matrix34 listenerMatrix;

// Pumps the window's messages, and leaves the program at once with status 0 on a close request,
// Ctrl+C or SIGTERM, as a run loop's pass does. Every pump outside a pass goes through it: the
// start's loads and waits run for seconds before the first pass on a slow machine or a large
// window, and a close they took in would otherwise wait for it.
void pumpMessagesOrLeave();

// Keeps the window alive during long loads: pumps messages at most every 33 ms; mode 2 also
// ticks the game state and looks at the players (sign-in, removal, the controller box) for the
// current screen, unless that screen is inside its start: the screens that opens draw it, so
// its own ticks look at the players once it is whole. Modes 0 and 2 show a frame of one to
// three dots at most every 2.5 s.
void loadingKeepAlive(int mode);
// The dots of the last keep-alive frame: 1, 2, 3, 1, ...; 0 before the first.
int keepAliveDots();

// Forgets the loop's program-wide state (deadline, poll and pump times, slow motion, dots),
// as at process start.
void resetRunLoopForTests();
// Runs as each screen's load begins (null removes it): a second load of a screen requests only
// files the loader already shares, so only here does a test see it.
void setScreenLoadHookForTests(void (*hook)(Modul& screen));
