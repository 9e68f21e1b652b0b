/*
 * Loads a whole archive into memory, checks it and answers name lookups from its index. Both
 * loading constructors fill bytes_ and go through load(), which compares the digest, then
 * validates the index, and sets data_ only when both pass. empty() tests data_, so the lookups
 * walk the tree only over a validated index: find() follows one path to an entry, collect()
 * gathers what lies below a folder.
 */
#include "engine/files/Blob.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/core/Log.h"
#include "engine/core/MissedLookup.h"
#include "engine/files/BlobIndex.h"
#include "engine/files/FileSystem.h"
#include "engine/files/Md5.h"

using namespace BlobIndex;

Blob::Blob(const std::string& path, const char* expected) {
    std::unique_ptr<Tolm::IFile> file(Tolm::FileSystem::instance().open(path, 3));
    if (!file) return;
    const int64_t size = file->size();
    // The size is passed to read() as a 32-bit count. A return here or after a short read leaves
    // the status Missing and the digest empty.
    if (size < 0 || size > INT32_MAX) return;
    bytes_.resize(static_cast<size_t>(size));
    if (size > 0 && file->read(bytes_.data(), static_cast<int32_t>(size)) != size) {
        bytes_.clear();
        return;
    }
    file.reset();
    load(path, expected);
}

Blob::Blob(const std::string& name, std::vector<uint8_t> bytes, const char* expected) : bytes_(std::move(bytes)) {
    load(name, expected);
}

void Blob::load(const std::string& name, const char* expected) {
    name_ = name;
    digest_ = Tolm::md5Hex(bytes_.data(), bytes_.size());
    if (expected != nullptr && digest_ != expected) {
        std::printf("Blob %s MD5 mismatch, current hash: %s\n", name.c_str(), digest_.c_str());
        std::fflush(stdout);
        status_ = Status::DigestMismatch;
        bytes_.clear();
        return;
    }
    if (expected == nullptr) Tolm::logInfo(Tolm::engineLog, "Blob %s hash %s\n", name.c_str(), digest_.c_str());
    if (!BlobIndex::valid(bytes_.data(), bytes_.size())) {
        Tolm::logError(Tolm::engineLog, "Blob %s has a malformed index\n", name.c_str());
        status_ = Status::Malformed;
        bytes_.clear();
        return;
    }
    status_ = Status::Loaded;
    // The root's node size spans the whole index, so the data area starts right after it. The
    // pointer stays good because bytes_ is not resized again.
    data_ = bytes_.data() + nodeSize(bytes_.data());
}

std::string Blob::normalise(const std::string& name) {
    std::string result = name;
    for (char& c : result) {
        if (c == '\\')
            c = '/';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    }
    return result;
}

Tolm::MemFile* Blob::open(const std::string& name) const {
    if (empty()) return nullptr;
    const uint8_t* node = find(normalise(name), bytes_.data());
    if (node == nullptr) {
        if (!quiet_) Tolm::logMissedLookup(name_, name);
        return nullptr;
    }
    return new Tolm::MemFile(const_cast<uint8_t*>(data_) + entryOffset(node), entrySize(node), Tolm::kFileRead, name);
}

bool Blob::has(const std::string& name, Tolm::Probe) const {
    return !empty() && find(normalise(name), bytes_.data()) != nullptr;
}

const uint8_t* Blob::find(const std::string& name, const uint8_t* node) const {
    size_t used = 0;
    for (;;) {
        // The name is used up exactly at a node. A node of entry size 0 only joins longer names,
        // so it counts as not found.
        if (used == name.size()) return entrySize(node) > 0 ? node : nullptr;
        const uint8_t* child = node + kNodeHeader;
        const uint8_t* match = nullptr;
        size_t length = 0;
        for (int32_t i = 0; i < childCount(node); ++i) {
            const auto* label = reinterpret_cast<const char*>(child);
            length = std::strlen(label);
            // At most one sibling can match, as a valid index has no two starting with the same
            // character. For "fonts/a.txt" under labels "fonts/" and "a.txt", used goes 0, 6, 11.
            if (label[0] == name[used]) {
                match = child;
                break;
            }
            // Steps over the padded label and the child's whole subtree: "fonts/" has length 6 and
            // takes 8 bytes, then nodeSize bytes follow.
            child += paddedLabel(length) + static_cast<size_t>(nodeSize(child + paddedLabel(length)));
        }
        if (match == nullptr || name.size() - used < length ||
            name.compare(used, length, reinterpret_cast<const char*>(match)) != 0)
            return nullptr;
        used += length;
        node = match + paddedLabel(length);
    }
}

void Blob::list(const std::string& folder, std::vector<std::string>& names) const {
    if (empty()) return;
    collect(normalise(folder), 0, names, bytes_.data(), std::string());
}

void Blob::collect(const std::string& prefix, size_t used, std::vector<std::string>& names, const uint8_t* node,
                   const std::string& nameSoFar) const {
    const bool prefixDone = used == prefix.size();
    // An entry named exactly like the prefix is listed too, and an empty prefix lists the whole
    // archive.
    if (prefixDone && entrySize(node) > 0) names.push_back(nameSoFar);
    const uint8_t* child = node + kNodeHeader;
    for (int32_t i = 0; i < childCount(node); ++i) {
        const auto* label = reinterpret_cast<const char*>(child);
        const size_t length = std::strlen(label);
        const uint8_t* childNode = child + paddedLabel(length);
        if (prefixDone) {
            collect(prefix, used, names, childNode, nameSoFar + label);
        } else if (label[0] == prefix[used]) {
            // The prefix must end where a label ends: "fon" against the label "fonts/" has 3
            // characters left for 6, so nothing is listed.
            if (prefix.size() - used >= length && prefix.compare(used, length, label) == 0)
                collect(prefix, used + length, names, childNode, nameSoFar + label);
            return;
        }
        child = childNode + nodeSize(childNode);
    }
}
