// The material file reader over arbitrary bytes with a builder that checks what it is handed:
// the reader must stay inside the data, and every text it passes on must be terminated.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/files/MemFile.h"
#include "scene/MaterialFile.h"

namespace {

class CheckingBuilder final : public Tolm::SimpleScene_Internal::SimpleMaterialBuilder {
public:
    void begin(const char* name, const char* shader) override { touch(name), touch(shader); }
    void setProperty(const char* key, const char* value) override { touch(key), touch(value); }
    void addTexture(const char* name, const char* path, std::int32_t flags, std::int32_t frames) override {
        touch(name), touch(path);
        total += static_cast<std::uint32_t>(flags) + static_cast<std::uint32_t>(frames);
    }
    void addVector(const char* name, const float value[4]) override {
        touch(name);
        float copy[4];
        std::memcpy(copy, value, sizeof(copy));
        total += static_cast<std::uint32_t>(copy[0] == copy[3]);
    }
    // Reads the whole text, so an unterminated one runs into ASan.
    void touch(const char* text) { total += static_cast<std::uint32_t>(std::strlen(text)); }

    std::uint32_t total = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    Tolm::MemFile file(bytes.data(), static_cast<std::int32_t>(bytes.size()), Tolm::kFileRead, "fuzz.3dnmat");
    Tolm::SimpleScene_Internal::MaterialFileReader reader(file);
    std::vector<std::string> names;
    reader.readHeader(names);
    CheckingBuilder builder;
    for (const std::string& name : names) {
        if (!reader.readRecord(name, builder)) break;
    }
    return 0;
}
