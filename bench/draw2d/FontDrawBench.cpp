// Drawing text into a frame: 10,000 glyphs (100 lines of 100) through BitmapFont::drawText.
// BM_Quad2DDraw is the reference: the same 10,000 quads with their corners and texture
// coordinates computed beforehand, handed to drawTexturedQuad2D. Both fill the same render
// queue's 2D records; the font should cost at most twice the reference.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "draw2d/BitmapFont.h"
#include "draw2d/SizeRender.h"
#include "draw2d/Image.h"
#include "render/IRender.h"
#include "render/IRenderTexture.h"
#include "render/queue/RenderQueue.h"
#include "scene/SceneFrame.h"

namespace {

using namespace Tolm;
using Tolm::Bench::SizeRender;

constexpr int kLines = 100;
constexpr int kColumns = 100;
constexpr float kSize = 0.02f;

// A 95-glyph font on one 256 x 256 page and the text of 100 lines of 100 glyphs.
struct FontSetup {
    SizeRender render;
    Tolm_render::RenderQueue queue{0, false};
    BitmapFont font;
    std::string text;
    bool ready = false;

    FontSetup() {
        // The renderer has to be set before the font loads, since loading creates the page texture
        // through it.
        Tolm_render::setRender(&render);
        ready = Tolm::Bench::loadSizeFont(font, "tolm-font-bench");
        for (int line = 0; line < kLines; ++line) {
            for (int column = 0; column < kColumns; ++column) text += static_cast<char>(33 + (line * 7 + column) % 94);
            // The last line gets no break, so the text is 10,000 glyphs and 99 line breaks.
            if (line + 1 < kLines) text += '\n';
        }
    }
};

// Built on the first call and shared by both benchmarks, which keeps font loading out of the timed
// loops.
FontSetup& setup() {
    static FontSetup instance;
    return instance;
}

void BM_FontDraw(benchmark::State& state) {
    FontSetup& s = setup();
    if (!s.ready) {
        state.SkipWithError("font not loaded");
        return;
    }
    float extent[2];
    for (auto _ : state) {
        // Starts each pass from a reset queue, so that records don't pile up from one iteration to
        // the next.
        s.queue.reset();
        beginSceneFrame(nullptr, &s.queue);
        s.font.drawText(extent, s.text.c_str(), -1.2f, -1.0f, 0.5f, kSize, 1.0f, 1, 1, 1, 1, 0);
        endSceneFrame();
        benchmark::DoNotOptimize(s.queue.quads2D().data());
    }
    state.SetItemsProcessed(state.iterations() * kLines * kColumns);
}
BENCHMARK(BM_FontDraw);

void BM_Quad2DDraw(benchmark::State& state) {
    FontSetup& s = setup();
    if (!s.ready) {
        state.SkipWithError("font not loaded");
        return;
    }
    // Corner i goes with texture coordinate i; both run around the quad in the same order.
    struct Quad {
        float corners[4][2];
        float texCoords[4][4];
    };
    std::vector<Quad> quads(kLines * kColumns);
    for (size_t i = 0; i < quads.size(); ++i) {
        // Lays the quads out in rows of 100 and steps through a 16 x 16 grid of texture cells,
        // repeating after 256. Quad 250 lands in column 50 of row 2, at x 0.25 and y 0.02, with u
        // 10/16 and v 15/16.
        const float x = 0.005f * static_cast<float>(i % kColumns);
        const float y = 0.01f * static_cast<float>(i / kColumns);
        const float u = static_cast<float>(i % 16) / 16.0f;
        const float v = static_cast<float>(i / 16 % 16) / 16.0f;
        quads[i] = {{{x, y}, {x + 0.004f, y}, {x + 0.004f, y + 0.01f}, {x, y + 0.01f}},
                    {{u, v, 0, 0}, {u + 0.04f, v, 0, 0}, {u + 0.04f, v + 0.06f, 0, 0}, {u, v + 0.06f, 0, 0}}};
    }
    const float colours[4][4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    // The font's single page, so both benchmarks draw with the same texture. It exists because
    // ready required the page to be ready.
    Tolm_render::IRenderTexture* texture = s.font.pages()[0].texture();
    for (auto _ : state) {
        s.queue.reset();
        beginSceneFrame(nullptr, &s.queue);
        for (const Quad& q : quads) drawTexturedQuad2D(texture, q.corners, 0.5f, q.texCoords, colours, 0);
        endSceneFrame();
        benchmark::DoNotOptimize(s.queue.quads2D().data());
    }
    state.SetItemsProcessed(state.iterations() * kLines * kColumns);
}
BENCHMARK(BM_Quad2DDraw);

}  // namespace
