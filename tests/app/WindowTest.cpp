#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "app/Program.h"
#include "app/StopSignal.h"
#include "app/WindowFit.h"
#include "engine/core/FatalAssert.h"
#include "frame/Engine.h"
#include "render/RenderView.h"
#include "engine/core/TaskRunner.h"
#include "render/CreateRender.h"
#include "render/DX9Context.h"
#include "render/RenderWindow.h"
#include "render/queue/RenderQueue.h"
#include "render/image/PngFile.h"
#include "platform/gpu/GpuTypes.h"
#include "platform/gpu/TargetLimit.h"

namespace {

using namespace std::chrono_literals;

bool underX11() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return driver != nullptr && std::strcmp(driver, "x11") == 0 && std::getenv("TOLM_HEADLESS") == nullptr;
}

class MainWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError(); }
    void TearDown() override {
        if (window_) SDL_DestroyWindow(window_);
        Tolm::engine.flags = 0x206;
    }
    // Waits for the window system to settle the window's place and size.
    void settle() {
        for (int i = 0; i < 20; ++i) {
            SDL_PumpEvents();
            std::this_thread::sleep_for(10ms);
        }
    }
    SDL_Window* window_ = nullptr;
};

struct WindowCase {
    const char* name;
    uint32_t flags;
    int width, height;
    int clientWidth, clientHeight;
    bool borderless, resizable;
};

TEST_F(MainWindow, OpensAtItsPlaceWithTheClientSizeAndStyle) {
    const WindowCase cases[] = {
        {"Windowed", 0x102, 320, 200, 320, 200, false, false},
        {"FullScreenIsBorderless", 0x10A, 320, 200, 320, 200, true, false},
        {"ResizableFitsTheAspectRange", 0x112, 1600, 80, 800, 80, false, true},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        window_ = Tolm::createMainWindow(c.flags, c.width, c.height);
        ASSERT_NE(window_, nullptr);
        settle();
        int x = 0, y = 0, width = 0, height = 0;
        SDL_GetWindowPosition(window_, &x, &y);
        SDL_GetWindowSize(window_, &width, &height);
        EXPECT_EQ(x, 50);
        EXPECT_EQ(y, 50);
        EXPECT_EQ(width, c.clientWidth);
        EXPECT_EQ(height, c.clientHeight);
        const uint32_t windowFlags = SDL_GetWindowFlags(window_);
        EXPECT_EQ((windowFlags & SDL_WINDOW_BORDERLESS) != 0, c.borderless);
        EXPECT_EQ((windowFlags & SDL_WINDOW_RESIZABLE) != 0, c.resizable);
        EXPECT_NE(windowFlags & SDL_WINDOW_OPENGL, 0u);
        EXPECT_STREQ(SDL_GetWindowTitle(window_), "") << "the window title is empty";
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
}

// The window stands 50 pixels in from the display's corner where it fits, and no further in
// than keeps it whole on the display: a window of the display's size is seen whole.
TEST_F(MainWindow, StandsWhollyOnItsDisplay) {
    SDL_Rect display{};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &display), 0) << SDL_GetError();
    ASSERT_GT(display.w, 200);
    ASSERT_GT(display.h, 200);
    struct PlaceCase {
        const char* name;
        int width, height;
        int x, y;  // from the display's corner
    };
    const PlaceCase cases[] = {
        {"Fits", display.w - 60, display.h - 50, 50, 50},
        {"DisplaySize", display.w, display.h, 0, 0},
        {"TwentyNarrower", display.w - 20, display.h, 20, 0},
        {"ThirtyShorter", display.w, display.h - 30, 0, 30},
        // Reduced to the display's width where a display bounds it, and then placed as it fits.
        {"WiderThanTheDisplay", display.w + 100, display.h, 0,
         underX11() ? std::min(50, display.h - display.h * display.w / (display.w + 100)) : 0},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        window_ = Tolm::createMainWindow(0x102, c.width, c.height);
        ASSERT_NE(window_, nullptr);
        settle();
        int x = 0, y = 0;
        SDL_GetWindowPosition(window_, &x, &y);
        EXPECT_EQ(x - display.x, c.x);
        EXPECT_EQ(y - display.y, c.y);
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
}

// A size past the bounds is reduced to the largest of its own aspect within them, a side that
// fits exactly staying exact; the pixel bound is the device's for its widest targets, under which
// a 16384 x 16384 window's would be refused.
TEST(WindowFit, ReducesToTheBoundsKeepingTheAspect) {
    struct Case {
        const char* name;
        Tolm::WindowSize asked;
        Tolm::WindowSize fitted;
    };
    constexpr uint64_t kDevicePixels = uint64_t(INT32_MAX) / 8;
    const Case cases[] = {
        {"Fits", {1280, 720}, {1280, 720}},
        {"TheBoundsSize", {1920, 1200}, {1920, 1200}},
        {"Square", {16384, 16384}, {1200, 1200}},
        {"Wide", {3840, 1080}, {1920, 540}},
        {"TallerThanWide", {1000, 5000}, {240, 1200}},
        {"OnlyTheHeightPast", {1000, 1300}, {923, 1200}},
        {"ThinStaysAPixel", {16384, 1}, {1920, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Tolm::fitWindowSize(c.asked, 1920, 1200, kDevicePixels), c.fitted);
    }
    EXPECT_EQ(Tolm::fitWindowSize({16384, 16384}, 16384, 16384, kDevicePixels), (Tolm::WindowSize{16383, 16383}));
    EXPECT_EQ(Tolm::fitWindowSize({16384, 8192}, 16384, 16384, kDevicePixels), (Tolm::WindowSize{16384, 8192}));
    EXPECT_EQ(Tolm::fitWindowSize({16384, 16384}, 8192, 8192, kDevicePixels), (Tolm::WindowSize{8192, 8192}));
}

// The window opens no larger than its display's full bounds nor the device's largest render
// target, its aspect kept, and says so; a window of the display's size keeps it. The offscreen
// driver's display (1024 x 768) shows nothing and bounds nothing: there only the device does.
TEST_F(MainWindow, OpensNoLargerThanItsDisplayOrTheDevice) {
    SDL_Rect display{};
    ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0) << SDL_GetError();
    const Tolm::Gpu::TargetLimit device = Tolm::Gpu::largestRenderTarget();
    EXPECT_GT(device.side, 1000u);
    EXPECT_LE(device.side, Tolm::Gpu::kMaxTargetSize);
    EXPECT_EQ(device.pixels, uint64_t(INT32_MAX) / 8);
    const bool displayBounds = underX11();
    struct SizeCase {
        const char* name;
        int width, height;
        int fittedWidth, fittedHeight;
    };
    const SizeCase cases[] = {
        {"DisplaySize", display.w, display.h, display.w, display.h},
        {"TwiceAsWide", 2 * display.w, display.h, displayBounds ? display.w : 2 * display.w,
         displayBounds ? display.h / 2 : display.h},
        {"TallPastTheDevice", 200, static_cast<int>(device.side) * 2,
         displayBounds ? 200 * display.h / (static_cast<int>(device.side) * 2) : 100,
         displayBounds ? display.h : static_cast<int>(device.side)},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        window_ = Tolm::createMainWindow(0x102, c.width, c.height);
        const std::string log = testing::internal::GetCapturedStdout();
        ASSERT_NE(window_, nullptr);
        settle();
        int width = 0, height = 0;
        SDL_GetWindowSize(window_, &width, &height);
        if (displayBounds) {
            EXPECT_LE(width, display.w);
            EXPECT_LE(height, display.h);
        }
        EXPECT_EQ(width, c.fittedWidth);
        EXPECT_EQ(height, c.fittedHeight);
        const std::string both = std::to_string(c.width) + " x " + std::to_string(c.height) + " is larger than";
        const std::string fitted = "it opens at " + std::to_string(c.fittedWidth) + " x " + std::to_string(c.fittedHeight);
        if (c.width == c.fittedWidth && c.height == c.fittedHeight) {
            EXPECT_EQ(log.find("is larger than"), std::string::npos) << log;
        } else {
            EXPECT_NE(log.find(both), std::string::npos) << log;
            EXPECT_NE(log.find(fitted), std::string::npos) << log;
        }
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
}

// Pushes a window event for the window and pumps it through the window procedure.
void pushWindowEvent(SDL_Window* window, uint8_t kind, int data1 = 0, int data2 = 0) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(window);
    event.window.event = kind;
    event.window.data1 = data1;
    event.window.data2 = data2;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    Tolm::pumpMessages();
}

TEST_F(MainWindow, SizeMessagesChangeNothingUnlessResizable) {
    window_ = Tolm::createMainWindow(0x102, 640, 360);
    ASSERT_NE(window_, nullptr);
    Tolm_render::RenderWindow renderWindow;
    renderWindow.desc().width = 640;
    renderWindow.desc().height = 360;
    Tolm::renderViews[0].setWindow(&renderWindow);

    Tolm::engine.flags = 0x102;
    pushWindowEvent(window_, SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600);
    pushWindowEvent(window_, SDL_WINDOWEVENT_SIZE_CHANGED, 2000, 100);
    EXPECT_EQ(renderWindow.getDesc().width, 640);
    EXPECT_EQ(renderWindow.getDesc().height, 360);
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 360);

    // Resizable: a fitting size reaches the render window; one outside the aspect range makes
    // the window itself take the fitted size.
    Tolm::engine.flags = 0x112;
    pushWindowEvent(window_, SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600);
    EXPECT_EQ(renderWindow.getDesc().width, 800);
    EXPECT_EQ(renderWindow.getDesc().height, 600);
    pushWindowEvent(window_, SDL_WINDOWEVENT_SIZE_CHANGED, 2000, 100);
    settle();
    SDL_GetWindowSize(window_, &width, &height);
    EXPECT_EQ(width, 1000);
    EXPECT_EQ(height, 100);
    Tolm::renderViews[0].setWindow(nullptr);
}

TEST_F(MainWindow, MinimiseAndRestoreAreTracked) {
    window_ = Tolm::createMainWindow(0x102, 320, 200);
    ASSERT_NE(window_, nullptr);
    pushWindowEvent(window_, SDL_WINDOWEVENT_MINIMIZED);
    EXPECT_TRUE(Tolm::isMinimized());
    pushWindowEvent(window_, SDL_WINDOWEVENT_RESTORED);
    EXPECT_FALSE(Tolm::isMinimized());
    pushWindowEvent(window_, SDL_WINDOWEVENT_MINIMIZED);
    pushWindowEvent(window_, SDL_WINDOWEVENT_SIZE_CHANGED, 320, 200);
    EXPECT_FALSE(Tolm::isMinimized());
}

TEST_F(MainWindow, ACloseRequestLeavesTheWindowOpen) {
    window_ = Tolm::createMainWindow(0x102, 320, 200);
    ASSERT_NE(window_, nullptr);
    EXPECT_TRUE(Tolm::pumpUntilClosed());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_TRUE(Tolm::pumpUntilClosed());  // SDL's quit is not a close request
    pushWindowEvent(window_, SDL_WINDOWEVENT_CLOSE);
    EXPECT_TRUE(Tolm::closeRequested());
    EXPECT_FALSE(Tolm::pumpUntilClosed());
    // Still there and usable.
    EXPECT_EQ(SDL_GetWindowFromID(SDL_GetWindowID(window_)), window_);
    SDL_SetWindowSize(window_, 330, 210);
    int width = 0, height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    EXPECT_EQ(width, 330);
}

// Reads window 0's back buffer (device thread) as A8R8G8B8, top row first.
Tolm_render::Image readBackBuffer(Tolm_render::RenderWindow* window) {
    using namespace Tolm::Gpu;
    Device* device = Tolm_render::dx9Context->device();
    Surface* source = window->backBuffer();
    Tolm_render::Image image;
    image.format = Format::A8R8G8B8;
    image.width = static_cast<int>(source->width());
    image.height = static_cast<int>(source->height());
    image.mipLevels = 1;
    if (!Tolm_render::layoutImage(image)) return image;
    Surface* copy = device->createOffscreenPlainSurface(source->width(), source->height(), source->format(), Pool::SystemMem);
    LockedRect locked;
    if (copy && device->getRenderTargetData(source, copy) == Result::Ok &&
        copy->lockRect(locked, nullptr, Lock::ReadOnly) == Result::Ok) {
        for (int y = 0; y < image.height; ++y)
            std::memcpy(image.data(0, 0) + static_cast<size_t>(y) * image.width * 4,
                        static_cast<const uint8_t*>(locked.bits) + static_cast<size_t>(y) * locked.pitch,
                        static_cast<size_t>(image.width) * 4);
        copy->unlockRect();
    }
    if (copy) copy->release();
    return image;
}

struct ReadBack {
    Tolm_render::IRender* render;
    Tolm_render::RenderQueue* queue;
    Tolm_render::Image picture;
};

// The colour an empty frame is cleared to (ARGB).
constexpr uint32_t kClearColour = 0xFF1E3250;

// On the runner: take the device, draw an empty queue into window 0, read it back, present.
void drawAndReadBack(void* data) {
    auto* job = static_cast<ReadBack*>(data);
    job->render->takeDeviceThread();
    Tolm_render::RenderWindow* window = job->render->getWindow(0);
    job->render->setTargetWindow(window);
    job->render->renderQueue(job->queue);
    job->picture = readBackBuffer(window);
    job->render->present();
}

// The displayed value of a cleared HDR colour channel: x / (1 + x) at the neutral exposure.
uint32_t displayedChannel(uint32_t value, bool hdr) {
    if (!hdr) return value;
    const double x = value / 255.0;
    return static_cast<uint32_t>(std::lround(x / (1.0 + x) * 255.0));
}

void shutDown(void* render) { static_cast<Tolm_render::IRender*>(render)->shutdown(); }

TEST_F(MainWindow, ADeviceHandedToATaskRunnerPresentsTheClearedColour) {
    window_ = Tolm::createMainWindow(0x102, 96, 64);
    ASSERT_NE(window_, nullptr);
    Tolm::RenderParams params;
    params.windows[0] = {window_, 1, 96, 64, 1.0f, 0};
    params.windows[1] = {nullptr, 1, 0, 0, 1.0f, 0};
    // The renderer's programs come from the run folder's shader database and engine folder.
    struct InRunFolder {
        std::filesystem::path previous = std::filesystem::current_path();
        InRunFolder() { std::filesystem::current_path(TOLM_RUN_DIR); }
        ~InRunFolder() { std::filesystem::current_path(previous); }
    } inRunFolder;
    Tolm_render::IRender* render = Tolm_render::createRender(params);
    ASSERT_NE(render, nullptr);

    Tolm_render::RenderQueue* queue = render->createRenderQueue();
    queue->setClearColor(0x1E / 255.0f, 0x32 / 255.0f, 0x50 / 255.0f, 1.0f);
    const bool hdr = render->config.hdrMode != Tolm_render::kHdrNone;
    uint32_t expected = 0xFF000000u;
    for (int shift : {16, 8, 0}) expected |= displayedChannel(kClearColour >> shift & 0xFF, hdr) << shift;

    Tolm::TaskRunner runner(5);
    runner.start(false);
    ReadBack job{render, queue, {}};
    runner.enqueue({&drawAndReadBack, &job, u"draw", 0});
    runner.enqueue({[](void* q) { delete static_cast<Tolm_render::RenderQueue*>(q); }, queue, u"queue", 0});
    runner.enqueue({&shutDown, render, u"shutdown", 0});
    runner.waitIdle();
    runner.stop();
    delete render;
    Tolm_render::setRender(nullptr);

    ASSERT_EQ(job.picture.width, 96);
    ASSERT_EQ(job.picture.height, 64);
    const std::vector<uint8_t> png = Tolm_render::writePng(job.picture);
    const std::string name = std::string("MainWindow_ClearedColour_") + SDL_GetCurrentVideoDriver() + ".png";
    std::filesystem::create_directories(TOLM_PICTURE_DIR);
    if (FILE* file = std::fopen((std::filesystem::path(TOLM_PICTURE_DIR) / name).c_str(), "wb")) {
        std::fwrite(png.data(), 1, png.size(), file);
        std::fclose(file);
    }
    const uint8_t* pixels = job.picture.data(0, 0);
    for (int i = 0; i < 96 * 64; i += 97) {
        const uint8_t* p = pixels + i * 4;  // B, G, R, A
        const uint32_t argb = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        ASSERT_NEAR(static_cast<double>(argb & 0xFF), static_cast<double>(expected & 0xFF), 1) << "pixel " << i;
        ASSERT_NEAR(static_cast<double>(argb >> 8 & 0xFF), static_cast<double>(expected >> 8 & 0xFF), 1) << "pixel " << i;
        ASSERT_NEAR(static_cast<double>(argb >> 16 & 0xFF), static_cast<double>(expected >> 16 & 0xFF), 1) << "pixel " << i;
    }
}

void takeAndShutDown(void* render) {
    static_cast<Tolm_render::IRender*>(render)->takeDeviceThread();
    static_cast<Tolm_render::IRender*>(render)->shutdown();
}

TEST_F(MainWindow, TheDeviceMakesTheBorderlessWindowFullScreen) {
    window_ = Tolm::createMainWindow(0x10A, 320, 200);
    ASSERT_NE(window_, nullptr);
    EXPECT_EQ(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN, 0u);
    Tolm::RenderParams params;
    params.windows[0] = {window_, 0, 320, 200, 1.0f, 0};  // as the engine sets it for bit 3
    Tolm_render::IRender* render = Tolm_render::createRender(params);
    ASSERT_NE(render, nullptr);
    settle();
    EXPECT_NE(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN, 0u);
    Tolm::TaskRunner runner(5);
    runner.start(false);
    runner.enqueue({&takeAndShutDown, render, u"shutdown", 0});
    runner.waitIdle();
    runner.stop();
    delete render;
    Tolm_render::setRender(nullptr);
}

// A fatal assert with the window open keeps the window answering until it is asked to close,
// then ends with a failure status. Another thread plays the player: it waits, then pushes a
// close; if the process is still alive long after that, the pump missed it.
void assertWithWindowOpen() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) std::_Exit(4);
    SDL_Window* window = Tolm::createMainWindow(0x102, 320, 200);
    if (window == nullptr) std::_Exit(4);
    Tolm::setFatalAssertPump(&Tolm::pumpUntilClosed);
    std::thread player([window] {
        std::this_thread::sleep_for(1s);
        std::fprintf(stderr, "still pumping\n");
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = SDL_GetWindowID(window);
        event.window.event = SDL_WINDOWEVENT_CLOSE;
        SDL_PushEvent(&event);
        std::this_thread::sleep_for(5s);
        std::fprintf(stderr, "the close was not seen\n");
        std::_Exit(3);
    });
    player.detach();
    Tolm::fatalAssert(false, "broken data");
}

TEST(FatalAssertWithWindow, PumpsUntilTheWindowIsAskedToClose) {
    if (!underX11()) GTEST_SKIP() << "needs a display (run under xvfb-run with SDL_VIDEODRIVER=x11)";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(assertWithWindowOpen(), ::testing::ExitedWithCode(EXIT_FAILURE), "ASSERT: broken data.*still pumping");
}

// Ctrl+C or SIGTERM while a fatal assert waits with the window open ends the wait as a close
// does. The child leaves the headless setting behind once its window is made, so the assert
// pumps; another thread sends the signal and gives up if the process outlives it by far.
void assertThenStopSignal() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) std::_Exit(4);
    SDL_Window* window = Tolm::createMainWindow(0x102, 320, 200);
    if (window == nullptr) std::_Exit(4);
    unsetenv("TOLM_HEADLESS");
    unsetenv("SDL_VIDEODRIVER");
    Tolm::setFatalAssertPump(&Tolm::pumpUntilClosed);
    Tolm::installStopSignalHandlers();
    std::thread player([] {
        std::this_thread::sleep_for(500ms);
        std::fprintf(stderr, "stop sent\n");
        kill(getpid(), SIGTERM);
        std::this_thread::sleep_for(5s);
        std::fprintf(stderr, "the stop was not seen\n");
        std::_Exit(3);
    });
    player.detach();
    Tolm::fatalAssert(false, "broken data");
}

TEST(FatalAssertWithWindow, AStopSignalEndsTheWait) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(assertThenStopSignal(), ::testing::ExitedWithCode(EXIT_FAILURE), "ASSERT: broken data.*stop sent");
}

}  // namespace
