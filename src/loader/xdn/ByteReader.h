#pragma once
// Little-endian values read from a byte span, never past its end.
// The first read that would run past the end (or that asks for a negative count) fails and
// leaves the reader failed: every later read fails too and reads nothing, so a caller may read
// a whole record and test ok() once. Failed reads leave their outputs zeroed.
#include <cstddef>
#include <cstdint>

namespace Loader {

class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    [[nodiscard]] bool ok() const { return ok_; }
    std::size_t position() const { return position_; }
    std::size_t remaining() const { return ok_ ? size_ - position_ : 0; }
    // Marks the data as malformed; every later read fails.
    void fail() { ok_ = false; }

    // Single values.
    bool readInt32(std::int32_t& out);
    bool readUInt32(std::uint32_t& out);
    bool readFloat(float& out);
    // count consecutive 32-bit floats, or raw bytes.
    bool readFloats(float* out, std::size_t count);
    bool readBytes(void* out, std::size_t count);
    bool skip(std::size_t count);

    // True when count elements of elementSize bytes can still be read; a negative count, or
    // one whose bytes would overflow, fails the reader. Callers test this before allocating.
    bool canRead(std::int64_t count, std::size_t elementSize);

private:
    bool take(std::size_t count);

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
    bool ok_ = true;
};

}  // namespace Loader
