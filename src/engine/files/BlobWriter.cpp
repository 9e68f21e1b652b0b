/*
 * Collects named contents in a sorted map and lays them out as one archive: a prefix-tree index,
 * then the data. add() turns down a bad name, empty content or a duplicate before anything is
 * stored. build() walks the map to give each entry its offset, has Builder write the tree
 * recursively, then appends the contents by walking the same map again; the offsets hold only
 * because both walks share one order. They count from the start of the data, not of the archive.
 */
#include "engine/files/BlobWriter.h"

#include <cstdint>

#include "engine/files/Blob.h"
#include "engine/files/BlobIndex.h"

namespace {

struct Pending {
    std::string rest;  // the name after what the path to the node already spells
    const std::string* name;
};

struct Builder {
    std::vector<uint8_t> index;
    // Keyed by the address of the map's own key, which stays valid because std::map never moves
    // its nodes and build() leaves entries_ alone.
    std::map<const std::string*, int64_t> offsets;  // entry name -> data offset
    const std::map<std::string, std::vector<uint8_t>>* entries;

    // Takes a position rather than a pointer because index reallocates as nodes are added. Writes
    // the low 32 bits, lowest byte first.
    void putI32(size_t at, int64_t value) {
        for (int i = 0; i < 4; ++i) index[at + static_cast<size_t>(i)] = static_cast<uint8_t>(uint64_t(value) >> (8 * i));
    }

    // items are in byte order of their rest, so equal first characters are neighbours.
    void node(const std::string* entry, const std::vector<Pending>& items) {
        const size_t start = index.size();
        index.resize(start + BlobIndex::kNodeHeader, 0);
        if (entry != nullptr) {
            putI32(start + 4, static_cast<int64_t>(entries->at(*entry).size()));
            putI32(start + 8, offsets.at(entry));
        }
        int32_t children = 0;
        for (size_t first = 0; first < items.size();) {
            size_t last = first + 1;
            while (last < items.size() && items[last].rest[0] == items[first].rest[0]) ++last;
            // The label: the group's common prefix, cut after its first "/".
            size_t length = items[first].rest.size();
            for (size_t i = first + 1; i < last; ++i) {
                size_t common = 0;
                while (common < length && common < items[i].rest.size() && items[i].rest[common] == items[first].rest[common])
                    ++common;
                length = common;
            }
            // With "maps/a1" and "maps/a2" the common prefix is "maps/a", 6 long; the slash at 4
            // cuts it to "maps/", and "a" becomes the label one level down.
            const size_t slash = items[first].rest.find('/');
            if (slash != std::string::npos && slash + 1 < length) length = slash + 1;
            const std::string label = items[first].rest.substr(0, length);

            const std::string* childEntry = nullptr;
            std::vector<Pending> childItems;
            // Names are unique, so at most one rest equals the label, and it becomes the child's
            // own entry. The others are longer, so each rest passed down keeps at least one
            // character, which the grouping by rest[0] needs.
            for (size_t i = first; i < last; ++i) {
                if (items[i].rest.size() == length)
                    childEntry = items[i].name;
                else
                    childItems.push_back({items[i].rest.substr(length), items[i].name});
            }
            const size_t labelAt = index.size();
            index.resize(labelAt + BlobIndex::paddedLabel(label.size()), 0);
            std::copy(label.begin(), label.end(), index.begin() + static_cast<std::ptrdiff_t>(labelAt));
            node(childEntry, childItems);
            ++children;
            first = last;
        }
        // The node's size covers its header and everything below it, so it is known only after the
        // recursion.
        putI32(start, static_cast<int64_t>(index.size() - start));
        putI32(start + 20, children);
    }
};

}  // namespace

bool BlobWriter::add(const std::string& name, std::vector<uint8_t> content) {
    const std::string normal = Blob::normalise(name);
    if (normal.empty() || normal.find('\0') != std::string::npos) {
        error_ = "bad entry name \"" + name + "\"";
        return false;
    }
    if (content.empty()) {
        error_ = "empty entry \"" + name + "\" cannot be stored";
        return false;
    }
    if (!entries_.emplace(normal, std::move(content)).second) {
        error_ = "duplicate entry \"" + normal + "\"";
        return false;
    }
    return true;
}

std::vector<uint8_t> BlobWriter::build() {
    Builder builder;
    builder.entries = &entries_;
    std::vector<Pending> items;
    int64_t offset = 0;
    for (const auto& [name, content] : entries_) {
        builder.offsets[&name] = offset;
        offset += static_cast<int64_t>(content.size());
        items.push_back({name, &name});
    }
    builder.node(nullptr, items);
    // Tested after the tree is written: offsets cut to 32 bits may already be in the index, but it
    // is dropped here.
    if (static_cast<int64_t>(builder.index.size()) + offset > INT32_MAX) {
        error_ = "archive would pass 2 GB";
        return {};
    }
    std::vector<uint8_t> bytes = std::move(builder.index);
    bytes.reserve(bytes.size() + static_cast<size_t>(offset));
    for (const auto& entry : entries_) bytes.insert(bytes.end(), entry.second.begin(), entry.second.end());
    return bytes;
}
