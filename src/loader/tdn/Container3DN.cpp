/*
 * Loads a binary file of sections, each a list of named byte blocks, into memory and hands the
 * blocks out as text or typed arrays. Reading goes through BoundedReader, which checks each length
 * against the bytes left before memory is allocated for it. Lookups take a section number and a
 * name and end in find; the typed readers then copy the bytes. A failed read leaves the container
 * empty.
 */
#include "loader/tdn/Container3DN.h"

#include <bit>
#include <cstring>

namespace Loader {

// Items are plain little-endian memory images copied as they stand.
static_assert(std::endian::native == std::endian::little);

namespace {

// Reads exact amounts from the file and keeps count of what the file can still hold, so a
// count read from the data can be refused before it is allocated.
class BoundedReader {
public:
    // Counts from the current position, so a container may begin in the middle of a file.
    explicit BoundedReader(Tolm::IFile& file) : file_(file) {
        const int64_t left = file.size() - file.tell();
        remaining_ = left > 0 ? left : 0;
    }

    int64_t remaining() const { return remaining_; }

    bool bytes(void* out, int64_t count) {
        if (count < 0 || count > remaining_)
            return false;
        auto* dst = static_cast<uint8_t*>(out);
        while (count > 0) {
            // A single read takes a 32-bit count, so large blocks go in pieces of at most 1 GiB:
            // 2.5 GiB is read as 1, 1 and 0.5. A short read fails, with out possibly filled in
            // part.
            const int32_t chunk = count > (1 << 30) ? (1 << 30) : static_cast<int32_t>(count);
            const int64_t got = file_.read(dst, chunk);
            if (got != chunk)
                return false;
            dst += chunk;
            count -= chunk;
            remaining_ -= chunk;
        }
        return true;
    }

    bool int32(int32_t& out) {
        uint8_t b[4];
        if (!bytes(b, 4))
            return false;
        // The bytes 10 27 00 00 (hex) give 10000. Widening to unsigned first keeps the shift by 24
        // from reaching a sign bit.
        out = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                   static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
        return true;
    }

    // A length prefix followed by that many bytes.
    bool block(int32_t& length, std::vector<uint8_t>& out) {
        if (!int32(length) || length < 0 || length > remaining_)
            return false;
        out.resize(static_cast<size_t>(length));
        return bytes(out.data(), length);
    }

private:
    Tolm::IFile& file_;
    int64_t remaining_;
};

// Smallest encodings: an empty section is its item count (4 bytes); an item is at least its
// two length fields (8 bytes).
constexpr int64_t kMinSectionBytes = 4;
constexpr int64_t kMinItemBytes = 8;

}  // namespace

// Fills a local list and moves it into place at the end, so a file that breaks off midway leaves
// nothing half loaded.
bool Container3DN::read(Tolm::IFile& file) {
    clear();
    BoundedReader in(file);
    uint8_t header[kHeaderSize];
    int32_t sectionCount = 0;
    // The division bounds the count before the vector is sized: with 100 bytes left, at most 25
    // sections are accepted, and by the same reckoning below at most 12 items.
    if (!in.bytes(header, kHeaderSize) || !in.int32(sectionCount) || sectionCount < 0 ||
        sectionCount > in.remaining() / kMinSectionBytes)
        return false;

    std::vector<Section> sections(static_cast<size_t>(sectionCount));
    for (Section& section : sections) {
        if (!in.int32(section.itemCount) || section.itemCount < 0 ||
            section.itemCount > in.remaining() / kMinItemBytes)
            return false;
        section.items.resize(static_cast<size_t>(section.itemCount));
        for (Item& item : section.items) {
            if (!in.block(item.nameLength, item.name) || !in.block(item.dataLength, item.data))
                return false;
        }
    }
    sections_ = std::move(sections);
    return true;
}

void Container3DN::clear() { sections_.clear(); }

// The name ends at the first zero byte or at the end of its block, so padding does not matter:
// "box" followed by two zeros is "box". The view points into the item.
std::string_view Container3DN::nameOf(const Item& item) {
    // An unnamed item's vector holds no storage; its null data must not reach strnlen.
    if (item.name.empty())
        return {};
    const char* name = reinterpret_cast<const char*>(item.name.data());
    return {name, strnlen(name, item.name.size())};
}

// Searches in file order, so the first of several items with one name wins. The pointer holds
// until the next read or clear.
const Container3DN::Item* Container3DN::find(int section, const char* name) const {
    if (section < 0 || section >= sectionCount() || !name)
        return nullptr;
    const std::string_view wanted(name);
    for (const Item& item : sections_[static_cast<size_t>(section)].items) {
        if (nameOf(item) == wanted)
            return &item;
    }
    return nullptr;
}

std::string Container3DN::text(int section, const char* name) const {
    const Item* item = find(section, name);
    if (!item || item->data.size() <= 1)
        return {};
    // The last byte is taken as the terminator and dropped: 4 bytes give 3 characters. A missing
    // item and an empty text look the same to the caller.
    return std::string(reinterpret_cast<const char*>(item->data.data()), item->data.size() - 1);
}

namespace {

template <typename T>
void readArray(const Container3DN::Item* item, std::vector<T>& out) {
    // A missing item leaves out as it was, so callers can preset defaults; an item too short for
    // one element empties it.
    if (!item)
        return;
    // Bytes beyond the last whole element are dropped: 30 bytes give 7 floats. Copying avoids
    // reading the byte block through a pointer it may not be aligned for.
    out.resize(item->data.size() / sizeof(T));
    if (!out.empty())
        std::memcpy(out.data(), item->data.data(), out.size() * sizeof(T));
}

}  // namespace

void Container3DN::readInts(int section, const char* name, std::vector<int32_t>& out) const {
    readArray(find(section, name), out);
}

void Container3DN::readFloats(int section, const char* name, std::vector<float>& out) const {
    readArray(find(section, name), out);
}

void Container3DN::readVec3s(int section, const char* name, std::vector<Tolm::Vec3>& out) const {
    // The copy is byte for byte, so the type must be exactly three packed floats in size; the
    // asserts below guard the other types likewise.
    static_assert(sizeof(Tolm::Vec3) == 12);
    readArray(find(section, name), out);
}

void Container3DN::readTriangles(int section, const char* name, std::vector<std::array<int32_t, 3>>& out) const {
    static_assert(sizeof(std::array<int32_t, 3>) == 12);
    readArray(find(section, name), out);
}

void Container3DN::readMatrices44(int section, const char* name, std::vector<Tolm::Matrix44>& out) const {
    static_assert(sizeof(Tolm::Matrix44) == 64);
    readArray(find(section, name), out);
}

// Copies at most capacity 4-byte words and returns how many: 20 bytes with capacity 3 give 3, 7
// bytes give 1. The rest of out is left alone, so values set beforehand serve as defaults for
// shorter records.
int Container3DN::readWords(int section, const char* name, void* out, int capacity) const {
    const Item* item = find(section, name);
    if (!item || capacity <= 0)
        return 0;
    size_t words = item->data.size() / 4;
    if (words > static_cast<size_t>(capacity))
        words = static_cast<size_t>(capacity);
    if (words > 0)
        std::memcpy(out, item->data.data(), words * 4);
    return static_cast<int>(words);
}

}  // namespace Loader
