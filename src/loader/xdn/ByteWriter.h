#pragma once
// Little-endian values appended to a growing byte buffer; the XDN writer empties it into its
// file from time to time.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Loader {

class ByteWriter {
public:
    void writeInt32(std::int32_t value) { writeBytes(&value, sizeof value); }
    void writeUInt32(std::uint32_t value) { writeBytes(&value, sizeof value); }
    void writeFloat(float value) { writeBytes(&value, sizeof value); }
    void writeFloats(const float* values, std::size_t count) { writeBytes(values, count * sizeof(float)); }
    void writeBytes(const void* data, std::size_t count);

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::size_t size() const { return bytes_.size(); }
    void clear() { bytes_.clear(); }

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace Loader
