#pragma once
// Builds packed archives that Blob reads. Names are normalised as Blob looks them up
// (lower case, "/" separators); labels are cut after every "/", so each folder is a node.
#include <map>
#include <string>
#include <vector>

class BlobWriter {
public:
    // Adds an entry; false (and sets error()) for an empty name, empty content (an entry of
    // size 0 cannot be found), or a name already added (also one differing only in case).
    [[nodiscard]] bool add(const std::string& name, std::vector<uint8_t> content);
    // The archive bytes: index, then the entries in name order. Empty (with error() set)
    // when the archive would pass 2 GB, which its 32-bit offsets cannot address.
    std::vector<uint8_t> build();
    const std::string& error() const { return error_; }

private:
    std::map<std::string, std::vector<uint8_t>> entries_;
    std::string error_;
};
