// The hall of fame's label fonts over arbitrary fonts.dat input (decoded as the loader decodes
// files): every font it keeps has a name and a page inside the Japanese menu folder that the
// loader opens as checked, and a line of fewer than five tokens gives none.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/Log.h"
#include "engine/files/MemFile.h"
#include "engine/files/PathLookup.h"
#include "engine/files/TextReader.h"
#include "engine/strings/TextTokens.h"
#include "game/menus/profile/HallOfFame.h"
#include "game/shell/Fonts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Refused names log a line each; the fuzzer's own output is what matters here.
    Tolm::engineLog->levelOff[2] = Tolm::engineLog->levelOff[3] = true;
    std::vector<uint8_t> bytes(data, data + size);
    Tolm::TextReader reader;
    if (!reader.open(new Tolm::MemFile(bytes.data(), static_cast<int32_t>(bytes.size()), Tolm::kFileRead, "fonts.dat"),
                     true, Tolm::TextReader::kDetect))
        return 0;
    std::vector<Tolm::WString> lines;
    size_t fiveTokenLines = 0;
    while (!reader.atEnd()) {
        lines.push_back(reader.readLine(u"\n", false));
        std::vector<Tolm::WString> tokens;
        Tolm::split(lines.back(), tokens, u"\" ", false);
        if (tokens.size() >= 5) ++fiveTokenLines;
    }
    const std::vector<LabelFontLine> fonts = parseLabelFontLines(lines, Tolm::kUiScale);
    if (fonts.size() > fiveTokenLines) __builtin_trap();
    for (const LabelFontLine& font : fonts)
        if (font.name.empty() || std::strlen(font.path.c_str()) != font.path.size() ||
            font.path.compare(0, 26, "data/localisation/jp/menu/") != 0 || !Tolm::acceptDataPath(font.path))
            __builtin_trap();
    return 0;
}
