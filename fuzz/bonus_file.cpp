// The bonus definition reader over an archive entry of arbitrary bytes: the first line is the
// entry's path (which gives the bonus name), the rest its content, read back through the
// archive's text decoder.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/WideString.h"
#include "engine/files/Blob.h"
#include "engine/files/BlobWriter.h"
#include "engine/files/LineFiles.h"
#include "game/level/Bonus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t cut = 0;
    while (cut < size && data[cut] != '\n') ++cut;
    const std::string path(reinterpret_cast<const char*>(data), cut);
    const std::vector<uint8_t> content(data + (cut < size ? cut + 1 : size), data + size);

    const std::string name = Level::bonusNameFromPath(path);
    if (name.size() > path.size() || path.find(name) == std::string::npos) __builtin_trap();
    if (name.find('.') != std::string::npos) __builtin_trap();

    BlobWriter writer;
    if (!writer.add("assets/bonuses/entry.txt", content)) return 0;
    const Blob archive("ai.zip", writer.build(), nullptr);
    std::vector<Tolm::WString> lines;
    Tolm::readBlobLines(lines, "assets/bonuses/entry.txt", archive);
    const Level::BonusFileContents file = Level::readBonusFile(lines);
    for (char c : file.sound)
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') __builtin_trap();
    if (!file.hasIcon && file.iconId != 0) __builtin_trap();
    return 0;
}
