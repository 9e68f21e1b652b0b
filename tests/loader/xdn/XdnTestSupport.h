#pragma once
// Helpers for the XDN tests: a growing in-memory output file, a byte builder for hand-made
// records, and a fixed callback sequence that touches every record kind.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/files/IFile.h"
#include "loader/ILoader.h"
#include "loader/xdn/ByteWriter.h"
#include "loader/xdn/XdnFormat.h"

namespace XdnTest {

// An output file over a growing vector; mode chooses what a compressed writer over it does.
class GrowingFile final : public Tolm::IFile {
public:
    explicit GrowingFile(std::uint32_t mode = Tolm::kFileRead | Tolm::kFileWrite) : mode_(mode) {}
    std::uint32_t mode() const override { return mode_; }
    const char* name() const override { return "memory"; }
    std::int64_t read(void* buffer, std::int32_t count) override;
    std::int64_t write(const void* buffer, std::int32_t count) override;
    std::int64_t tell() const override { return static_cast<std::int64_t>(position_); }
    void seek(std::int64_t position) override { position_ = static_cast<std::size_t>(position); }
    std::int64_t size() const override { return static_cast<std::int64_t>(bytes.size()); }
    std::int32_t modifiedTime() const override { return 0; }
    Tolm::IFile* clone() const override { return nullptr; }

    std::vector<std::uint8_t> bytes;

private:
    std::uint32_t mode_;
    std::size_t position_ = 0;
};

// Hand-made XDN bytes, field by field.
class Builder {
public:
    Builder() { out.writeUInt32(Loader::Xdn::kMagic); }
    Builder& i32(std::int32_t value) { out.writeInt32(value); return *this; }
    Builder& f32(float value) { out.writeFloat(value); return *this; }
    Builder& floats(std::initializer_list<float> values) {
        for (float v : values) out.writeFloat(v);
        return *this;
    }
    Builder& zeros(int words) {
        for (int i = 0; i < words; ++i) out.writeInt32(0);
        return *this;
    }
    // Length-prefixed bytes, as names and texts are stored.
    Builder& text(const std::string& value) {
        out.writeInt32(static_cast<std::int32_t>(value.size()));
        out.writeBytes(value.data(), value.size());
        return *this;
    }
    // A property's type and name; its value follows.
    Builder& property(std::int32_t type, const std::string& name) { return i32(type).text(name); }
    // A node head with no properties and the identity transform.
    Builder& identityNode() { return i32(0).floats({0, 0, 0, 1, 1, 0, 0, 0}); }
    Builder& end() { return i32(Loader::Xdn::kEnd); }
    const std::vector<std::uint8_t>& bytes() const { return out.bytes(); }

    Loader::ByteWriter out;
};

// Every record kind once or more, with references between them; handles come from the
// receiver, so the same sequence can be played into any receiver.
void playSampleScene(Loader::ILoader::IOnLoad& receiver);

// The lines a CallbackPrinter makes for a whole XDN file (with "ok"/"failed" last).
std::vector<std::string> printXdn(const std::vector<std::uint8_t>& bytes);
// Lines of the sample scene played straight into a printer.
std::vector<std::string> printSampleScene();
// The sample scene written by XdnWriter.
std::vector<std::uint8_t> writeSampleScene();

}  // namespace XdnTest
