// Font-table lines over arbitrary input (decoded as the loader decodes files), in every font
// set: a line that names a font gives a page path inside the localisation folder that the
// loader opens as checked.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/Log.h"
#include "engine/files/MemFile.h"
#include "engine/files/PathLookup.h"
#include "engine/files/TextReader.h"
#include "game/shell/Fonts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Refused names log a line each; the fuzzer's own output is what matters here.
    Tolm::engineLog->levelOff[2] = Tolm::engineLog->levelOff[3] = true;
    std::vector<uint8_t> bytes(data, data + size);
    Tolm::TextReader reader;
    if (!reader.open(new Tolm::MemFile(bytes.data(), static_cast<int32_t>(bytes.size()), Tolm::kFileRead, "fonts.dat"),
                     true, Tolm::TextReader::kDetect))
        return 0;
    while (!reader.atEnd()) {
        const Tolm::WString line = reader.readLine(u"\n", false);
        for (const bool japanese : {false, true})
            for (const bool menu : {false, true}) {
                Tolm::FontLine font;
                if (!Tolm::readFontLine(line, japanese, menu, font)) continue;
                if (font.name.empty() || std::strlen(font.path.c_str()) != font.path.size() ||
                    font.path.compare(0, 18, "data/localisation/") != 0 || !Tolm::acceptDataPath(font.path))
                    __builtin_trap();
            }
    }
    return 0;
}
