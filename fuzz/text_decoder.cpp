// The text reader over arbitrary bytes, in every encoding it can be asked for: it must
// never read or write outside its buffers, never stop before the end of the input, and the
// line splitting must account for every decoded character.
#include <cstdint>
#include <vector>

#include "engine/files/MemFile.h"
#include "engine/files/TextReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int encoding = data[0] % 6;
    std::vector<uint8_t> text(data + 1, data + size);
    Tolm::TextReader reader;
    if (!reader.open(new Tolm::MemFile(text.data(), static_cast<int32_t>(text.size()), Tolm::kFileRead, "fuzz.txt"),
                     true, encoding))
        return 0;
    const bool skipEmpty = data[0] & 0x40;
    const Tolm::WString delimiters = (data[0] & 0x80) ? Tolm::WString(u"\n ,;") : Tolm::WString(u"\n");
    size_t lines = 0;
    while (!reader.atEnd()) {
        const Tolm::WString line = reader.readLine(delimiters, skipEmpty);
        for (char16_t c : line)
            if (c == 0 || c == 13) __builtin_trap();
        // Each line consumes at least one character, so there are never more lines than bytes.
        if (++lines > text.size()) __builtin_trap();
    }
    return 0;
}
