#pragma once
// Sounds and data folders for the mixer and sound-manager tests, made in code: WAVE files of
// sines or silence, a scratch folder that becomes the working directory, and a way to keep
// the engine from mixing (so voices never end by themselves while a test inspects them).
#include <cstdint>
#include <string>
#include <vector>

namespace TolmTest {

// 16-bit PCM WAVE bytes of interleaved samples.
std::vector<uint8_t> pcmWav(const std::vector<int16_t>& interleaved, int channels, int rate);
// 16-bit PCM WAVE bytes of a sine (amplitude 0..1; frequency 0 gives silence).
std::vector<uint8_t> sineWav(float frequency, float amplitude, float seconds, int channels = 1, int rate = 48000);
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
void writeText(const std::string& path, const std::string& text);

// A fresh folder of this process under the test temp dir, made the working directory, with
// "data/sounds/" in it.
std::string enterScratchFolder(const std::string& name);

// Starts the audio engine on SDL's current driver; false when no device opened.
bool startAudio();
// From now on the engine mixes nothing: positions stand still and no sound ends.
void freezeMixing();

}  // namespace TolmTest
