/*
 * Reads values by copying them out of the span through readBytes, which asks take() first and
 * moves the position only on success. The failed flag is never cleared here, so one bad read stops
 * all that follow.
 */
#include "loader/xdn/ByteReader.h"

#include <bit>
#include <cstring>
#include <limits>

static_assert(std::endian::native == std::endian::little, "XDN data is read as little-endian memory images");

namespace Loader {

// Compares with what is left instead of adding to the position, since a huge count could wrap the
// sum around.
bool ByteReader::take(std::size_t count) {
    if (!ok_ || count > size_ - position_) {
        ok_ = false;
        return false;
    }
    return true;
}

bool ByteReader::canRead(std::int64_t count, std::size_t elementSize) {
    if (!ok_ || count < 0) {
        ok_ = false;
        return false;
    }
    const auto elements = static_cast<std::uint64_t>(count);
    // Dividing avoids overflow in the product: with 10 bytes left and 4-byte elements, 10 / 4 = 2,
    // so a count of 3 fails.
    if (elementSize != 0 && elements > (size_ - position_) / elementSize) {
        ok_ = false;
        return false;
    }
    return true;
}

bool ByteReader::readBytes(void* out, std::size_t count) {
    if (!take(count)) {
        if (count != 0) std::memset(out, 0, count);
        return false;
    }
    if (count != 0) std::memcpy(out, data_ + position_, count);
    position_ += count;
    return true;
}

bool ByteReader::skip(std::size_t count) {
    if (!take(count)) return false;
    position_ += count;
    return true;
}

bool ByteReader::readInt32(std::int32_t& out) { return readBytes(&out, sizeof out); }

bool ByteReader::readUInt32(std::uint32_t& out) { return readBytes(&out, sizeof out); }

bool ByteReader::readFloat(float& out) { return readBytes(&out, sizeof out); }

bool ByteReader::readFloats(float* out, std::size_t count) {
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(float)) {
        ok_ = false;
        return false;
    }
    return readBytes(out, count * sizeof(float));
}

}  // namespace Loader
