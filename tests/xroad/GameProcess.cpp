/*
 * Runs a program as a child process and turns the lines it prints into a state that other threads
 * can read or wait on. A reader thread takes the child's output from a pipe and updates the state
 * under mutex_. Level and target lines are held back until the next pass line, which publishes
 * them together with its own values. The waiting methods sleep on changed_ and also wake when the
 * output closes. The process id, exit status and ended_ flag are not covered by the mutex, so the
 * calls that use them belong on one thread.
 */
#include "GameProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace XRoad {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

// A failed pipe or fork ends the calling process with status 2, so a constructed object has a
// child and a reader.
GameProcess::GameProcess(const std::string& program, const std::string& runFolder, const std::string& dataHome,
                         const std::string& logPath)
    : logPath_(logPath) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        std::perror("pipe");
        std::exit(2);
    }
    pid_ = fork();
    if (pid_ < 0) {
        std::perror("fork");
        std::exit(2);
    }
    if (pid_ == 0) {
        // Both output streams share the one pipe. The original descriptors are closed afterwards,
        // so the child holds the write end only as its standard streams.
        dup2(pipeEnds[1], STDOUT_FILENO);
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        // _exit leaves without running the exit handlers or flushing the stdio buffers that fork
        // copied from the parent.
        if (chdir(runFolder.c_str()) != 0) _exit(127);
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("TOLM_HEADLESS");
        // This runs after chdir, so a relative program path is looked up from the run folder.
        // execl returns only on failure, which leads to status 127.
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // The reader sees the end of the output only when every write end is closed, the parent's own
    // included.
    close(pipeEnds[1]);
    reader_ = std::thread([this, fd = pipeEnds[0]] { readLines(fd); });
}

GameProcess::~GameProcess() {
    if (running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
    }
    // A std::thread destroyed while joinable terminates the program, and the reader uses the
    // members until it returns.
    if (reader_.joinable()) reader_.join();
}

void GameProcess::readLines(int fd) {
    FILE* in = fdopen(fd, "r");
    FILE* log = std::fopen(logPath_.c_str(), "w");
    char line[4096];
    // A line longer than the buffer arrives in pieces of up to 4095 characters, and each piece is
    // parsed as a line of its own.
    while (in != nullptr && std::fgets(line, sizeof line, in) != nullptr) {
        char screen[256], weapon[128], cover[8];
        float x = 0.0f, y = 0.0f;
        int rounds = 0, prompting = 0;
        LevelState level;
        int blocked = 0;
        if (std::sscanf(line, "pass %255s %f %f %d %d", screen, &x, &y, &rounds, &prompting) == 5) {
            std::lock_guard<std::mutex> lock(mutex_);
            // Only a change of name adds to the history: passes named A, A, B leave A, B there and
            // a screenPasses of 1.
            if (state_.screen != screen) {
                state_.history.push_back(screen);
                state_.screenPasses = 0;
            }
            ++state_.screenPasses;
            state_.screen = screen;
            state_.x = x;
            state_.y = y;
            state_.rounds = rounds;
            state_.prompting = prompting != 0;
            state_.level = pendingLevel_;
            state_.targets = pendingTargets_;
            // Clearing the pending values keeps them from leaking into the next pass: without a
            // new level line it reports running as false.
            pendingLevel_ = LevelState();
            pendingTargets_.clear();
            ++state_.passes;
            changed_.notify_all();
        } else if (std::sscanf(line, "level %f %d %d %d %d %127s %d %d %7s %d %d %d %d %d %d", &level.time,
                               &level.state, &level.stage, &level.damage, &level.maxHealth, weapon, &level.clip,
                               &blocked, cover, &level.coverSide, &level.promptState, &level.promptGesture,
                               &level.grenades, &level.kills, &level.shadowedLights) == 15) {
            level.running = true;
            level.weapon = weapon;
            level.triggerBlocked = blocked != 0;
            level.coverSides = cover;
            std::lock_guard<std::mutex> lock(mutex_);
            // A second level line before the pass replaces the first, while targets add up.
            // Neither wakes a waiter, since state_ has not changed yet.
            pendingLevel_ = level;
        } else if (std::sscanf(line, "target %255s %f %f", screen, &x, &y) == 3) {
            std::lock_guard<std::mutex> lock(mutex_);
            pendingTargets_.push_back({screen, x, y});
        } else {
            if (log != nullptr) {
                std::fputs(line, log);
                std::fflush(log);
            }
            std::lock_guard<std::mutex> lock(mutex_);
            if (std::strncmp(line, "level end ", 10) == 0) {
                const char* colon = std::strchr(line, ':');
                // The result is the text between the ten-character prefix and the first colon:
                // with "level end VICTORY:" the colon is at 17, giving 7 characters. Without a
                // colon the result is empty.
                state_.levelResult = std::string(line + 10, colon != nullptr ? static_cast<size_t>(colon - line - 10) : 0);
            } else if (std::strncmp(line, "notice ", 7) == 0) {
                std::string text = line + 7;
                while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
                state_.notices.push_back(text);
            }
            changed_.notify_all();
        }
    }
    if (log != nullptr) std::fclose(log);
    if (in != nullptr) std::fclose(in);
    std::lock_guard<std::mutex> lock(mutex_);
    // Setting this wakes waiters that would otherwise sleep until their timeout.
    outputClosed_ = true;
    changed_.notify_all();
}

PassState GameProcess::state() {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
}

// With after = 40 and count = 3 this waits for pass 43. Closed output gives false even if that
// pass was reached.
bool GameProcess::waitPasses(uint64_t after, uint64_t count, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return outputClosed_ || state_.passes >= after + count; }) &&
           !outputClosed_;
}

// The test runs with mutex_ held, so it must not call state() or another method that locks it.
bool GameProcess::waitState(const std::function<bool(const PassState&)>& test, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return outputClosed_ || test(state_); }) &&
           !outputClosed_;
}

bool GameProcess::waitScreen(const std::string& name, size_t since, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto begun = [&] {
        if (state_.screen == name) return true;
        for (size_t i = since; i < state_.history.size(); ++i)
            if (state_.history[i] == name) return true;
        return false;
    };
    // Unlike the other waits, this one still succeeds after the output has closed if the screen
    // had begun.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return outputClosed_ || begun(); }) &&
           begun();
}

bool GameProcess::running() {
    if (ended_) return false;
    // A child can be reaped only once, so ended_ remembers it and status_ keeps the result for
    // waitExit.
    if (waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
    return !ended_;
}

bool GameProcess::outputClosed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return outputClosed_;
}

int GameProcess::waitExit(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (running() && Clock::now() < deadline) usleep(20000);
    if (running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
        ended_ = true;
        return -1;
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

}  // namespace XRoad
