#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "ShellFiles.h"
#include "app/Program.h"
#include "app/StopSignal.h"
#include "audio/manager/SoundCategory.h"
#include "audio/manager/SoundManager.h"
#include "bgloading/ZQ_BGLoader_tolm.h"
#include "draw2d/Image.h"
#include "engine/core/Eventually.h"
#include "frame/Engine.h"
#include "frame/RecordingEngine.h"
#include "input/Input.h"
#include "nullrender/NullRender.h"
#include "game/shell/Modul.h"
#include "game/shell/ShellClock.h"
#include "game/shell/Singleton.h"
#include "startup/EngineStatics.h"

namespace {

constexpr int kF11 = 0x7A;
constexpr int kF12 = 0x7B;

// The loop's clock: every pass of every run loop moves it on by `step` microseconds.
int64_t now = 0;
int64_t step = 10000;
int passes = 0;
std::function<void()> onPass;

int64_t fakeClock() { return now; }
void pass() {
    now += step;
    ++passes;
    if (onPass) onPass();
}

void queueKey(int key, bool down) {
    Tolm::InputEvent event;
    event.kind = Tolm::kInputKey;
    event.key = {key, static_cast<uint8_t>(down)};
    Tolm::inputQueue().push(event);
}

// A screen whose steps record what ran and may run a test's code.
class Screen : public Modul {
public:
    explicit Screen(std::vector<std::string>* journal = nullptr, const char* label = "screen")
        : journal_(journal), label_(label) {}
    void update() override {
        ++updates;
        tickTimes.push_back(now);
        note("update");
        if (onUpdate) onUpdate();
    }
    void render() override {
        ++renders;
        note("render");
        if (onRender) onRender();
    }
    void start() override {
        if (onStart) onStart();
    }
    void loadResources() override {}
    void refreshHints() override {}

    int updates = 0;
    int renders = 0;
    std::vector<int64_t> tickTimes;
    std::function<void()> onStart;
    std::function<void()> onUpdate;
    std::function<void()> onRender;

private:
    void note(const char* what) {
        if (journal_ != nullptr) journal_->push_back(std::string(label_) + " " + what);
    }
    std::vector<std::string>* journal_;
    const char* label_;
};


class RunLoop : public ::testing::Test {
protected:
    void SetUp() override {
        now = 0;
        step = 10000;
        passes = 0;
        onPass = nullptr;
        resetRunLoopForTests();
        Tolm::setShellClockForTests(&fakeClock);
        Tolm::setPassHookForTests(&pass);
        ASSERT_TRUE(Tolm::Test::startRecordingEngine());
    }
    void TearDown() override {
        Tolm::Test::stopRecordingEngine();
        Tolm::setShellClockForTests(nullptr);
        Tolm::setPassHookForTests(nullptr);
        Tolm::setRunEndHookForTests(nullptr);
        queueKey(kF11, false);
        queueKey(kF12, false);
        Tolm::drainInputEvents(~uint64_t{0});
        Tolm::drainInputEvents(~uint64_t{0});
        SoundManager::instance(true);
    }
};

TEST_F(RunLoop, SlowStartRunsNoTicksAndTheFirstComesOneTickLater) {
    Screen screen;
    screen.onStart = [] { now += 300000; };
    screen.onUpdate = [&] {
        if (screen.updates == 3) screen.finish(u"done");
    };
    EXPECT_EQ(screen.run(nullptr, false, false), u"done");
    ASSERT_EQ(screen.tickTimes.size(), 3u);
    EXPECT_EQ(screen.tickTimes[0], 310000);
    EXPECT_EQ(screen.tickTimes[1], 320000);
}

TEST_F(RunLoop, StallsCatchUpToTwoAndAHalfSecondsAndForgetMore) {
    struct Case {
        int64_t stall;
        int ticksBeforeNextFrame;
    } cases[] = {{2000000, 200}, {3000000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stall);
        Screen screen;
        int rendersAtStall = -1, ticksAfterStall = -1;
        screen.onUpdate = [&] {
            if (screen.updates == 1) {
                now += c.stall;
                rendersAtStall = screen.renders;
            } else if (screen.renders > rendersAtStall && ticksAfterStall < 0) {
                ticksAfterStall = screen.updates - 2;
            }
            if (screen.renders >= rendersAtStall + 3) screen.finish(u"");
        };
        screen.run(nullptr, false, false);
        EXPECT_EQ(ticksAfterStall, c.ticksBeforeNextFrame);
    }
}

// Ticks that each take longer than they cover never let the loop catch up: the backlog grows by
// only the excess on every tick, so waiting for it to pass 2.5 s ran a quarter of a million ticks
// (40 minutes at 10.01 ms) without a frame, an input poll or a look at a close request. A pass
// now runs no more than the 2.5 s it may catch up, then draws and polls.
TEST_F(RunLoop, TicksSlowerThanTheirLengthStillLetEveryPassDraw) {
    struct Case {
        const char* name;
        int64_t cost;
        bool slowMotion;
        int mostTicks;
    } cases[] = {
        {"10.01 ms ticks", 10010, false, 251},
        {"20 ms ticks", 20000, false, 251},
        {"40.01 ms slow-motion ticks", 40010, true, 63},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetRunLoopForTests();
        Screen screen;
        std::vector<int> ticksPerFrame;
        screen.onStart = [&] { screen.setSlowMotion(c.slowMotion); };
        screen.onRender = [&] { ticksPerFrame.push_back(0); };
        screen.onUpdate = [&] {
            now += c.cost;
            if (!ticksPerFrame.empty()) ++ticksPerFrame.back();
            if (ticksPerFrame.size() > 4) screen.finish(u"");
        };
        screen.run(nullptr, false, false);
        ASSERT_GT(ticksPerFrame.size(), 4u);
        for (size_t i = 0; i + 1 < ticksPerFrame.size(); ++i)
            EXPECT_LE(ticksPerFrame[i], c.mostTicks) << "after frame " << i;
    }
}

TEST_F(RunLoop, SlowMotionFromF11OrTheScreenLengthensTicksAndLowersPitch) {
    const auto pitches = [] {
        SoundManager* sound = SoundManager::instance();
        return std::vector<float>{sound->group(kSoundEffect).pitch, sound->group(kSoundVoice).pitch,
                                  sound->group(kSoundAmbient).pitch, sound->group(kSoundMusic).pitch,
                                  sound->group(kSoundGui).pitch};
    };
    const std::vector<float> slowPitch = {0.25f, 0.25f, 0.25f, 1.0f, 1.0f};
    const std::vector<float> normalPitch = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};

    // F11 down for two pumps switches slow motion on; F12 switches it off again.
    Screen screen;
    std::vector<float> slowSeen, normalSeen;
    onPass = [&] {
        if (passes == 1) queueKey(kF11, true);
        if (passes == 8) queueKey(kF11, false);
        if (passes == 40) queueKey(kF12, true);
        if (passes == 48) queueKey(kF12, false);
    };
    screen.onUpdate = [&] {
        if (slowSeen.empty() && passes >= 30) slowSeen = pitches();
        if (passes >= 70) {
            normalSeen = pitches();
            screen.finish(u"");
        }
    };
    screen.run(nullptr, false, false);
    EXPECT_EQ(slowSeen, slowPitch);
    EXPECT_EQ(normalSeen, normalPitch);
    std::vector<int64_t> gaps;
    for (size_t i = 1; i < screen.tickTimes.size(); ++i) gaps.push_back(screen.tickTimes[i] - screen.tickTimes[i - 1]);
    // Slow between the key presses (ticks every fourth pass of 10 ms), normal after.
    ASSERT_GE(gaps.size(), 10u);
    EXPECT_EQ(std::count(gaps.begin(), gaps.end(), 40000), 10) << ::testing::PrintToString(gaps);
    EXPECT_EQ(gaps.back(), 10000);

    // The screen's own flag does the same, until the next entry clears it.
    onPass = nullptr;
    Screen slow;
    slow.onStart = [&] { slow.setSlowMotion(true); };
    slow.onUpdate = [&] {
        if (slow.updates == 4) slow.finish(u"");
    };
    slow.run(nullptr, false, false);
    EXPECT_EQ(slow.tickTimes[3] - slow.tickTimes[2], 40000);
    EXPECT_EQ(pitches(), slowPitch);
}

TEST_F(RunLoop, PopupOverADrawnParentDrawsBothAndTicksItself) {
    std::vector<std::string> journal;
    Screen below(&journal, "below");
    Screen popup(&journal, "popup");
    below.enter();
    popup.onUpdate = [&] {
        if (popup.updates == 5) popup.finish(u"ok");
    };
    EXPECT_EQ(popup.run(&below, true, false), u"ok");
    EXPECT_EQ(below.updates, 0);
    EXPECT_EQ(popup.updates, 5);
    EXPECT_EQ(below.renders, popup.renders);
    ASSERT_GE(journal.size(), 3u);
    EXPECT_EQ(journal[0], "below render");
    EXPECT_EQ(journal[1], "popup render");
    EXPECT_EQ(popup.parent, nullptr);

    // The parent's draw chain hands the listener over first; the popup's own hand-over in the
    // same frame finds no tick since then and leaves it where the parent put it.
    below.onRender = [] { listenerMatrix = Tolm::Matrix34(1, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0); };
    popup.onRender = [] { listenerMatrix = Tolm::Matrix34(1, 0, 0, 2, 0, 1, 0, 0, 0, 0, 1, 0); };
    popup.onUpdate = [&] {
        if (popup.updates == 8) popup.finish(u"ok");
    };
    EXPECT_EQ(popup.run(&below, true, false), u"ok");
    EXPECT_EQ(SoundManager::instance()->listener().translation().x, 1.0f);
    below.onRender = popup.onRender = nullptr;

    // With updateParent the parent's tick runs first in every tick.
    journal.clear();
    Screen both(&journal, "popup");
    both.onUpdate = [&] {
        if (both.updates == 2) both.finish(u"");
    };
    both.run(&below, false, true);
    EXPECT_EQ(below.updates, 2);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "below render"), 0);
}

TEST_F(RunLoop, FinishInATickEndsTheLoopBeforeAnotherTickOrFrame) {
    Screen screen;
    step = 50000;  // five ticks due in every pass
    screen.onUpdate = [&] {
        if (screen.updates == 7) screen.finish(u"stop");
    };
    EXPECT_EQ(screen.run(nullptr, false, false), u"stop");
    EXPECT_EQ(screen.updates, 7);
    EXPECT_EQ(screen.renders, 2);
    EXPECT_TRUE(screen.finished);
}

// The screens current when a run loop ended, in order, with the result each had then.
std::vector<std::pair<Modul*, Tolm::WString>> runEnds;
void runEnded() { runEnds.emplace_back(Modul::current(), Modul::current()->result); }

TEST_F(RunLoop, CurrentFollowsNestedRuns) {
    EXPECT_EQ(Modul::current(), nullptr);
    runEnds.clear();
    Tolm::setRunEndHookForTests(&runEnded);
    Screen outer, inner;
    std::vector<Modul*> seen;
    inner.onUpdate = [&] {
        seen.push_back(Modul::current());
        inner.finish(u"inner");
    };
    outer.onUpdate = [&] {
        seen.push_back(Modul::current());
        if (outer.updates == 1) {
            inner.run(&outer, true, false);
            seen.push_back(Modul::current());
        } else {
            outer.finish(u"outer");
        }
    };
    outer.run(nullptr, false, false);
    EXPECT_EQ(seen, (std::vector<Modul*>{&outer, &inner, &outer, &outer}));
    EXPECT_EQ(Modul::current(), nullptr);
    // Each loop's end is seen with its own screen still current and its result set.
    using End = std::pair<Modul*, Tolm::WString>;
    EXPECT_EQ(runEnds, (std::vector<End>{{&inner, u"inner"}, {&outer, u"outer"}}));
}

// A screen asked to run again from a screen above it (a popup whose question brings up a screen
// that asks with the same popup) would become its own parent's parent and one answer would end
// both loops; it is refused at once and the loop below keeps its own answer.
TEST_F(RunLoop, AScreenAskedToRunInsideItsOwnLoopIsRefused) {
    Screen below, above;
    Tolm::WString again = u"unset";
    below.onUpdate = [&] {
        if (below.updates == 1) above.run(&below, true, false);
        if (below.updates == 3) below.finish(u"below");
    };
    above.onUpdate = [&] {
        again = below.run(&above, true, false);
        above.finish(u"above");
    };
    EXPECT_EQ(below.run(nullptr, false, false), u"below");
    EXPECT_EQ(again, u"");
    EXPECT_EQ(below.updates, 3);
    EXPECT_EQ(above.updates, 1);
    EXPECT_FALSE(below.isRunning());
}

TEST_F(RunLoop, MinimisingPausesEverySoundCategoryUntilRestored) {
    const auto sizeMessage = [](uintptr_t kind) {
        Tolm::MessageRecord record;
        record.message = Tolm::Msg::kSize;
        record.wParam = kind;
        Tolm::windowProc(record);
    };
    const auto pausedGroups = [] {
        int paused = 0;
        for (int group : {kSoundEffect, kSoundMusic, kSoundVoice, kSoundAmbient, kSoundGui})
            paused += SoundManager::instance()->group(group).paused ? 1 : 0;
        return paused;
    };
    Screen screen;
    std::vector<int> seen;
    screen.onUpdate = [&] {
        seen.push_back(pausedGroups());
        if (screen.updates == 2) sizeMessage(Tolm::Msg::kSizeMinimized);
        if (screen.updates == 4) sizeMessage(Tolm::Msg::kSizeRestored);
        if (screen.updates == 6) screen.finish(u"");
    };
    screen.run(nullptr, false, false);
    // Each tick's check follows the update that changed the window.
    EXPECT_EQ(seen, (std::vector<int>{0, 0, 5, 5, 0, 0}));
    EXPECT_FALSE(Tolm::isMinimized());
}

// Lets the paused background loader run until the screen's requests settle, pauses it again
// and unloads the screen; returns what the unload printed.
std::string settleAndUnload(Screen& screen) {
    ZQ_BGLoader_tolm& loader = Tolm::backgroundLoader();
    loader.setPaused(false);
    EXPECT_TRUE(Tolm::Test::eventually([&] { return screen.isLoaded(); }));
    loader.setPaused(true);
    EXPECT_TRUE(Tolm::Test::eventually([&] { return loader.sleeping(); }));
    testing::internal::CaptureStdout();
    screen.unload();
    return testing::internal::GetCapturedStdout();
}

TEST_F(RunLoop, ObjectRequestsAreSharedReleasedOnceAndAMissingFileSettles) {
    ShellFolder here;
    ZQ_BGLoader_tolm& loader = Tolm::backgroundLoader();
    const size_t before = loader.resourceCount();
    Screen screen;
    EXPECT_FALSE(screen.isLoaded());
    screen.load();
    Tolm::Object* object = screen.loadObject("data/none.3DN");
    EXPECT_EQ(screen.loadObject("data/none.3DN"), object);
    EXPECT_EQ(loader.resourceCount(), before + 1);
    EXPECT_FALSE(screen.isLoaded());  // queued behind the paused loader

    const std::string printed = settleAndUnload(screen);
    EXPECT_NE(printed.find("UNLOADING : data/none.3DN\n"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("UNLOADING"), printed.rfind("UNLOADING"));
    EXPECT_EQ(loader.resourceCount(), before);
    EXPECT_FALSE(screen.isLoaded());
}

TEST_F(RunLoop, ImageRequestsAreSharedReleasedSilentlyAndAMissingImageSettles) {
    ShellFolder here;
    ZQ_BGLoader_tolm& loader = Tolm::backgroundLoader();
    const size_t before = loader.resourceCount();
    Screen screen;
    screen.load();
    Tolm::Image* image = screen.loadImage("data/none.png", false);
    ASSERT_NE(image, nullptr);
    // The first request decides the mip chain; asking again, either way, is the same image.
    EXPECT_EQ(screen.loadImage("data/none.png", true), image);
    EXPECT_EQ(screen.loadImage("data/none.png", false), image);
    Tolm::Image* mipmapped = screen.loadImage("data/other.dds", true);
    ASSERT_NE(mipmapped, nullptr);
    EXPECT_NE(mipmapped, image);
    EXPECT_EQ(loader.resourceCount(), before + 2);
    EXPECT_FALSE(screen.isLoaded());  // queued behind the paused loader
    screen.loadObject("data/none.3DN");

    const std::string printed = settleAndUnload(screen);
    EXPECT_EQ(printed, "UNLOADING : data/none.3DN\n");
    EXPECT_EQ(loader.resourceCount(), before);
    EXPECT_FALSE(screen.isLoaded());
}

TEST_F(RunLoop, ARequestedImageThatLoadsIsReadyAndGoesBackOnUnload) {
    ShellFolder here;
    Tolm_render::NullRender render;  // makes a texture of any file it is given
    std::filesystem::create_directories("data");
    std::ofstream("data/ready.png") << "picture";
    ZQ_BGLoader_tolm& loader = Tolm::backgroundLoader();
    const size_t before = loader.resourceCount();
    Screen screen;
    screen.load();
    Tolm::Image* image = screen.loadImage("data/ready.png", true);
    EXPECT_FALSE(screen.isLoaded());  // queued behind the paused loader
    EXPECT_EQ(image->texture(), nullptr);
    // The progress a screen reports does not follow its requests.
    EXPECT_EQ(static_cast<Modul&>(screen).loadProgress(), 1.0f);

    loader.setPaused(false);
    EXPECT_TRUE(Tolm::Test::eventually([&] { return screen.isLoaded(); }));
    EXPECT_TRUE(image->isReady());
    EXPECT_NE(image->texture(), nullptr);
    loader.setPaused(true);
    EXPECT_TRUE(Tolm::Test::eventually([&] { return loader.sleeping(); }));
    screen.unload();
    EXPECT_EQ(loader.resourceCount(), before);
    EXPECT_FALSE(screen.isLoaded());
}

// Models and pictures are named by data files (weapon, enemy, LOD and map files, flares,
// decals): a name that climbs out of the data folders or stands alone is not read, even when
// a file is there.
TEST_F(RunLoop, RequestsForPathsOutsideTheDataFoldersAreRefused) {
    ShellFolder here;
    Tolm_render::NullRender render;  // makes a texture of any file it is given
    std::filesystem::create_directories("data/assets");
    std::ofstream("outside.png") << "picture";
    std::ofstream("outside.3DN") << "model";
    ZQ_BGLoader_tolm& loader = Tolm::backgroundLoader();
    const size_t before = loader.resourceCount();
    Screen screen;
    screen.load();
    const std::string absolute = here.folder.path() + "/outside";
    for (const std::string& stem : {std::string("data/assets/../../outside"), std::string("data\\..\\outside"),
                                    std::string("../outside"), absolute, std::string("\\outside")}) {
        EXPECT_EQ(screen.loadImage(stem + ".png", false), nullptr) << stem;
        EXPECT_EQ(screen.loadObject(stem + ".3DN"), nullptr) << stem;
    }
    EXPECT_EQ(loader.resourceCount(), before) << "nothing was asked of the loader";
    EXPECT_TRUE(screen.isLoaded());
    // A name with dots that is no climb is a name like any other.
    EXPECT_NE(screen.loadImage("data/assets/..hidden.png", false), nullptr);
    settleAndUnload(screen);
}

TEST_F(RunLoop, KeepAliveDrawsDotsAtMostEveryTwoAndAHalfSeconds) {
    // Mode 1 only pumps.
    for (now = 0; now < 6000000; now += 1000) loadingKeepAlive(1);
    EXPECT_EQ(keepAliveDots(), 0);

    resetRunLoopForTests();
    std::vector<int> dots;
    std::vector<int64_t> times;
    for (now = 0; now < 10000000; now += 1000) {
        loadingKeepAlive(0);
        if (dots.empty() || keepAliveDots() != dots.back() || now - times.back() > 2600000) {
            if (!dots.empty() && keepAliveDots() == dots.back()) continue;
            dots.push_back(keepAliveDots());
            times.push_back(now);
        }
    }
    EXPECT_EQ(dots, (std::vector<int>{1, 2, 3, 1}));
    for (size_t i = 1; i < times.size(); ++i) EXPECT_GT(times[i] - times[i - 1], 2500000);

    // A clock that went backwards draws nothing.
    now = 0;
    loadingKeepAlive(0);
    EXPECT_EQ(keepAliveDots(), 1);
}

struct Counted : Singleton<Counted> {
    Counted() { ++alive; }
    ~Counted() { --alive; }
    static inline int alive = 0;
};

TEST(Singleton, MadeOnFirstUseAndDeletedOnRequest) {
    EXPECT_EQ(Counted::instance(true), nullptr);
    Counted* first = Counted::instance();
    EXPECT_EQ(Counted::instance(), first);
    EXPECT_EQ(Counted::alive, 1);
    EXPECT_EQ(Counted::instance(true), nullptr);
    EXPECT_EQ(Counted::alive, 0);
}

}  // namespace

// Closing the window or a stop signal leaves the program from whatever screen runs, with
// status 0 and before another tick, as the main menu's exit does.
using RunLoopDeathTest = RunLoop;
TEST_F(RunLoopDeathTest, ACloseRequestOrAStopSignalEndsTheProgramAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::vector<std::pair<const char*, std::function<void()>>> requests = {
        {"close", [] { Tolm::windowProc({nullptr, Tolm::Msg::kClose, 0, 0}); }},
        {"SIGTERM",
         [] {
             Tolm::installStopSignalHandlers();
             std::raise(SIGTERM);
         }},
    };
    for (const auto& entry : requests) {
        const char* const name = entry.first;
        const std::function<void()>& request = entry.second;
        Screen outer, inner;
        inner.onUpdate = [&] {
            if (inner.updates == 3) {
                request();
                std::fprintf(stderr, "requested\n");
            }
            if (inner.updates > 3) std::fprintf(stderr, "ticked after the request\n");
            if (inner.updates == 10) inner.finish(u"");
        };
        outer.onUpdate = [&] {
            inner.run(&outer, true, false);
            outer.finish(u"");
        };
        EXPECT_EXIT(outer.run(nullptr, false, false), testing::ExitedWithCode(0),
                    testing::AllOf(testing::HasSubstr("requested"), testing::Not(testing::HasSubstr("ticked after"))))
            << name;
    }
}
