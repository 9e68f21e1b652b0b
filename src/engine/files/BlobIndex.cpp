/*
 * Decides whether an index can be walked without leaving its bytes. valid() bounds the root by the
 * buffer and takes the rest as the data area; validNode() then checks a node against its parent's
 * end before descending to its children. One bad node refuses the whole index.
 */
#include "engine/files/BlobIndex.h"

namespace BlobIndex {

namespace {

bool validNode(const uint8_t* bytes, int64_t at, int64_t end, int64_t dataSize, int depth) {
    if (depth > kMaxDepth || end - at < kNodeHeader) return false;
    const uint8_t* node = bytes + at;
    const int64_t size = nodeSize(node);
    if (size < kNodeHeader || size > end - at) return false;
    // Summed in 64 bits, since two large 32-bit values would overflow. The offset is ignored when
    // the node holds no entry.
    if (entrySize(node) > 0 && (entryOffset(node) < 0 || int64_t(entryOffset(node)) + entrySize(node) > dataSize))
        return false;
    const int32_t count = childCount(node);
    if (count < 0) return false;
    const int64_t nodeEnd = at + size;
    int64_t child = at + kNodeHeader;
    // Lookups follow the first child that starts with the next character, so siblings
    // sharing one would hide entries.
    uint64_t firstSeen[4] = {};
    for (int32_t i = 0; i < count; ++i) {
        if (child >= nodeEnd) return false;
        const void* terminator = std::memchr(bytes + child, 0, static_cast<size_t>(nodeEnd - child));
        if (terminator == nullptr) return false;
        const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(terminator) - (bytes + child));
        if (length == 0) return false;
        const uint8_t first = bytes[child];
        // One bit for each byte value, in four 64-bit words: 'a' is 97, so word 1, bit 33.
        if (firstSeen[first >> 6] & (uint64_t(1) << (first & 63))) return false;
        firstSeen[first >> 6] |= uint64_t(1) << (first & 63);
        const int64_t childNode = child + static_cast<int64_t>(paddedLabel(length));
        // Padding can carry childNode past nodeEnd; the call then finds less than a header left
        // and refuses before reading.
        if (!validNode(bytes, childNode, nodeEnd, dataSize, depth + 1)) return false;
        child = childNode + nodeSize(bytes + childNode);
    }
    return true;
}

}  // namespace

bool valid(const uint8_t* bytes, size_t size) {
    if (size < static_cast<size_t>(kNodeHeader)) return false;
    const int64_t indexSize = nodeSize(bytes);
    if (indexSize < kNodeHeader || static_cast<uint64_t>(indexSize) > size) return false;
    return validNode(bytes, 0, indexSize, static_cast<int64_t>(size) - indexSize, 0);
}

}  // namespace BlobIndex
