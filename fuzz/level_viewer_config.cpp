// The level viewer's configuration over arbitrary text: a switch is on exactly when its line
// reads its text, and a level it accepts always indexes the per-level lists.
#include <cstdint>
#include <vector>

#include "engine/files/MemFile.h"
#include "engine/files/TextReader.h"
#include "game/modes/ViewerConfig.h"

namespace {

// An index past the end counts as no match, so a text cut short must leave every switch whose line
// is absent off.
bool lineIs(const std::vector<Tolm::WString>& lines, size_t index, const char16_t* text) {
    return index < lines.size() && lines[index] == text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Declared before the reader so that it outlives it: the MemFile is given a pointer to these
    // bytes.
    std::vector<uint8_t> text(data, data + size);
    Tolm::TextReader reader;
    if (!reader.open(new Tolm::MemFile(text.data(), static_cast<int32_t>(text.size()), Tolm::kFileRead,
                                       "config_viewer.txt"),
                     true, Tolm::TextReader::kDetect))
        return 0;
    std::vector<Tolm::WString> lines;
    while (!reader.atEnd()) lines.push_back(reader.readLine(u"\n", false));
    const ViewerConfig config = parseViewerConfig(lines);
    // The whole line must match, so "cursor" or "CURSOR 1" at index 6 has to leave the cursor off.
    if (config.editMode != lineIs(lines, 5, u"EDIT MODE") || config.cursor != lineIs(lines, 6, u"CURSOR") ||
        config.goodMode != lineIs(lines, 7, u"GOOD MODE") || config.screenMode != lineIs(lines, 8, u"SCREEN MODE") ||
        config.allWeaponsMode != lineIs(lines, 9, u"ALL WEAPONS MODE") || config.hudOff != lineIs(lines, 10, u"HUD OFF") ||
        config.freeCam != lineIs(lines, 11, u"FREE CAM"))
        __builtin_trap();
    // Level numbers count from 1: level 1 gives index 0 and kLevels the last index. A number that
    // validLevel() refuses may be anything.
    if (config.validLevel() && (config.levelNumber - 1 < 0 || config.levelNumber - 1 >= ViewerConfig::kLevels))
        __builtin_trap();
    // With no second line the number must stay 0, whatever the first holds.
    if (lines.size() < 2 && config.levelNumber != 0) __builtin_trap();
    return 0;
}
