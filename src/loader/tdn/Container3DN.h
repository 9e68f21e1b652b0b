#pragma once
// The generic container of a 3DN model file: numbered sections of named items holding raw
// bytes. The container knows nothing about models; Scene3DN gives the items their meaning.
//
// Layout, all integers int32 little-endian, no padding: a 64-byte header (ignored), the
// section count, then per section its item count and per item nameLength, the name (with its
// terminating zero, counted), dataLength and the data. Bytes after the last section are
// ignored.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/files/IFile.h"
#include "engine/math/Matrix44.h"
#include "engine/math/Vector.h"

namespace Loader {

class Container3DN {
public:
    static constexpr int kHeaderSize = 64;

    struct Item {
        int32_t nameLength = 0;
        std::vector<uint8_t> name;
        int32_t dataLength = 0;
        std::vector<uint8_t> data;
    };
    struct Section {
        int32_t itemCount = 0;
        std::vector<Item> items;
    };

    // Reads the header, the section count and every section from the file's current position.
    // Fails (and leaves the container empty) on a short read or on a count or length that
    // cannot fit in the rest of the file, checked before anything is allocated.
    [[nodiscard]] bool read(Tolm::IFile& file);
    // Frees everything; a cleared container has no sections.
    void clear();

    int sectionCount() const { return static_cast<int>(sections_.size()); }
    const std::vector<Section>& sections() const { return sections_; }

    // The item's name up to its terminator, or all of its bytes when it has none; empty for
    // an item stored without a name (name length 0).
    static std::string_view nameOf(const Item& item);
    // The first item of the section whose name (up to its terminator) equals name byte for
    // byte; null for a section number out of range or a missing item.
    const Item* find(int section, const char* name) const;
    // The item's data without its last byte (the terminator); empty when the item is missing
    // or holds at most one byte.
    std::string text(int section, const char* name) const;

    // Typed reads. A missing item leaves the destination as it was; otherwise it is resized
    // to dataLength / element size (rounded down) and filled. Matrices stay in the file's
    // row-vector order.
    void readInts(int section, const char* name, std::vector<int32_t>& out) const;
    void readFloats(int section, const char* name, std::vector<float>& out) const;
    void readVec3s(int section, const char* name, std::vector<Tolm::Vec3>& out) const;
    void readTriangles(int section, const char* name, std::vector<std::array<int32_t, 3>>& out) const;
    void readMatrices44(int section, const char* name, std::vector<Tolm::Matrix44>& out) const;
    // Copies at most capacity int32 words of the data into out; returns the number copied
    // (0 when the item is missing, which leaves out unchanged).
    int readWords(int section, const char* name, void* out, int capacity) const;

private:
    std::vector<Section> sections_;
};

}  // namespace Loader
