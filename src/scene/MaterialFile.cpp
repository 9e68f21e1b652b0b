/*
 * Reads and writes a binary list of materials: a count, all the names, then the record bodies in
 * the same order. readHeader has to run first, since it leaves the file at the first body; each
 * readRecord call then consumes one body and passes its contents to the builder as they are read.
 * Bodies carry no name or length, so the caller supplies the name, and after a failure the next
 * body cannot be located. writeMaterialFile emits the same layout.
 */
#include "scene/MaterialFile.h"

#include <cstring>

#include "engine/core/Log.h"
#include "engine/files/IFile.h"

namespace Tolm::SimpleScene_Internal {

bool MaterialFileReader::readBytes(void* out, std::int64_t count) {
    if (count < 0 || count > file_.size() - file_.tell()) return false;
    return count == 0 || file_.read(out, static_cast<std::int32_t>(count)) == count;
}

bool MaterialFileReader::readInt(std::int32_t& value) {
    unsigned char bytes[4];
    if (!readBytes(bytes, 4)) return false;
    // The top byte is widened to unsigned first, since shifting it by 24 as an int could reach the
    // sign bit.
    value = static_cast<std::int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24);
    return true;
}

bool MaterialFileReader::readText(std::string& text) {
    std::int32_t length = 0;
    // The stored length leaves out the terminating zero, so one more byte must remain: with 5
    // bytes left, 4 is the longest accepted length.
    if (!readInt(length) || length < 0 || length >= file_.size() - file_.tell()) return false;
    text.resize(static_cast<std::size_t>(length) + 1);
    if (!readBytes(text.data(), length + 1)) return false;
    text.resize(std::strlen(text.c_str()));
    return true;
}

bool MaterialFileReader::readHeader(std::vector<std::string>& names) {
    names.clear();
    // An empty file counts as a valid list of no materials.
    if (file_.size() <= 0) return true;
    unsigned char skipped[4];
    std::int32_t count = 0;
    if (!readBytes(skipped, 4) || !readInt(count)) {
        logWarning(engineLog, "%s: material file header is short\n", file_.name());
        return false;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        std::string name;
        if (!readText(name)) {
            logWarning(engineLog, "%s: material file names end after %d of %d\n", file_.name(), i, count);
            return false;
        }
        names.push_back(std::move(name));
    }
    return true;
}

// A false return can come after builder calls were made, so the builder may hold part of a record.
bool MaterialFileReader::readRecord(const std::string& name, SimpleMaterialBuilder& builder) {
    std::int32_t version = 0;
    std::string shader;
    std::int32_t count = 0;
    bool ok = readInt(version) && (version <= 1 || readText(shader)) && readInt(count);
    version_ = version;
    if (ok) builder.begin(name.c_str(), shader.c_str());
    for (std::int32_t i = 0; ok && i < count; ++i) {
        std::string key;
        std::string value;
        ok = readText(key) && readText(value);
        if (ok) builder.setProperty(key.c_str(), value.c_str());
    }
    ok = ok && readInt(count);
    // A parameter of a type other than 1 or 2 is passed over after its name and type, with no
    // value bytes expected.
    for (std::int32_t i = 0; ok && i < count; ++i) {
        std::string paramName;
        std::int32_t type = 0;
        ok = readText(paramName) && readInt(type);
        if (!ok) break;
        if (type == 1) {
            float value[4];
            ok = readBytes(value, sizeof(value));
            if (ok) builder.addVector(paramName.c_str(), value);
        } else if (type == 2) {
            std::string path;
            std::int32_t frames = 0;
            std::int32_t flags = 1;
            ok = readText(path);
            if (ok && version > 3) ok = readInt(frames);
            if (ok && version > 4) {
                ok = readInt(flags);
            } else if (ok && version > 2) {
                std::int32_t wrap = 0;
                std::uint8_t clamp = 0;
                ok = readInt(wrap) && readBytes(&clamp, 1);
                // Older versions build the flags from parts: wrap 1 with clamp set gives 129 in
                // version 3, and wrap 1 with 8 frames and no clamp gives 33 in version 4. Version
                // 3 stores no frame count, so the 32 is not added there.
                flags = (clamp != 0 ? 128 : 0) | (frames > 0 ? 32 : 0) | wrap;
            }
            if (ok) builder.addTexture(paramName.c_str(), path.c_str(), flags, frames);
        }
    }
    if (!ok) logWarning(engineLog, "%s: material record \"%s\" is cut short; reading stops\n", file_.name(), name.c_str());
    return ok;
}

namespace {

void putInt(std::vector<std::uint8_t>& out, std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

void putText(std::vector<std::uint8_t>& out, const std::string& text) {
    putInt(out, static_cast<std::int32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

}  // namespace

std::vector<std::uint8_t> writeMaterialFile(const std::vector<MaterialFileRecord>& records) {
    // These four bytes are the ones readHeader skips.
    std::vector<std::uint8_t> out(4, 0);
    putInt(out, static_cast<std::int32_t>(records.size()));
    for (const MaterialFileRecord& record : records) putText(out, record.name);
    for (const MaterialFileRecord& record : records) {
        putInt(out, record.version);
        // The version tests here mirror those in readRecord; a change on one side alone would
        // shift the fields that follow.
        if (record.version > 1) putText(out, record.shader);
        putInt(out, static_cast<std::int32_t>(record.properties.size()));
        for (const auto& [key, value] : record.properties) {
            putText(out, key);
            putText(out, value);
        }
        putInt(out, static_cast<std::int32_t>(record.params.size()));
        for (const MaterialFileParam& param : record.params) {
            putText(out, param.name);
            putInt(out, param.type);
            if (param.type == 1) {
                const auto* bytes = reinterpret_cast<const std::uint8_t*>(param.value);
                out.insert(out.end(), bytes, bytes + sizeof(param.value));
            } else if (param.type == 2) {
                putText(out, param.path);
                if (record.version > 3) putInt(out, param.frameCount);
                if (record.version > 4) {
                    putInt(out, param.flags);
                } else if (record.version > 2) {
                    putInt(out, param.wrap);
                    out.push_back(param.clamp);
                }
            }
        }
    }
    return out;
}

}  // namespace Tolm::SimpleScene_Internal
