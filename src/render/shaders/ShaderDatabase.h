#pragma once
// The shader database: every program of the engine, compiled ahead of time into one file
// ("shaders.cache" beside the working directory) and found by its exact key text. Nothing is
// compiled at run time: a key the file lacks yields no shaders, and is logged once.
//
// Damaged files: a table size below 1, a negative count, or any size or index that points
// outside the counts or the file makes the whole file ignored with a log line. Probing stops
// after one pass over the table, so a table without an empty entry cannot hang a lookup.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Mutex.h"
#include "render/shaders/ShaderDatabaseFormat.h"
#include "render/shaders/ShaderKey.h"
#include "render/shaders/ShaderObjects.h"
#include "render/shaders/ShaderParam.h"

namespace Tolm_render {

class ShaderDatabase {
public:
    explicit ShaderDatabase(std::string baseName);
    ~ShaderDatabase();
    ShaderDatabase(const ShaderDatabase&) = delete;
    ShaderDatabase& operator=(const ShaderDatabase&) = delete;

    // The engine's database, base name "shaders".
    static ShaderDatabase& instance();

    // Reads base name + ".cache" through the file system. A missing file changes nothing; a
    // file with the wrong format text or a damaged layout is logged and leaves the table empty.
    void load();
    // The same from bytes in memory; false when the content was refused.
    [[nodiscard]] bool loadFromMemory(const std::uint8_t* data, std::size_t size);

    static std::string makeKey(const std::string& file, const std::string& vertexEntry,
                               const std::string& pixelEntry, const ShaderDefineList& defines,
                               const ShaderBindingName* bindingNames) {
        return makeShaderKey(file, vertexEntry, pixelEntry, defines, bindingNames);
    }
    static std::uint64_t hashKey(std::size_t length, const char* bytes) { return hashShaderKey(length, bytes); }

    // The slot of the key, or of the empty entry where probing stopped; -1 when a full pass
    // over the table met neither (the key is absent).
    [[nodiscard]] int findSlot(const std::string& key, std::uint64_t* hash) const;

    // Loads on first use, then fills the three outputs when the key has a complete entry and
    // leaves them untouched otherwise. A key without a complete entry is logged once; past
    // kMaxMissedKeys such keys no more are remembered or logged (a material's "#" keys add
    // defines of any name, so data can make new keys without end).
    // Returns the request id, always 0 (nothing is ever queued).
    int lookup(const std::string& file, const std::string& vertexEntry, const std::string& pixelEntry,
               const ShaderDefineList& defines, const ShaderBindingName* bindingNames,
               VertexShaderObject** vertexShader, PixelShaderObject** pixelShader,
               const ShaderParamTable** bindings);

    // Releases the device shaders behind every shader object (renderer shutdown, before the
    // device goes); the objects stay and make them again on their next use.
    void releaseDeviceShaders();

    static constexpr std::size_t kMaxMissedKeys = 1024;

    [[nodiscard]] int tableSize() const;
    [[nodiscard]] int usedEntries() const;
    // Keys (printable) that a lookup asked for and did not find, each once; the first
    // kMaxMissedKeys of them.
    [[nodiscard]] std::vector<std::string> missedKeys() const;
    void clearMissedKeys();

private:
    void clearTables();
    bool refuse(const char* reason);

    mutable Tolm::Mutex mutex_;
    std::string baseName_;
    std::vector<ShaderDatabaseFormat::Entry> entries_;
    int usedEntries_ = 0;
    std::vector<std::string> names_;
    std::vector<std::unique_ptr<VertexShaderObject>> vertexShaders_;
    std::vector<std::unique_ptr<PixelShaderObject>> pixelShaders_;
    std::vector<std::unique_ptr<ShaderParamTable>> paramBlobs_;
    std::set<std::string> missedKeys_;
    bool damageReported_ = false;
};

}  // namespace Tolm_render
