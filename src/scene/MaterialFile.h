#pragma once
// A model's material file: a header naming n materials, then one record per name with the
// material's shader, text properties and parameters (four-float values and textures). The
// layout of a record depends on its version (1 to 5).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Tolm {

class IFile;

namespace SimpleScene_Internal {

// Receives one material record as it is read.
class SimpleMaterialBuilder {
public:
    virtual void begin(const char* materialName, const char* shaderName) = 0;
    virtual void setProperty(const char* key, const char* value) = 0;
    virtual void addTexture(const char* name, const char* path, std::int32_t flags, std::int32_t frameCount) = 0;
    virtual void addVector(const char* name, const float value[4]) = 0;
    virtual ~SimpleMaterialBuilder() = default;
};

// Consumes a record for a material the scene does not have.
class DummyMaterialBuilder final : public SimpleMaterialBuilder {
public:
    void begin(const char*, const char*) override {}
    void setProperty(const char*, const char*) override {}
    void addTexture(const char*, const char*, std::int32_t, std::int32_t) override {}
    void addVector(const char*, const float*) override {}
};

// Reads a material file record by record. Every length is checked against the file: a text
// or count that runs past the end stops the reader with a log line.
class MaterialFileReader {
public:
    explicit MaterialFileReader(IFile& file) : file_(file) {}

    // The header's material names; false for a broken header (an empty file has no names).
    bool readHeader(std::vector<std::string>& names);
    // Feeds the next record into builder under the given name; false when the file ends or
    // breaks inside it.
    bool readRecord(const std::string& name, SimpleMaterialBuilder& builder);
    // The version of the record read last (0 before the first).
    [[nodiscard]] std::int32_t recordVersion() const { return version_; }

private:
    bool readInt(std::int32_t& value);
    bool readText(std::string& text);
    bool readBytes(void* out, std::int64_t count);

    IFile& file_;
    std::int32_t version_ = 0;
};

// One record as the writer lays it out; the texture flag fields used depend on the version
// (3 and 4: wrap and clamp; 5: flags; 4 and 5: frame count).
struct MaterialFileParam {
    std::string name;
    std::int32_t type = 1;  // 1 four floats, 2 texture, others nothing
    float value[4] = {0, 0, 0, 0};
    std::string path;
    std::int32_t frameCount = 0;
    std::int32_t flags = 1;
    std::int32_t wrap = 0;
    std::uint8_t clamp = 0;
};

struct MaterialFileRecord {
    std::string name;
    std::int32_t version = 5;
    std::string shader;
    std::vector<std::pair<std::string, std::string>> properties;
    std::vector<MaterialFileParam> params;
};

// The bytes the reader reads back as exactly these records.
std::vector<std::uint8_t> writeMaterialFile(const std::vector<MaterialFileRecord>& records);

}  // namespace SimpleScene_Internal

}  // namespace Tolm
