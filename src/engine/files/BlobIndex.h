#pragma once
// The name index at the start of a packed archive: a radix tree of nodes, all integers
// signed 32-bit little-endian.
//   node:  0 node size (this node and all its descendants), 4 entry size (> 0: an entry),
//          8 entry offset in the data area, 12 and 16 reserved, 20 child count, 24 children
//   child: a zero-terminated label padded with zeros to (length + 4) rounded down to a
//          multiple of 4 bytes, then the child's node
// The data area follows the index: it begins at the root's node size.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace BlobIndex {

constexpr int32_t kNodeHeader = 24;
// Deeper trees are refused so that walking them cannot exhaust the stack; each level adds
// at least one character to a name, and no data path is this long.
constexpr int kMaxDepth = 1024;

inline int32_t readI32(const uint8_t* at) {
    return static_cast<int32_t>(uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24);
}
inline int32_t nodeSize(const uint8_t* node) { return readI32(node); }
inline int32_t entrySize(const uint8_t* node) { return readI32(node + 4); }
inline int32_t entryOffset(const uint8_t* node) { return readI32(node + 8); }
inline int32_t childCount(const uint8_t* node) { return readI32(node + 20); }
inline size_t paddedLabel(size_t length) { return (length + 4) & ~size_t(3); }

// Whether bytes hold a well-formed index and every entry lies inside the data area: every
// node inside its parent's span, labels non-empty and terminated inside it, siblings
// starting with different characters, sizes and counts not negative, the tree no deeper
// than kMaxDepth. Only a valid index may be walked.
bool valid(const uint8_t* bytes, size_t size);

}  // namespace BlobIndex
