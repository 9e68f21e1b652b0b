// Layout files from arbitrary lines, read by the standard recognizers: never more elements than
// lines, every element named, and the layout updates, resets and loads again without harm.
// Then it is laid out as a screen's start lays it out: every label given a text of several
// lines in its rectangle, with a stand-in font for every font a label names, and everything
// drawn.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzLines.h"
#include "draw2d/BitmapFont.h"
#include "engine/core/Log.h"
#include "game/gui/ElementGUI.h"
#include "game/gui/LayoutGUI.h"
#include "game/gui/guiLabel.h"
#include "game/shell/Fonts.h"
#include "nullrender/NullRender.h"

namespace {

// Printable ASCII, 8 x 16 cells on one page that is never made: the glyphs lay out and draw
// nothing.
Tolm::BitmapFont* standInFont() {
    static Tolm::BitmapFont* font = [] {
        const std::string path = "/tmp/tolm-fuzz-layout-font-" + std::to_string(getpid()) + ".data";
        std::string description = "v3 95 1 12 4 0 8 1 16\n";
        for (int c = 32; c < 127; ++c)
            description += std::to_string(c) + " 0 " + std::to_string((c - 32) % 16 * 8) + " " +
                           std::to_string((c - 32) / 16 * 16) + " 8 16 0 -12 9\n";
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) __builtin_trap();
        std::fwrite(description.data(), 1, description.size(), file);
        std::fclose(file);
        auto* loaded = new Tolm::BitmapFont;
        if (!loaded->load("/tmp/tolm-fuzz-layout-font-missing.png", path.c_str()) || loaded->glyphCount() != 95)
            __builtin_trap();
        return loaded;
    }();
    return font;
}

const Tolm::WString kText = u"Mission briefing:\nreach the yard before the convoy leaves, and hold it";

void layOut(LayoutGUI& layout) {
    int index = 0;
    for (const auto& [name, element] : layout.elements()) {
        auto* label = dynamic_cast<guiLabel*>(element);
        if (label == nullptr) continue;
        if (label->fontRecord() == nullptr) Tolm::fontTable[label->fontName()] = {1.0f, 0.04f, standInFont()};
        label->setText(kText, index % 3, index % 2, index % 4 < 2);
        ++index;
    }
    layout.drawAll();
    // Every name a layout drew with has a record by now; the next input starts afresh.
    Tolm::fontTable.clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Refused lines log a line each; the fuzzer's own output is what matters here.
    Tolm::engineLog->levelOff[2] = Tolm::engineLog->levelOff[3] = true;
    static Tolm_render::NullRender* render = new Tolm_render::NullRender();
    (void)render;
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
    layOut(layout);
    layout.resetAll();
    const size_t count = layout.elements().size();
    layout.loadLines("ui/", lines);
    if (layout.elements().size() != count) __builtin_trap();
    return 0;
}
