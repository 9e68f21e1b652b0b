// One mixer update with 124 playing positional sounds (every voice of the game's mixer busy)
// and a listener that moves and turns between updates, on SDL's dummy driver unless another
// is chosen. The engine mixes as usual on its own thread (it also carries out the committed
// operation sets); the game runs one update per rendered frame, against a 10 ms tick.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "audio/AudioDevice.h"
#include "audio/Sound_Buffer.h"
#include "audio/mixer/SoundSystem.h"
#include "engine/files/MemFile.h"

namespace {

void put(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// One second of a 48 kHz mono 16-bit tone as a WAVE image.
std::vector<uint8_t> toneImage() {
    const uint32_t frames = 48000;
    std::vector<uint8_t> out;
    for (char c : {'R', 'I', 'F', 'F'}) out.push_back(static_cast<uint8_t>(c));
    put(out, 36 + frames * 2, 4);
    for (char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}) out.push_back(static_cast<uint8_t>(c));
    put(out, 16, 4);
    put(out, 1, 2);
    put(out, 1, 2);
    put(out, 48000, 4);
    put(out, 96000, 4);
    put(out, 2, 2);
    put(out, 16, 2);
    for (char c : {'d', 'a', 't', 'a'}) out.push_back(static_cast<uint8_t>(c));
    put(out, frames * 2, 4);
    for (uint32_t i = 0; i < frames; ++i) put(out, static_cast<uint16_t>(static_cast<int16_t>(8000.0 * std::sin(i * 0.13))), 2);
    return out;
}

void BM_MixerUpdate(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (Tolm::initAudio() != 0 || Tolm::rootBus() == nullptr) {
        state.SkipWithError("no audio device");
        return;
    }
    std::vector<uint8_t> image = toneImage();
    Tolm::MemFile file(image.data(), static_cast<int32_t>(image.size()), 3, "tone.wav");
    std::unique_ptr<Tolm::Sound_Buffer> tone(Tolm::SoundSystem::loadBuffer(&file));
    if (!tone) {
        state.SkipWithError("tone did not load");
        return;
    }
    {
        Tolm::SoundSystem mixer(-4, 100);
        for (int i = 0; i < 124; ++i) {
            const SoundHandle h = mixer.play3D(tone.get(), 2.0f, 100.0f, true, 1 << (i % 5), 1.0f + 0.01f * i);
            Tolm::SoundInstance* s = mixer.instance(h);
            const float a = 0.05f * static_cast<float>(i);
            s->worldPosition = {20.0f * std::cos(a), 0.1f * i, 20.0f * std::sin(a)};
            s->worldVelocity = {std::sin(a) * 5.0f, 0.0f, -std::cos(a) * 5.0f};
        }
        mixer.update();  // hand out the voices once
        float t = 0.0f;
        for (auto _ : state) {
            t += 0.01f;
            Tolm::Matrix34 listener(std::cos(t), 0.0f, std::sin(t), 3.0f * t,
                                    0.0f, 1.0f, 0.0f, 1.7f,
                                    -std::sin(t), 0.0f, std::cos(t), -2.0f * t);
            mixer.setListener(listener, {300.0f, 0.0f, -200.0f});
            mixer.update();
        }
        state.counters["voiced"] = static_cast<double>(mixer.voiceCount());
    }
}
BENCHMARK(BM_MixerUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
