#pragma once
// The byte layout of the shader database file (little-endian):
//   0   44 bytes  format text "ShaderDB 0000 PC", a zero byte, then unread padding
//   44  int32     table size T (at least 1)
//   48  int32     name count N
//   52  int32     vertex blob count V
//   56  int32     pixel blob count P
//   60  int32     parameter blob count Q
//   64  T x 24    entries {int32 vertex blob, int32 pixel blob, int32 parameter blob,
//                          int32 name (-1 = none), uint64 key hash (0 = empty)}
//   then V vertex, P pixel and Q parameter blobs, each {int32 size, bytes}
//   then N names, each {int32 length, characters without terminator}
// Vertex and pixel blobs hold program text for our device; a parameter blob is the
// program's ShaderParam table.
#include <cstdint>

namespace Tolm_render::ShaderDatabaseFormat {

inline constexpr char kFormatText[] = "ShaderDB 0000 PC";
inline constexpr int kFormatFieldSize = 44;
inline constexpr int kHeaderSize = 64;
inline constexpr int kEntrySize = 24;

struct Entry {
    std::int32_t vertexBlob = -1;
    std::int32_t pixelBlob = -1;
    std::int32_t paramBlob = -1;
    std::int32_t name = -1;
    std::uint64_t hash = 0;

    [[nodiscard]] bool used() const { return hash != 0; }
    [[nodiscard]] bool complete() const { return vertexBlob >= 0 && pixelBlob >= 0 && paramBlob >= 0; }
};

}  // namespace Tolm_render::ShaderDatabaseFormat
