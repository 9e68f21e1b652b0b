// One tick and one frame of the credits with 2,000 display lines in mid-scroll: the layout of
// every line and the text of those that reach the screen, drawn into a render queue.
// BM_CreditsVisibleReference draws only the lines inside the screen, their positions worked
// out beforehand; the credits should cost at most twice the reference.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "draw2d/BitmapFont.h"
#include "draw2d/Image.h"
#include "draw2d/SizeRender.h"
#include "engine/strings/WideNarrow.h"
#include "game/menus/Credits.h"
#include "render/queue/RenderQueue.h"
#include "scene/SceneFrame.h"

namespace {

using Tolm::Bench::SizeRender;

constexpr int kLines = 2000;
// A header before every 19 names, a title before every 200 lines.
constexpr int kBlock = 20;
constexpr int kTitleEvery = 200;

struct CreditsSetup {
    SizeRender render;
    Tolm_render::RenderQueue queue{0, false};
    Tolm::BitmapFont font;
    newCreditsModul credits;
    float midScroll = 0.0f;
    bool ready = false;

    CreditsSetup() {
        Tolm_render::setRender(&render);
        ready = Tolm::Bench::loadSizeFont(font, "tolm-credits-bench");
        std::vector<Tolm::WString> lines;
        for (int i = 0; i < kLines; ++i) {
            if (i % kTitleEvery == 0)
                lines.push_back(u"<TITLE> Credits Title");
            else if (i % kBlock == 0)
                lines.push_back(u"<HEADER> Credits Header");
            else
                lines.push_back(Tolm::widen("Name Number " + std::to_string(i) + " of the team"));
        }
        parseCredits(lines, credits.entries, creditsSettings());
        credits.linePositions.assign(static_cast<size_t>(creditsLineCount(credits.entries)), 1.0f);
        credits.titleFont = {1.0f, 0.07f, &font};
        credits.headerFont = {1.0f, 0.05f, &font};
        credits.textFont = {1.0f, 0.04f, &font};
        credits.background = {-0.8f, 0.0f, 1.6f, 2.0f};
        // Place the list once to find its height; the middle of it is then on the screen.
        credits.scrollPosition = 0.0f;
        credits.layOutLines();
        midScroll = -credits.linePositions.back() / 2.0f;
        ready = ready && credits.linePositions.size() == static_cast<size_t>(kLines);
    }
};

CreditsSetup& setup() {
    static CreditsSetup instance;
    return instance;
}

void BM_CreditsFrame(benchmark::State& state) {
    CreditsSetup& s = setup();
    if (!s.ready) {
        state.SkipWithError("credits not built");
        return;
    }
    for (auto _ : state) {
        s.credits.scrollPosition = s.midScroll;
        s.queue.reset();
        Tolm::beginSceneFrame(nullptr, &s.queue);
        s.credits.update();
        s.credits.render();
        Tolm::endSceneFrame();
        benchmark::DoNotOptimize(s.queue.quads2D().data());
    }
    state.counters["quads"] = static_cast<double>(s.queue.quads2D().size());
}
BENCHMARK(BM_CreditsFrame);

void BM_CreditsVisibleReference(benchmark::State& state) {
    CreditsSetup& s = setup();
    if (!s.ready) {
        state.SkipWithError("credits not built");
        return;
    }
    struct Placed {
        Tolm::WString text;
        const Tolm::FontRecord* font;
        Tolm::Rect rect;
    };
    std::vector<Placed> visible;
    s.credits.scrollPosition = s.midScroll;
    s.credits.layOutLines();
    size_t line = 0;
    const auto place = [&](const Tolm::WString& text, const Tolm::FontRecord& font) {
        const float y = s.credits.linePositions[line++];
        if (y + font.size >= -1.0f && y <= 1.0f)
            visible.push_back({text, &font, {s.credits.background.x, y, s.credits.background.width, font.size}});
    };
    for (const CreditsEntry& entry : s.credits.entries) {
        if (entry.kind == CreditsEntry::kText)
            for (const Tolm::WString& text : entry.lines) place(text, s.credits.textFont);
        else
            place(u"NULL", entry.kind == CreditsEntry::kTitle ? s.credits.titleFont : s.credits.headerFont);
    }
    for (auto _ : state) {
        s.queue.reset();
        Tolm::beginSceneFrame(nullptr, &s.queue);
        for (const Placed& p : visible)
            Tolm::drawText(p.text, *p.font, p.rect, 0, true, 1.0f, 0, 1.0f, 1.0f, 1.0f);
        Tolm::endSceneFrame();
        benchmark::DoNotOptimize(s.queue.quads2D().data());
    }
    state.counters["quads"] = static_cast<double>(s.queue.quads2D().size());
    state.counters["lines"] = static_cast<double>(visible.size());
}
BENCHMARK(BM_CreditsVisibleReference);

}  // namespace
