// Text-table lines over arbitrary input (decoded as the loader decodes files): an entry
// always has a non-blank key.
#include <cstdint>
#include <vector>

#include "engine/files/MemFile.h"
#include "engine/files/TextReader.h"
#include "engine/strings/TextTokens.h"
#include "game/shell/Localisation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    Tolm::TextReader reader;
    if (!reader.open(new Tolm::MemFile(bytes.data(), static_cast<int32_t>(bytes.size()), Tolm::kFileRead, "texts.dat"),
                     true, Tolm::TextReader::kDetect))
        return 0;
    while (!reader.atEnd()) {
        Tolm::WString key, text;
        if (Tolm::readTextLine(reader.readLine(u"\n", false), key, text) == Tolm::TextLine::Entry &&
            Tolm::removeSpaces(key).empty())
            __builtin_trap();
    }
    return 0;
}
