// A frame of a layout: LayoutGUI::updateAll and drawAll over 40 canvases, 40 labels and 20
// buttons, all shown. BM_LayoutQuadsReference draws the same quads and texts with
// Image::drawRect and drawText from rectangles computed beforehand; the layout should cost at
// most 1.5 times the reference.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "draw2d/BitmapFont.h"
#include "draw2d/Image.h"
#include "draw2d/SizeRender.h"
#include "engine/strings/WideNarrow.h"
#include "game/gui/LayoutGUI.h"
#include "game/gui/guiButton.h"
#include "game/gui/guiCanvas.h"
#include "game/gui/guiLabel.h"
#include "game/shell/Fonts.h"
#include "render/IRender.h"
#include "render/IRenderTexture.h"
#include "render/queue/RenderQueue.h"
#include "scene/SceneFrame.h"

namespace {

using namespace Tolm;

using Tolm::Bench::SizeRender;

// The three counts also fix the element total that LayoutSetup checks and the items per frame that
// both benchmarks report.
constexpr int kCanvases = 40;
constexpr int kLabels = 40;
constexpr int kButtons = 20;
const WString kText = u"Mission 23";

// The layout's lines: a grid of canvases, labels in font "Bench" and buttons of three states.
std::vector<std::string> layoutLines() {
    std::vector<std::string> lines = {"1920, 1080, 0"};
    // Eight canvases to a row, 240 apart, with rows 200 apart. The last one, i = 39, lands at
    // 1680, 800 and ends at 1880, 960, inside the 1920 by 1080 layout.
    for (int i = 0; i < kCanvases; ++i)
        lines.push_back("layer c.png CANVAS_" + std::to_string(i) + " " + std::to_string(i % 8 * 240) + " " +
                        std::to_string(i / 8 * 200) + " 200 160");
    for (int i = 0; i < kLabels; ++i)
        lines.push_back("layer l.png LABEL_" + std::to_string(i) + "_Bench " + std::to_string(i % 8 * 240) + " " +
                        std::to_string(i / 8 * 200 + 20) + " 220 60");
    // Ten buttons to a row, with the second row 60 higher: i = 19 lands at 1710, 940. The three
    // state layers share one rectangle and sit between a groupBegin and a groupEnd that carry the
    // same name.
    for (int i = 0; i < kButtons; ++i) {
        const std::string name = "BTN_" + std::to_string(i);
        const std::string at = std::to_string(i % 10 * 190) + " " + std::to_string(1000 - i / 10 * 60);
        lines.push_back("groupBegin " + name);
        lines.push_back("layer n.png NORMAL " + at + " 180 50");
        lines.push_back("layer o.png OVER " + at + " 180 50");
        lines.push_back("layer k.png CLICK " + at + " 180 50");
        lines.push_back("groupEnd " + name);
    }
    return lines;
}

// Member order matters here: the layout's elements point at image and the font table points at
// font, so both are declared before layout and destroyed after it.
struct LayoutSetup {
    SizeRender render;
    Tolm_render::RenderQueue queue{0, false};
    BitmapFont font;
    Image image;
    LayoutGUI layout;
    bool ready = false;

    LayoutSetup() {
        Tolm_render::setRender(&render);
        ready = Tolm::Bench::loadSizeFont(font, "tolm-layout-bench", &image);
        // The key matches the ending of the label names in layoutLines, and the entry is in place
        // before the labels are loaded and given their text.
        fontTable[u"Bench"] = FontRecord{1.0f, 0.03f, &font};

        registerStandardRecognizers();
        layout.loadLines("bench/", layoutLines());
        for (const auto& [name, element] : layout.elements()) {
            if (auto* canvas = dynamic_cast<guiCanvas*>(element)) canvas->setImage(&image);
            if (auto* label = dynamic_cast<guiLabel*>(element)) label->setText(kText, 1, 1, true);
            // Replaces the picture of each state but keeps the rectangle that came from the layout
            // line, so the button stays where it was placed.
            if (auto* button = dynamic_cast<guiButton*>(element))
                for (int s = 0; s < guiButton::kStates; ++s)
                    button->setStateImage(s, {&image, button->originalStateImage(s).rect});
        }
        layout.showAll(0);
        // Expects exactly 40 + 40 + 20 = 100 elements. If a line were not recognised, both
        // benchmarks would skip rather than time a smaller frame.
        ready = ready && layout.elements().size() == kCanvases + kLabels + kButtons;
    }
};

LayoutSetup& setup() {
    static LayoutSetup instance;
    return instance;
}

void BM_LayoutFrame(benchmark::State& state) {
    LayoutSetup& s = setup();
    if (!s.ready) {
        state.SkipWithError("layout not built");
        return;
    }
    for (auto _ : state) {
        // The queue is emptied inside the timed loop, in the reference as well, so this cost falls
        // on both sides of the comparison.
        s.queue.reset();
        beginSceneFrame(nullptr, &s.queue);
        s.layout.updateAll();
        s.layout.drawAll();
        endSceneFrame();
        benchmark::DoNotOptimize(s.queue.quads2D().data());
    }
    state.SetItemsProcessed(state.iterations() * (kCanvases + kLabels + kButtons));
    state.counters["quads"] = static_cast<double>(s.queue.quads2D().size());
}
BENCHMARK(BM_LayoutFrame);

void BM_LayoutQuadsReference(benchmark::State& state) {
    LayoutSetup& s = setup();
    if (!s.ready) {
        state.SkipWithError("layout not built");
        return;
    }
    // What each element draws, taken from the built layout once.
    std::vector<Rect> canvases, labels, buttons;
    for (const auto& [name, element] : s.layout.elements()) {
        if (auto* canvas = dynamic_cast<guiCanvas*>(element)) canvases.push_back(canvas->rect());
        if (auto* label = dynamic_cast<guiLabel*>(element)) labels.push_back(label->rect());
        if (auto* button = dynamic_cast<guiButton*>(element)) {
            // A button adds two rectangles, its normal and its over picture, so 20 buttons become
            // 40 image draws. The click picture is not part of the reference.
            buttons.push_back(button->originalStateImage(guiButton::kNormal).rect);
            buttons.push_back(button->originalStateImage(guiButton::kOver).rect);
        }
    }
    // Looked up once outside the loop, so the reference pays for no table search. The call at()
    // throws if the font is missing instead of adding an empty record.
    const FontRecord font = fontTable.at(u"Bench");
    // Four u, v pairs that go round the whole picture: (0, 0), (1, 0), (1, 1), (0, 1).
    static constexpr float kUvs[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    for (auto _ : state) {
        s.queue.reset();
        beginSceneFrame(nullptr, &s.queue);
        for (const Rect& r : canvases)
            s.image.drawRect(r.x, r.y, r.width, r.height, 1, 1, 1, 1, 0.0f, kUvs, 1);
        for (const Rect& r : labels) drawText(kText, font, r, 1, true, 1.0f, 0, 1, 1, 1);
        for (const Rect& r : buttons) s.image.drawRect(r.x, r.y, r.width, r.height, 1, 1, 1, 1, 0.0f, nullptr, 1);
        endSceneFrame();
        benchmark::DoNotOptimize(s.queue.quads2D().data());
    }
    // Counts the same 100 elements as BM_LayoutFrame, although this loop makes 120 draw calls, so
    // that the two items-per-second figures compare directly.
    state.SetItemsProcessed(state.iterations() * (kCanvases + kLabels + kButtons));
    state.counters["quads"] = static_cast<double>(s.queue.quads2D().size());
}
BENCHMARK(BM_LayoutQuadsReference);

}  // namespace
