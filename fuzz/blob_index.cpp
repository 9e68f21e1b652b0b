// Packed archives from arbitrary bytes: the index check must refuse anything that could
// send a lookup or a listing outside the file, and every entry of an accepted archive must
// open and read inside it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/files/Blob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Tolm::engineLog->levelOff[2] = true;  // malformed archives are the common case here
    Blob blob("fuzz.zip", std::vector<uint8_t>(data, data + size), nullptr);
    if (blob.status() != Blob::Status::Loaded) return 0;
    std::vector<std::string> names;
    blob.list("", names);
    for (const std::string& name : names) {
        std::unique_ptr<Tolm::MemFile> file(blob.open(name));
        // Every listed name opens, unless its labels hold characters lookups fold away.
        if (!file) {
            if (Blob::normalise(name) == name) __builtin_trap();
            continue;
        }
        std::vector<char> bytes(static_cast<size_t>(file->size()));
        if (file->read(bytes.data(), static_cast<int32_t>(bytes.size())) != file->size()) __builtin_trap();
        std::vector<std::string> under;
        blob.list(name.substr(0, name.size() / 2), under);
    }
    // Lookups of names the archive does not list walk the tree too.
    const std::string probe(reinterpret_cast<const char*>(data), size < 16 ? size : 16);
    delete blob.open(probe);
    return 0;
}
