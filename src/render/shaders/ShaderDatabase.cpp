/*
 * Loads the precompiled shader file into tables and answers program requests from them by key. A
 * lookup loads the file if no used entries are present, builds the key, probes an open-addressed
 * hash table and hands out pointers to objects the database owns. Loading parses everything into
 * local tables and swaps them in only when the whole content has passed its checks. One mutex
 * guards all tables, and methods that hold it call others that take it again, so it must be
 * re-entrant. A generation counter tells programs when shaders they fetched were replaced.
 */
#include "render/shaders/ShaderDatabase.h"

#include <atomic>
#include <cstring>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/MissedLookup.h"
#include "render/shaders/EngineFiles.h"
#include "render/shaders/ShaderProgram.h"

namespace Tolm_render {

namespace {

namespace Format = ShaderDatabaseFormat;

// Sequential little-endian reads over a byte range; every read is checked against the end.
class ByteReader {
public:
    // Keeps only the pointer, so the bytes must outlive the reader.
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    // Cannot wrap below zero, since the position moves only after a check against what remains.
    [[nodiscard]] std::size_t remaining() const { return size_ - pos_; }

    [[nodiscard]] bool readInt32(std::int32_t& value) {
        if (remaining() < 4) return false;
        const std::uint8_t* p = data_ + pos_;
        // Built byte by byte, so neither host byte order nor alignment matters: 2C 01 00 00 gives
        // 300, and FF FF FF FF gives -1, the "none" index.
        value = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                          (static_cast<std::uint32_t>(p[2]) << 16) |
                                          (static_cast<std::uint32_t>(p[3]) << 24));
        pos_ += 4;
        return true;
    }

    [[nodiscard]] bool readUInt64(std::uint64_t& value) {
        if (remaining() < 8) return false;
        value = 0;
        // Goes from the highest byte down, so the first byte in the file ends up lowest.
        for (int i = 7; i >= 0; --i) value = (value << 8) | data_[pos_ + static_cast<std::size_t>(i)];
        pos_ += 8;
        return true;
    }

    // A {int32 size, bytes} record; false for a negative size or one past the end.
    [[nodiscard]] bool readSized(const std::uint8_t** bytes, std::size_t* length) {
        std::int32_t size = 0;
        // The sign is tested before the cast, as a negative size would become a huge unsigned one.
        // Size 0 is valid and gives an empty record.
        if (!readInt32(size) || size < 0 || static_cast<std::size_t>(size) > remaining()) return false;
        *bytes = data_ + pos_;
        *length = static_cast<std::size_t>(size);
        pos_ += *length;
        return true;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// -1 means "none" and is allowed: a count of 3 accepts -1 to 2, and a count of 0 accepts only -1.
bool indexInRange(std::int32_t index, std::int32_t count) { return index >= -1 && index < count; }

// Counts the loads that replace loaded shaders: a program fetched before such a load holds
// shader objects that it freed, and fetches its shaders again. The game loads once at start,
// so the generation stays fixed while it runs.
std::atomic<int> g_shaderDatabaseGeneration{0};

}  // namespace

int shaderGeneration() { return g_shaderDatabaseGeneration.load(std::memory_order_acquire); }

// Starts with 17 empty slots, so probing works before any file is loaded; a load replaces the
// table and its size.
ShaderDatabase::ShaderDatabase(std::string baseName) : baseName_(std::move(baseName)), entries_(17) {}

ShaderDatabase::~ShaderDatabase() = default;

// Reads no file here; that waits for the first lookup or an explicit load.
ShaderDatabase& ShaderDatabase::instance() {
    static ShaderDatabase database("shaders");
    return database;
}

void ShaderDatabase::clearTables() {
    entries_.clear();
    usedEntries_ = 0;
    names_.clear();
    vertexShaders_.clear();
    pixelShaders_.clear();
    paramBlobs_.clear();
}

void ShaderDatabase::load() {
    Tolm::MutexLock lock(mutex_);
    std::vector<std::uint8_t> bytes;
    // A missing file is not remembered, so a later lookup on a table without used entries tries
    // again.
    if (!readEngineFile(baseName_ + ".cache", bytes)) return;
    (void)loadFromMemory(bytes.data(), bytes.size());
}

bool ShaderDatabase::refuse(const char* reason) {
    // The file is read again at every lookup until one succeeds: say it once.
    if (!damageReported_) {
        Tolm::logError(Tolm::engineLog, "shader database damaged (%s), ignoring content.\n", reason);
        damageReported_ = true;
    }
    return false;
}

bool ShaderDatabase::loadFromMemory(const std::uint8_t* data, std::size_t size) {
    Tolm::MutexLock lock(mutex_);
    // Including the zero, 17 bytes are compared, so a longer text that merely begins the same way
    // is refused.
    static constexpr std::size_t kFormatBytes = sizeof(Format::kFormatText);  // text and its zero
    // The size test must come first: it keeps the comparison and the five counts after the format
    // field, bytes 44 to 64, inside the data.
    if (size < static_cast<std::size_t>(Format::kHeaderSize) ||
        std::memcmp(data, Format::kFormatText, kFormatBytes) != 0) {
        Tolm::logInfo(Tolm::engineLog, "shader database format invalid, ignoring content.\n");
        return false;
    }

    ByteReader reader(data + Format::kFormatFieldSize, size - Format::kFormatFieldSize);
    std::int32_t tableSize = 0, nameCount = 0, vertexCount = 0, pixelCount = 0, paramCount = 0;
    if (!reader.readInt32(tableSize) || !reader.readInt32(nameCount) || !reader.readInt32(vertexCount) ||
        !reader.readInt32(pixelCount) || !reader.readInt32(paramCount)) {
        return refuse("header");
    }
    if (tableSize < 1) return refuse("table size");
    if (nameCount < 0 || vertexCount < 0 || pixelCount < 0 || paramCount < 0) return refuse("counts");
    // Checked before the table is allocated, and multiplied in 64 bits: 200,000,000 entries of 24
    // bytes are 4,800,000,000, more than 32 bits hold.
    if (static_cast<std::uint64_t>(tableSize) * Format::kEntrySize > reader.remaining()) return refuse("entries");

    std::vector<Format::Entry> entries(static_cast<std::size_t>(tableSize));
    int used = 0;
    int complete = 0;
    for (Format::Entry& entry : entries) {
        if (!reader.readInt32(entry.vertexBlob) || !reader.readInt32(entry.pixelBlob) ||
            !reader.readInt32(entry.paramBlob) || !reader.readInt32(entry.name) || !reader.readUInt64(entry.hash)) {
            return refuse("entries");
        }
        // Checking every index here lets lookups use them later with no range test beyond the one
        // for -1.
        if (!indexInRange(entry.vertexBlob, vertexCount) || !indexInRange(entry.pixelBlob, pixelCount) ||
            !indexInRange(entry.paramBlob, paramCount) || !indexInRange(entry.name, nameCount)) {
            return refuse("entry index");
        }
        // Hash 0 marks an empty slot, whatever else it holds: a lookup ending there finds nothing.
        if (!entry.used()) entry = Format::Entry{};
        // Counted after the reset above, so empty slots add to neither number. An entry can be
        // used yet incomplete when one of its blobs is -1; a lookup treats it as missing.
        if (entry.used()) ++used;
        if (entry.complete()) ++complete;
    }

    // Every blob and name needs at least its 4-byte size: refuse counts the file cannot hold
    // before reserving room for them.
    const std::uint64_t records = static_cast<std::uint64_t>(vertexCount) + static_cast<std::uint64_t>(pixelCount) +
                                  static_cast<std::uint64_t>(paramCount) + static_cast<std::uint64_t>(nameCount);
    // For example, 10 vertex, 8 pixel and 12 parameter blobs with 20 names are 50 records and need
    // at least 200 bytes.
    if (records * 4 > reader.remaining()) return refuse("blob counts");

    Tolm::logInfo(Tolm::engineLog, "loading shader database: %d/%d/%d entries, %d vertex, %d pixel, %d param\n",
                  complete, used, tableSize, vertexCount, pixelCount, paramCount);

    std::vector<std::unique_ptr<VertexShaderObject>> vertexShaders;
    std::vector<std::unique_ptr<PixelShaderObject>> pixelShaders;
    std::vector<std::unique_ptr<ShaderParamTable>> paramBlobs;
    std::vector<std::string> names;
    std::size_t vertexBytes = 0, pixelBytes = 0, paramBytes = 0;
    const std::uint8_t* bytes = nullptr;
    std::size_t length = 0;

    // The records carry no type mark, so these four loops must run in file order: vertex, pixel,
    // parameter, name. An entry's index is the position of its record within its own group.
    vertexShaders.reserve(static_cast<std::size_t>(vertexCount));
    for (std::int32_t i = 0; i < vertexCount; ++i) {
        if (!reader.readSized(&bytes, &length)) return refuse("vertex blob");
        // The string copies the blob, because the buffer that load passes in is gone once it
        // returns.
        vertexShaders.push_back(std::make_unique<VertexShaderObject>(std::string(reinterpret_cast<const char*>(bytes), length)));
        // The 4 bytes of the size field are included, so the logged totals show space taken in the
        // file.
        vertexBytes += length + 4;
    }
    pixelShaders.reserve(static_cast<std::size_t>(pixelCount));
    for (std::int32_t i = 0; i < pixelCount; ++i) {
        if (!reader.readSized(&bytes, &length)) return refuse("pixel blob");
        pixelShaders.push_back(std::make_unique<PixelShaderObject>(std::string(reinterpret_cast<const char*>(bytes), length)));
        pixelBytes += length + 4;
    }
    paramBlobs.reserve(static_cast<std::size_t>(paramCount));
    for (std::int32_t i = 0; i < paramCount; ++i) {
        if (!reader.readSized(&bytes, &length)) return refuse("parameter blob");
        paramBlobs.push_back(std::make_unique<ShaderParamTable>(decodeShaderParams(bytes, length)));
        paramBytes += length + 4;
    }
    Tolm::logInfo(Tolm::engineLog, "shaderDB: vertex %dKB pixel %dKB param %dKB \n", static_cast<int>(vertexBytes / 1024),
                  static_cast<int>(pixelBytes / 1024), static_cast<int>(paramBytes / 1024));

    names.reserve(static_cast<std::size_t>(nameCount));
    for (std::int32_t i = 0; i < nameCount; ++i) {
        if (!reader.readSized(&bytes, &length)) return refuse("name");
        names.emplace_back(reinterpret_cast<const char*>(bytes), length);
    }

    // Only a table with used entries can have given shaders to programs; replacing one that
    // had none (a first load, or a file without used entries, which is read again at every
    // lookup) frees nothing a program holds.
    const bool replacesShaders = usedEntries_ > 0;
    // Nothing stored has changed up to here, so any refusal above leaves the earlier tables
    // working. From here on, shader pointers handed out before are no longer valid.
    clearTables();
    entries_ = std::move(entries);
    usedEntries_ = used;
    names_ = std::move(names);
    vertexShaders_ = std::move(vertexShaders);
    pixelShaders_ = std::move(pixelShaders);
    paramBlobs_ = std::move(paramBlobs);
    // Raised once the new tables are in place, so a program that notices the change and looks up
    // again gets the new shaders.
    if (replacesShaders) g_shaderDatabaseGeneration.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

// Linear probing from the hash's home slot. The result alone does not say whether the key was
// found, because an empty slot is returned as well; the caller has to look at the entry.
int ShaderDatabase::findSlot(const std::string& key, std::uint64_t* hash) const {
    Tolm::MutexLock lock(mutex_);
    const std::uint64_t keyHash = hashKey(key.size(), key.data());
    if (hash != nullptr) *hash = keyHash;
    const std::size_t size = entries_.size();
    // Also keeps the modulo below from dividing by zero.
    if (size == 0) return -1;
    // With 17 slots, a hash of 50 starts at slot 16, and the next step wraps to slot 0.
    std::size_t slot = static_cast<std::size_t>(keyHash % size);
    for (std::size_t step = 0; step < size; ++step) {
        const Format::Entry& entry = entries_[slot];
        if (entry.hash == 0) return static_cast<int>(slot);
        // An entry without a stored name matches on the hash alone. With a name, the full text
        // must agree too, so two keys that share a hash stay apart and probing goes on.
        if (entry.hash == keyHash && (entry.name < 0 || names_[static_cast<std::size_t>(entry.name)] == key)) {
            return static_cast<int>(slot);
        }
        slot = (slot + 1) % size;
    }
    return -1;
}

// The return value is the same for a hit and a miss, so callers should set the output pointers to
// null first and test them afterwards. The objects stay owned by the database.
int ShaderDatabase::lookup(const std::string& file, const std::string& vertexEntry, const std::string& pixelEntry,
                           const ShaderDefineList& defines, const ShaderBindingName* bindingNames,
                           VertexShaderObject** vertexShader, PixelShaderObject** pixelShader,
                           const ShaderParamTable** bindings) {
    Tolm::MutexLock lock(mutex_);
    if (usedEntries_ == 0) load();
    const std::string key = makeKey(file, vertexEntry, pixelEntry, defines, bindingNames);
    const int slot = findSlot(key, nullptr);
    // One test covers both an empty slot and an entry lacking a blob, since empty slots were reset
    // to -1 indices on loading.
    if (slot >= 0 && entries_[static_cast<std::size_t>(slot)].complete()) {
        const Format::Entry& entry = entries_[static_cast<std::size_t>(slot)];
        *vertexShader = vertexShaders_[static_cast<std::size_t>(entry.vertexBlob)].get();
        *pixelShader = pixelShaders_[static_cast<std::size_t>(entry.pixelBlob)].get();
        *bindings = paramBlobs_[static_cast<std::size_t>(entry.paramBlob)].get();
        return 0;
    }
    // Once the set is full, the printable text is no longer even built, which keeps repeated
    // misses cheap.
    if (missedKeys_.size() < kMaxMissedKeys) {
        const std::string printable = printableShaderKey(key);
        // The insert succeeds only for a new key, so a program requested every frame is logged a
        // single time.
        if (missedKeys_.insert(printable).second) {
            Tolm::logError(Tolm::engineLog, "shader database: no program for %s\n", printable.c_str());
            Tolm::logMissedLookup("shaders.cache", printable);
            // Reached only by the insert that fills the set, so this closing message appears once
            // per filling.
            if (missedKeys_.size() == kMaxMissedKeys) {
                Tolm::logError(Tolm::engineLog, "shader database: %d programs missing; further ones are not logged\n",
                               static_cast<int>(kMaxMissedKeys));
            }
        }
    }
    return 0;
}

// The objects themselves are kept, so pointers from earlier lookups remain valid.
void ShaderDatabase::releaseDeviceShaders() {
    Tolm::MutexLock lock(mutex_);
    for (auto& shader : vertexShaders_) shader->releaseDeviceShader();
    for (auto& shader : pixelShaders_) shader->releaseDeviceShader();
}

int ShaderDatabase::tableSize() const {
    Tolm::MutexLock lock(mutex_);
    return static_cast<int>(entries_.size());
}

int ShaderDatabase::usedEntries() const {
    Tolm::MutexLock lock(mutex_);
    return usedEntries_;
}

// Returns a copy in sorted order, not in the order the misses happened.
std::vector<std::string> ShaderDatabase::missedKeys() const {
    Tolm::MutexLock lock(mutex_);
    return {missedKeys_.begin(), missedKeys_.end()};
}

// Makes room again, so keys that are still missing will be logged anew.
void ShaderDatabase::clearMissedKeys() {
    Tolm::MutexLock lock(mutex_);
    missedKeys_.clear();
}

}  // namespace Tolm_render
