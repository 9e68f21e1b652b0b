#pragma once
// Sounds for the audio tests: the files tools/sounds makes, sox's decodes of them, and
// in-memory files and WAVE images built from samples.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/files/IFile.h"

namespace TolmTest {

std::string soundPath(const std::string& name);
std::vector<uint8_t> readBytes(const std::string& path);
std::vector<float> readFloats(const std::string& path);

// A file over bytes (kept alive by the caller). Without seekable the mode lacks bit 0, so
// readers treat it as a stream that cannot seek.
std::unique_ptr<Tolm::IFile> memoryFile(std::vector<uint8_t>& bytes, bool seekable, const std::string& name = "mem.snd");

// One RIFF chunk: id and body (the size field is the body's size unless sizeOverride >= 0).
struct Chunk {
    std::string id;
    std::vector<uint8_t> body;
    int64_t sizeOverride = -1;
};
// "RIFF" size "WAVE" and the chunks in order, each followed by exactly its body (no pad).
std::vector<uint8_t> riffImage(const std::vector<Chunk>& chunks);
// A PCM "fmt " body of 16 bytes.
std::vector<uint8_t> pcmFormat(int channels, int rate, int bits, int tag = 1);
// A 16-bit PCM WAVE image of the samples.
std::vector<uint8_t> wav16(const std::vector<int16_t>& samples, int channels, int rate);

}  // namespace TolmTest
