/*
 * Builds the inputs of the audio tests: paths and contents of files in the sound folder, files
 * over memory, and WAVE images put together byte by byte. wav16 copies its samples into a data
 * chunk, takes the format body from pcmFormat and passes both to riffImage, which lays out the
 * chunks and then fills in the outer size. The resulting bytes can go through memoryFile to a
 * reader that expects a file.
 */
#include "TestSounds.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/files/MemFile.h"

namespace TolmTest {

std::string soundPath(const std::string& name) { return (std::filesystem::path(TOLM_SOUNDS_DIR) / name).string(); }

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<float> readFloats(const std::string& path) {
    const std::vector<uint8_t> bytes = readBytes(path);
    // The division drops a tail shorter than one float: 10 bytes give 2 floats. A file that cannot
    // be opened gives an empty vector.
    std::vector<float> out(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
}

std::unique_ptr<Tolm::IFile> memoryFile(std::vector<uint8_t>& bytes, bool seekable, const std::string& name) {
    const uint32_t mode = seekable ? (Tolm::kFileDisk | Tolm::kFileRead) : Tolm::kFileRead;
    return std::make_unique<Tolm::MemFile>(bytes.data(), static_cast<int32_t>(bytes.size()), mode, name);
}

namespace {
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
}  // namespace

std::vector<uint8_t> riffImage(const std::vector<Chunk>& chunks) {
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    for (const Chunk& c : chunks) {
        out.insert(out.end(), c.id.begin(), c.id.end());
        // An override changes the size field alone, and the body still follows whole, so a test
        // can make the two disagree.
        put32(out, static_cast<uint32_t>(c.sizeOverride >= 0 ? c.sizeOverride : static_cast<int64_t>(c.body.size())));
        out.insert(out.end(), c.body.begin(), c.body.end());
    }
    // Counts the bytes really written after the first 8, whatever the overrides say.
    const uint32_t riffSize = static_cast<uint32_t>(out.size() - 8);
    std::memcpy(out.data() + 4, &riffSize, 4);
    return out;
}

std::vector<uint8_t> pcmFormat(int channels, int rate, int bits, int tag) {
    std::vector<uint8_t> out;
    put16(out, static_cast<uint16_t>(tag));
    put16(out, static_cast<uint16_t>(channels));
    put32(out, static_cast<uint32_t>(rate));
    // The product is taken in 64 bits so that a high rate cannot overflow int; 44100 Hz, 2
    // channels and 16 bits give 176400 bytes per second.
    put32(out, static_cast<uint32_t>(int64_t{rate} * channels * bits / 8));
    put16(out, static_cast<uint16_t>(channels * bits / 8));
    put16(out, static_cast<uint16_t>(bits));
    return out;
}

std::vector<uint8_t> wav16(const std::vector<int16_t>& samples, int channels, int rate) {
    Chunk data{"data", {}};
    data.body.resize(samples.size() * 2);
    std::memcpy(data.body.data(), samples.data(), data.body.size());
    return riffImage({{"fmt ", pcmFormat(channels, rate, 16)}, data});
}

}  // namespace TolmTest
