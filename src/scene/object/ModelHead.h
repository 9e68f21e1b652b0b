#pragma once
// A model file may start with a material head: "3DNMatEmbed", a zero byte and N (32-bit
// little-endian), then N bytes of material file, then the model. Without the head the model
// is the whole file and its materials may sit beside it in "<name>mat".
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/files/IFile.h"

namespace Tolm {

struct ModelHead {
    std::vector<std::uint8_t> materialBytes;
    // The embedded material file ("embedded 3dnmat"), or null without a head.
    std::unique_ptr<IFile> material;
    // The model after the head, or null without a head.
    std::unique_ptr<IFile> region;
    // The model: the region, or the file itself; at position 0.
    IFile* model = nullptr;
};

// Reads the head of file. False (with a log line) when the head's N runs past the file.
bool readModelHead(IFile& file, ModelHead& head);
// The head that puts this material file in front of a model.
std::vector<std::uint8_t> modelHeadBytes(const std::vector<std::uint8_t>& materialBytes);

}  // namespace Tolm
