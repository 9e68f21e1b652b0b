// The engine's statics seen from a program that only starts and stops: the order they are
// built and destroyed in, the loader asleep before any request, the clock running at the
// entry, and the exits (under the sanitizer builds a report fails the child's status).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct ChildRun {
    std::string out;
    int status = -1;
};

ChildRun runStartStop(const char* mode) {
    ChildRun run;
    const std::string command = std::string(TOLM_STARTSTOP) + " " + mode + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, got);
    const int result = pclose(pipe);
    run.status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return run;
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

}  // namespace

constexpr const char* kBuilt =
    "background loader;logger;file system;image manager;render parameters;task runners;render views;"
    "engine and frame arenas;input queue;voice destructor;input devices;pad recheck time;window title;"
    "renderer tables;texture map;threads stop;";
// The threads stop first; the task runners (stopped and joined by their destroyers) and the
// engine go only after the loader has stopped; the loader's data goes last.
constexpr const char* kDestroyed =
    "~threads stop;~texture map;~renderer tables;~window title;~pad recheck time;~input devices;"
    "~voice destructor;~input queue;~engine and frame arenas;~render views;~task runners;~render parameters;"
    "~image manager;~file system;~logger;~background loader;";

// A return from main, an exit() and the orderly exit from deeper down take the same way out;
// the orderly exit runs its release steps before any destroyer.
TEST(EngineStatics, NormalExitsBuildInOrderAndDestroyInReverse) {
    for (const char* mode : {"normal", "exit", "in-order"}) {
        SCOPED_TRACE(mode);
        const ChildRun run = runStartStop(mode);
        EXPECT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(count(run.out, "BGLauncher thread sleeping...\n"), 1u) << run.out;
        EXPECT_NE(run.out.find("clock at entry: positive\n"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(std::string("order: ") + kBuilt + "\n"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(std::string("whole order: ") + kBuilt + kDestroyed + "\n"), std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find("last line\n"), std::string::npos);
        EXPECT_NE(run.out.find("destructor ran\n"), std::string::npos);
        const size_t release = run.out.find("release step ran\n");
        if (std::string(mode) == "in-order")
            EXPECT_LT(release, run.out.find("destructor ran\n")) << run.out;
        else
            EXPECT_EQ(release, std::string::npos) << run.out;
    }
}

TEST(EngineStatics, AtOnceExitRunsNoDestructorButKeepsTheLastLogLine) {
    const ChildRun run = runStartStop("at-once");
    EXPECT_EQ(run.status, 3) << run.out;
    EXPECT_NE(run.out.find("last line\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("destructor ran"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("whole order"), std::string::npos) << run.out;
}
