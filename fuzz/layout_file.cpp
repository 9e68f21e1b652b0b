// Layout files from arbitrary lines, read by the standard recognizers: never more elements than
// lines, every element named, and the layout updates, resets and loads again without harm.
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzLines.h"
#include "game/gui/ElementGUI.h"
#include "game/gui/LayoutGUI.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = [] {
        registerStandardRecognizers();
        return true;
    }();
    (void)registered;
    const std::vector<std::string> lines = fuzzLines(data, size);
    LayoutGUI layout;
    layout.loadLines("ui/", lines);
    if (layout.elements().size() > lines.size()) __builtin_trap();
    for (const auto& [name, element] : layout.elements())
        if (name.empty() || element == nullptr) __builtin_trap();
    layout.showAll(0);
    layout.updateAll();
    if (!layout.allShown()) __builtin_trap();
    layout.resetAll();
    const size_t count = layout.elements().size();
    layout.loadLines("ui/", lines);
    if (layout.elements().size() != count) __builtin_trap();
    return 0;
}
