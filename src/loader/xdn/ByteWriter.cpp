/*
 * Appends raw memory to the buffer; the typed writes rely on the host being little-endian for
 * their byte order.
 */
#include "loader/xdn/ByteWriter.h"

#include <bit>

static_assert(std::endian::native == std::endian::little, "XDN data is written as little-endian memory images");

namespace Loader {

void ByteWriter::writeBytes(const void* data, std::size_t count) {
    if (count == 0) return;
    const auto* begin = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), begin, begin + count);
}

}  // namespace Loader
