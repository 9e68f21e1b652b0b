/*
 * Collects programs in memory and lays them out as one byte image: format field, five counts, hash
 * table, then the length-prefixed vertex, pixel and parameter blobs and the keys. add() stores a
 * program as its key plus three ids, each the position of a blob in its list. build() turns those
 * ids into table entries and changes nothing in the writer, so it can run again after further
 * add() calls. writeFile() hands the same bytes to replaceFileContent().
 */
#include "render/shaders/ShaderDatabaseWriter.h"

#include <cstring>

#include "engine/files/LineFiles.h"
#include "render/shaders/ShaderDatabaseFormat.h"
#include "render/shaders/ShaderKey.h"

namespace Tolm_render {

namespace {

void putInt32(std::vector<std::uint8_t>& out, std::int64_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    // Shifting fixes the byte order as little-endian on any host: 258 is written as 02 01 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

void putUInt64(std::vector<std::uint8_t>& out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void putSized(std::vector<std::uint8_t>& out, const std::string& bytes) {
    putInt32(out, static_cast<std::int64_t>(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace

// Returns the position of the blob in blobs, appending it only if it is new; index maps each text
// back to that position.
int ShaderDatabaseWriter::intern(std::map<std::string, int>& index, std::vector<std::string>& blobs, std::string blob) {
    const auto found = index.find(blob);
    if (found != index.end()) return found->second;
    const int id = static_cast<int>(blobs.size());
    // The map takes its copy first, because the next line moves the text away.
    index.emplace(blob, id);
    blobs.push_back(std::move(blob));
    return id;
}

bool ShaderDatabaseWriter::add(const std::string& key, const std::string& vertexText, const std::string& pixelText,
                               const std::vector<ShaderParam>& params) {
    // One emplace both tests and reserves the key, so a duplicate returns before any blob is
    // interned for it.
    if (!keys_.emplace(key, static_cast<int>(programs_.size())).second) return false;
    const std::vector<std::uint8_t> paramBytes = encodeShaderParams(params);
    programs_.push_back(Program{key, intern(vertexIndex_, vertexBlobs_, vertexText), intern(pixelIndex_, pixelBlobs_, pixelText),
                                intern(paramIndex_, paramBlobs_, std::string(paramBytes.begin(), paramBytes.end()))});
    return true;
}

std::vector<std::uint8_t> ShaderDatabaseWriter::build() const {
    namespace Format = ShaderDatabaseFormat;
    // Three programs give 7 slots, 4 of them empty, so the probe below ends; with no programs the
    // size is 1 and never 0.
    const std::size_t tableSize = programs_.size() * 2 + 1;
    std::vector<Format::Entry> table(tableSize);
    for (std::size_t i = 0; i < programs_.size(); ++i) {
        const Program& program = programs_[i];
        const std::uint64_t hash = hashShaderKey(program.key.size(), program.key.data());
        // Collisions move on to the next slot and wrap: with 7 slots, hash 13 starts at slot 6 and
        // goes on to slot 0.
        std::size_t slot = static_cast<std::size_t>(hash % tableSize);
        while (table[slot].used()) slot = (slot + 1) % tableSize;
        // A key hashing to 0 would read as an empty entry; djb2 of real key text never does.
        table[slot] = Format::Entry{program.vertexBlob, program.pixelBlob, program.paramBlob, static_cast<std::int32_t>(i), hash};
    }

    std::vector<std::uint8_t> out(Format::kFormatFieldSize, 0);
    std::memcpy(out.data(), Format::kFormatText, sizeof(Format::kFormatText));
    putInt32(out, static_cast<std::int64_t>(tableSize));
    putInt32(out, static_cast<std::int64_t>(programs_.size()));
    putInt32(out, static_cast<std::int64_t>(vertexBlobs_.size()));
    putInt32(out, static_cast<std::int64_t>(pixelBlobs_.size()));
    putInt32(out, static_cast<std::int64_t>(paramBlobs_.size()));
    for (const Format::Entry& entry : table) {
        putInt32(out, entry.vertexBlob);
        putInt32(out, entry.pixelBlob);
        putInt32(out, entry.paramBlob);
        putInt32(out, entry.name);
        putUInt64(out, entry.hash);
    }
    for (const std::string& blob : vertexBlobs_) putSized(out, blob);
    for (const std::string& blob : pixelBlobs_) putSized(out, blob);
    for (const std::string& blob : paramBlobs_) putSized(out, blob);
    // Keys go out in programs_ order, because each entry's name field holds the index i of its
    // program.
    for (const Program& program : programs_) putSized(out, program.key);
    return out;
}

bool ShaderDatabaseWriter::writeFile(const std::string& path) const {
    const std::vector<std::uint8_t> bytes = build();
    return Tolm::replaceFileContent(path, std::string(bytes.begin(), bytes.end()));
}

}  // namespace Tolm_render
