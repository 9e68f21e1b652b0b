#pragma once
// Small helpers for building 3DN fixtures in tests: matrices in the file's row-vector order,
// models with their placeholder entries, and loading file images from memory.
#include <string>
#include <vector>

#include "engine/files/MemFile.h"
#include "loader/tdn/Container3DN.h"
#include "loader/tdn/Scene3DN.h"
#include "loader/tdn/Writer3DN.h"

namespace TestFixture {

// A file matrix (row-vector order) translating by (x, y, z) and scaling by s.
inline Tolm::Matrix44 fileMatrix(float x, float y, float z, float s = 1.0f) {
    Tolm::Matrix44 m;
    m.m[0][0] = m.m[1][1] = m.m[2][2] = s;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

// A model whose placeholder-carrying lists hold their entry 0 and whose node list holds the
// root.
inline Loader::Scene3DN emptyModel() {
    Loader::Scene3DN m;
    m.fps = 30.0f;
    m.frames = 1.0f;
    m.textureMaps.resize(1);
    m.materials.resize(1);
    m.triangleBuffers.resize(1);
    m.meshes.resize(1);
    m.cameras.resize(1);
    m.lights.resize(1);
    m.bones.resize(1);
    m.nodes.resize(1);
    return m;
}

// Parses a file image; messages are collected when a list is given.
inline bool loadBytes(std::vector<uint8_t> bytes, Loader::Scene3DN& out, std::vector<std::string>* messages = nullptr) {
    Tolm::MemFile file(bytes.data(), static_cast<int32_t>(bytes.size()), Tolm::kFileRead, "fixture.3DN");
    Loader::MessageSink sink;
    if (messages)
        sink = [messages](const std::string& text) { messages->push_back(text); };
    return out.load(file, sink);
}

// Writes the model and reads it back.
inline Loader::Scene3DN roundTrip(const Loader::Scene3DN& model, std::vector<std::string>* messages = nullptr) {
    Loader::Scene3DN out;
    if (!loadBytes(Loader::Writer3DN::toBytes(model), out, messages))
        out = Loader::Scene3DN();
    return out;
}

// The same container file with an unnamed, empty item (name length 0) ahead of the items of
// every section. The writer always stores a terminator, so such items are made here by hand.
inline std::vector<uint8_t> withUnnamedItems(std::vector<uint8_t> bytes) {
    Tolm::MemFile file(bytes.data(), static_cast<int32_t>(bytes.size()), Tolm::kFileRead, "fixture.3DN");
    Loader::Container3DN c;
    if (!c.read(file))
        return {};
    std::vector<uint8_t> out(Loader::Container3DN::kHeaderSize, 0);
    const auto putInt = [&out](size_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    putInt(c.sections().size());
    for (const Loader::Container3DN::Section& section : c.sections()) {
        putInt(section.items.size() + 1);
        putInt(0);
        putInt(0);
        for (const Loader::Container3DN::Item& item : section.items) {
            putInt(item.name.size());
            out.insert(out.end(), item.name.begin(), item.name.end());
            putInt(item.data.size());
            out.insert(out.end(), item.data.begin(), item.data.end());
        }
    }
    return out;
}

inline bool anyMessageContains(const std::vector<std::string>& messages, const std::string& part) {
    for (const std::string& m : messages)
        if (m.find(part) != std::string::npos)
            return true;
    return false;
}

}  // namespace TestFixture
