// The device mix on demand. The engine's tick is wrapped so a test decides how many 10 ms
// quanta are mixed and keeps a copy of each: the copy is exactly what the driver receives.
#pragma once

#include <FAudio.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace TolmTest {

constexpr int kMixRate = 48000;
constexpr int kMixQuantum = 480;  // frames in one 10 ms quantum

// Sends the device to SDL's "disk" driver, writing without delay to a file of this process
// (test cases may run as parallel processes). Returns the file's path.
std::string useDiskDriver(const std::string& name);

class MixCapture {
public:
    // Wraps the tick of the running engine. Null when the device does not mix at kMixRate.
    // There is one capture, made before the process starts any thread (so the driver's
    // thread sees it fully built) and never destroyed (that thread may still be in it at exit).
    static MixCapture* attach();

    int channels() const;
    // Mixes quanta more quanta and returns their frames, interleaved.
    std::vector<float> mix(int quanta);
    // Every frame mixed since attach, interleaved.
    std::vector<float> mixed();
    // Lets the engine run freely, unrecorded, so the driver never waits at process exit.
    void release();

private:
    MixCapture() = default;
    static void tick(FAudioEngineCallEXT engineTick, FAudio* engine, float* output, void* user);

    static MixCapture* const instance_;
    mutable std::mutex mutex_;
    int channels_ = 0;
    std::condition_variable changed_;
    uint64_t allowed_ = 0;
    uint64_t done_ = 0;
    bool freeRunning_ = false;
    std::vector<float> mixed_;
};

}  // namespace TolmTest
