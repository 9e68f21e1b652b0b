#pragma once
// Writes a scene model as a raw 3DN file: the directory in section 0, then one section per
// list entry (placeholders included) with the items the parser reads. Tests and the content
// tools make their models with it.
//
// What is written: every record field the parser reads, empty arrays left out. Node children
// are not written (the parser rebuilds them from the parents); a bone's "name" and "matrix"
// are written when set, for bones without a node of their own.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/files/IFile.h"
#include "loader/tdn/Scene3DN.h"

namespace Loader {

// Builds a container file: numbered sections of named items.
class ContainerWriter3DN {
public:
    // Returns the new section's number.
    int addSection();
    // Appends an item to a section made by addSection; the name is stored with its terminator.
    void addItem(int section, const std::string& name, const void* data, size_t size);
    // Text is stored with its terminating zero byte.
    void addText(int section, const std::string& name, const std::string& text);
    void addInt(int section, const std::string& name, int32_t value);
    void addFloat(int section, const std::string& name, float value);
    template <typename T>
    void addArray(int section, const std::string& name, const std::vector<T>& values) {
        addItem(section, name, values.data(), values.size() * sizeof(T));
    }

    // The whole file: a 64-byte header, the section count and the sections.
    std::vector<uint8_t> bytes() const;

private:
    struct Item {
        std::string name;
        std::vector<uint8_t> data;
    };
    std::vector<std::vector<Item>> sections_;
};

class Writer3DN {
public:
    // The file image of the model.
    static std::vector<uint8_t> toBytes(const Scene3DN& model);
    // Writes the file image at the file's position; false when the file takes fewer bytes.
    [[nodiscard]] static bool write(const Scene3DN& model, Tolm::IFile& file);
};

}  // namespace Loader
