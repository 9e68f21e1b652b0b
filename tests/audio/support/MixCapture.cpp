#include "audio/support/MixCapture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "audio/AudioDevice.h"
#include "audio/XABus.h"

// FAudio's mixing pass takes two of its own mutexes in both orders on the device thread, with
// none of ours held: every stack of the cycle ThreadSanitizer reports reads pthread_mutex_lock,
// SDL's mutex lock (no symbols), then FAudio_INTERNAL_UpdateEngine, the engine's function that
// calls the tick below. The line names that function, which lies under every stack of the
// mixing thread while the tick wraps it, so in the programs that link this a cycle of ours with
// a stack in a sound callback goes unreported too; the sound programs that do not capture the
// mix run the same callbacks with no lock-order line.
extern "C" const char* __tsan_default_suppressions() { return "deadlock:FAudio_INTERNAL_UpdateEngine\n"; }

namespace TolmTest {

std::string useDiskDriver(const std::string& name) {
    const std::string file = ::testing::TempDir() + name + "-" + std::to_string(getpid()) + ".raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    return file;
}

MixCapture* const MixCapture::instance_ = new MixCapture();

MixCapture* MixCapture::attach() {
    FAudioVoiceDetails details{};
    FAudioVoice_GetVoiceDetails(Tolm::rootBus()->voice(), &details);
    if (details.InputSampleRate != static_cast<uint32_t>(kMixRate)) return nullptr;
    {
        std::lock_guard<std::mutex> lock(instance_->mutex_);
        instance_->channels_ = static_cast<int>(details.InputChannels);
    }
    FAudio_SetEngineProcedureEXT(Tolm::audioEngine(), tick, instance_);
    return instance_;
}

int MixCapture::channels() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return channels_;
}

void MixCapture::tick(FAudioEngineCallEXT engineTick, FAudio* engine, float* output, void* user) {
    auto* c = static_cast<MixCapture*>(user);
    std::unique_lock<std::mutex> lock(c->mutex_);
    c->changed_.wait(lock, [c] { return c->freeRunning_ || c->done_ < c->allowed_; });
    const bool record = !c->freeRunning_;
    lock.unlock();
    engineTick(engine, output);
    lock.lock();
    if (record) {
        c->mixed_.insert(c->mixed_.end(), output, output + static_cast<size_t>(kMixQuantum) * c->channels_);
        ++c->done_;
    }
    c->changed_.notify_all();
}

std::vector<float> MixCapture::mix(int quanta) {
    std::unique_lock<std::mutex> lock(mutex_);
    const size_t from = mixed_.size();
    allowed_ += static_cast<uint64_t>(quanta);
    changed_.notify_all();
    changed_.wait(lock, [this] { return done_ == allowed_; });
    return std::vector<float>(mixed_.begin() + static_cast<std::ptrdiff_t>(from), mixed_.end());
}

std::vector<float> MixCapture::mixed() {
    std::lock_guard<std::mutex> lock(mutex_);
    return mixed_;
}

void MixCapture::release() {
    std::lock_guard<std::mutex> lock(mutex_);
    freeRunning_ = true;
    changed_.notify_all();
}

}  // namespace TolmTest
