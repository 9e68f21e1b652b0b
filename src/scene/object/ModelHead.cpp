/*
 * Splits a model file into its optional material part and the model proper, and builds the bytes
 * of such a head. The reader tests the first 16 bytes, copies the material into memory and
 * presents the rest as a region of the same file, so that file must outlive the ModelHead.
 */
#include "scene/object/ModelHead.h"

#include <algorithm>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/files/FileRegion.h"
#include "engine/files/MemFile.h"

namespace Tolm {

namespace {
// Eleven characters and the terminating zero fill the array, so the comparison covers the zero
// byte too.
constexpr char kHeadMagic[12] = "3DNMatEmbed";
constexpr std::int64_t kHeadSize = 16;
}  // namespace

bool readModelHead(IFile& file, ModelHead& head) {
    head = ModelHead();
    file.seek(0);
    std::uint8_t bytes[kHeadSize] = {};
    const std::int64_t got = file.read(bytes, static_cast<std::int32_t>(kHeadSize));
    // A file shorter than 16 bytes fails the first test and is taken as a model without a head.
    if (got == kHeadSize && std::memcmp(bytes, kHeadMagic, sizeof(kHeadMagic)) == 0) {
        const std::uint32_t n = static_cast<std::uint32_t>(bytes[12]) | static_cast<std::uint32_t>(bytes[13]) << 8 |
                                static_cast<std::uint32_t>(bytes[14]) << 16 |
                                static_cast<std::uint32_t>(bytes[15]) << 24;
        const std::int64_t size = file.size();
        if (static_cast<std::int64_t>(n) > size - kHeadSize) {
            logError(nullptr, "%s: embedded material file of %u bytes runs past the end", file.name(), n);
            return false;
        }
        head.materialBytes.resize(n);
        if (n > 0 && file.read(head.materialBytes.data(), static_cast<std::int32_t>(n)) != n) {
            logError(nullptr, "%s: embedded material file cannot be read", file.name());
            return false;
        }
        head.material = std::make_unique<MemFile>(head.materialBytes.data(), static_cast<std::int32_t>(n), kFileRead,
                                                  "embedded 3dnmat");
        // With N = 528 the model starts at byte 544.
        const std::int64_t offset = kHeadSize + n;
        head.region = std::make_unique<FileRegion>(&file, offset, size - offset, false);
        head.model = head.region.get();
    } else {
        head.model = &file;
    }
    // Without a head the file still stands after the tested bytes, so it must be rewound.
    head.model->seek(0);
    return true;
}

std::vector<std::uint8_t> modelHeadBytes(const std::vector<std::uint8_t>& materialBytes) {
    std::vector<std::uint8_t> bytes(kHeadSize + materialBytes.size());
    std::memcpy(bytes.data(), kHeadMagic, sizeof(kHeadMagic));
    const auto n = static_cast<std::uint32_t>(materialBytes.size());
    // Lowest byte first, as readModelHead reassembles it: 528 (0x210) becomes 10 02 00 00 in hex.
    for (int i = 0; i < 4; ++i) bytes[12 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
    std::copy(materialBytes.begin(), materialBytes.end(), bytes.begin() + kHeadSize);
    return bytes;
}

}  // namespace Tolm
