// One tick and one frame of the menu animators as the game's screens register them: 10
// stagger, 22 slide and 37 fade records over nine screens, and the shared frame of eleven
// canvases, updated and drawn into a render queue. BM_AnimatorReference makes the same element
// updates and draws with the alphas and offsets computed beforehand, in a plain loop; the
// registries should cost at most 1.5 times the reference.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "draw2d/BitmapFont.h"
#include "draw2d/Image.h"
#include "draw2d/SizeRender.h"
#include "game/gui/LayoutGUI.h"
#include "game/gui/guiButton.h"
#include "game/gui/guiCanvas.h"
#include "game/menus/MenuAnimators.h"
#include "game/menus/MenuManager.h"
#include "game/menus/MenuScreens.h"
#include "game/shell/IdleScreen.h"
#include "render/queue/RenderQueue.h"
#include "scene/SceneFrame.h"

namespace {

using Tolm::Bench::SizeRender;

// Every per-screen table below has this many entries, and the index is also the screen's place in
// AnimatorSetup::screens.
constexpr int kScreens = 9;
// Per screen; the main menu (0) and the options (1) stagger their buttons.
constexpr int kStagger[kScreens] = {6, 4, 0, 0, 0, 0, 0, 0, 0};
// Sums to 22. With the 10 stagger buttons this gives the 32 buttons that the constructor checks
// for.
constexpr int kSlide[kScreens] = {3, 3, 2, 3, 2, 3, 2, 2, 2};
// Sums to 37, one canvas for each record.
constexpr int kFade[kScreens] = {5, 4, 4, 4, 4, 4, 4, 4, 4};

using Screen = IdleScreen;

// Builds the elements and registers their records once, for both benchmarks. The menu manager's
// records hold raw pointers into this object, so it must stay at one address for as long as they
// are used.
struct AnimatorSetup {
    // Declared first and so destroyed last: the font, the image and the elements below go before
    // the renderer that setRender points to.
    SizeRender render;
    Tolm_render::RenderQueue queue{0, false};
    Tolm::BitmapFont font;
    Tolm::Image image;
    LayoutGUI frameLayout;
    // Only their addresses matter to the setup: each is the key under which one screen's records
    // are registered.
    std::array<Screen, kScreens> screens;
    // Held through unique_ptr so that the raw pointers in the records stay good when the vector
    // grows.
    std::vector<std::unique_ptr<guiButton>> buttons;
    std::vector<std::unique_ptr<guiCanvas>> canvases;
    menuManagerModul* menus = nullptr;
    bool ready = false;

    AnimatorSetup() {
        Tolm_render::setRender(&render);
        // The image passed in here becomes the picture of every canvas and button, so all of them
        // draw from the same one.
        ready = Tolm::Bench::loadSizeFont(font, "tolm-animator-bench", &image);
        registerStandardRecognizers();
        std::vector<std::string> lines = {"1920, 1080, 0"};
        int i = 0;
        // The names are narrowed one character at a time, which keeps them intact only while they
        // are plain ASCII. The canvases are placed 100 apart: the first at 0, the second at 100,
        // the eleventh at 1000.
        for (const char16_t* name : menuManagerModul::kFrameCanvasNames)
            lines.push_back("layer f.png " + std::string(name, name + std::char_traits<char16_t>::length(name)) + " " +
                            std::to_string(100 * i++) + " 40 300 200");
        frameLayout.loadLines("bench/", lines);
        for (const auto& [name, element] : frameLayout.elements())
            if (auto* canvas = dynamic_cast<guiCanvas*>(element)) canvas->setImage(&image);
        menuScreens().frameLayout = [this] { return &frameLayout; };
        menus = menuManagerModul::instance();
        std::array<Tolm::Rect, menuManagerModul::kFrameTargets> targets{};
        // Each target gets its own first coordinate (0, 0.1, 0.2 and so on), the other three
        // values being equal.
        for (size_t t = 0; t < targets.size(); ++t) targets[t] = {0.1f * static_cast<float>(t), 0.5f, 1.0f, 1.0f};
        menus->setFrameTargets(targets);

        for (int s = 0; s < kScreens; ++s) {
            std::vector<StaggerAnimator> stagger;
            std::vector<SlideAnimator> slide;
            std::vector<FadeAnimator> fade;
            // All records start half way, at progress 0.5. The last value is the button's place in
            // its column, which the reference reads back as r.index to work out the delay.
            for (int b = 0; b < kStagger[s]; ++b) stagger.push_back({1, 0.5f, makeButton(), b});
            for (int b = 0; b < kSlide[s]; ++b) slide.push_back({-1, 0.5f, makeButton(), true});
            for (int c = 0; c < kFade[s]; ++c) {
                FadeAnimator record(makeCanvas());
                record.direction = 1;
                record.progress = 0.5f;
                fade.push_back(record);
            }
            // Screens without stagger buttons get no entry from here, so only screens 0 and 1 are
            // registered.
            if (!stagger.empty()) menus->setStaggerAnimators(&screens[s], stagger);
            menus->setSlideAnimators(&screens[s], slide);
            menus->setFadeAnimators(&screens[s], fade);
        }
        // 10 stagger and 22 slide buttons, and 37 fade canvases. If a table is changed without
        // these numbers, ready stays false and both benchmarks skip with an error.
        ready = ready && buttons.size() == 32 && canvases.size() == 37;
    }

    // The new button is owned by the buttons vector and the caller gets a plain pointer. All
    // states share one rectangle and one picture, so whichever state is drawn costs the same.
    guiButton* makeButton() {
        const Tolm::Rect r{0.2f, 0.3f, 0.4f, 0.1f};
        const Tolm::Rect rects[guiButton::kStates] = {r, r, r};
        buttons.push_back(std::make_unique<guiButton>(std::array<std::string, guiButton::kStates>{"n.png", "o.png", "k.png"},
                                                      rects, Tolm::Rect{}, u""));
        guiButton* button = buttons.back().get();
        for (int s = 0; s < guiButton::kStates; ++s) button->setStateImage(s, {&image, r});
        button->show(0);
        return button;
    }
    guiCanvas* makeCanvas() {
        canvases.push_back(std::make_unique<guiCanvas>("c.png", Tolm::Rect{0.1f, 0.1f, 0.5f, 0.5f}));
        canvases.back()->setImage(&image);
        canvases.back()->show(0);
        return canvases.back().get();
    }
    // Keeps every record where it was, so that each iteration does the same work.
    void rewind() {
        for (auto& [screen, records] : menus->staggerAnimators)
            for (StaggerAnimator& r : records) r.progress = 0.5f;
        for (auto& [screen, records] : menus->slideAnimators)
            for (SlideAnimator& r : records) r.progress = 0.5f;
        for (auto& [screen, records] : menus->fadeAnimators)
            for (FadeAnimator& r : records) r.progress = 0.5f;
        // The frame's targets move in updateFrame, so they are put back along with the records.
        for (FrameTarget& target : menus->frameTargets) target.progress = 0.5f;
    }
};

// Built at the first call, which both benchmarks make before their timed loop, and kept until the
// process ends.
AnimatorSetup& setup() {
    static AnimatorSetup instance;
    return instance;
}

void BM_AnimatorRegistries(benchmark::State& state) {
    AnimatorSetup& s = setup();
    if (!s.ready) {
        state.SkipWithError("animators not built");
        return;
    }
    menuManagerModul& menus = *s.menus;
    for (auto _ : state) {
        // Part of the timed work, since it sits inside the loop; the reference has no counterpart
        // to it.
        s.rewind();
        // Without the reset the quads of every iteration would pile up, and the counter below
        // would grow with the iteration count.
        s.queue.reset();
        Tolm::beginSceneFrame(nullptr, &s.queue);
        menus.updateFrame();
        menus.updateStaggerAnimators();
        menus.updateSlideAnimators(&s.screens[0]);
        menus.updateFadeAnimators();
        menus.drawFadeAnimators();
        menus.drawFrame(false, 1.0f);
        menus.drawStaggerAnimators();
        menus.drawSlideAnimators();
        Tolm::endSceneFrame();
        benchmark::DoNotOptimize(s.queue.quads2D().data());
    }
    // The quads of the last iteration only. The reference prints the same counter, so a difference
    // shows that the two did not draw the same elements.
    state.counters["quads"] = static_cast<double>(s.queue.quads2D().size());
}
BENCHMARK(BM_AnimatorRegistries);

void BM_AnimatorReference(benchmark::State& state) {
    AnimatorSetup& s = setup();
    if (!s.ready) {
        state.SkipWithError("animators not built");
        return;
    }
    // Every element with the alpha and offset its animator gives it, worked out once.
    struct Placed {
        // Used for update and draw. Of the two typed pointers below exactly one is set, because
        // the alpha and offset are set through the concrete type.
        ElementGUI* element;
        guiButton* button;
        guiCanvas* canvas;
        float alpha, dx;
        bool updates;
    };
    std::vector<Placed> placed;
    // A fade canvas takes its record's progress directly as its alpha.
    for (auto& [screen, records] : s.menus->fadeAnimators)
        for (FadeAnimator& r : records) placed.push_back({r.canvas, nullptr, r.canvas, r.progress, -55.0f, true});
    std::vector<guiCanvas*> frame;
    std::vector<float> frameDx;
    for (int i = 0; i < menuManagerModul::kFrameCanvases; ++i) {
        frame.push_back(dynamic_cast<guiCanvas*>(s.frameLayout.element(menuManagerModul::kFrameCanvasNames[i])));
        // Eleven canvases but no target of its own for the last: canvas 10 moves with target 9.
        const FrameTarget& t = s.menus->frameTargets[static_cast<size_t>(i == 10 ? 9 : i)];
        frameDx.push_back(t.dx * easeInOut(0.5f, 3.0f));
    }
    // The index shifts the point on the curve: at progress 0.5, index 0 is eased at 0.75 and index
    // 5 at 1.0. An eased value of 1 gives offset 0, the button's resting place, and 0.5 gives
    // -4.2.
    for (auto& [screen, records] : s.menus->staggerAnimators)
        for (StaggerAnimator& r : records)
            placed.push_back({r.button, r.button, nullptr, 1.0f,
                              (easeInOut((r.index * 0.1f + 0.5f) * 0.5f + 0.5f, 4.0f) - 0.5f) * 8.4f - 4.2f, true});
    // Progress 0.5 maps to 0.75 on the curve, with no delay by index. An eased value of 1 gives
    // offset 0, and 0.5 gives -2.
    for (auto& [screen, records] : s.menus->slideAnimators)
        for (SlideAnimator& r : records)
            // The frame is still moving, so no slide button takes input.
            placed.push_back({r.button, r.button, nullptr, 0.5f, (easeInOut(0.75f, 4.0f) - 0.5f) * 4.0f - 2.0f, false});
    for (auto _ : state) {
        s.queue.reset();
        Tolm::beginSceneFrame(nullptr, &s.queue);
        for (Placed& p : placed)
            if (p.updates) p.element->update();
        for (size_t i = 0; i < frame.size(); ++i) frame[i]->setAlphaAndOffset(1.0f, frameDx[i], 0.0f);
        for (Placed& p : placed) {
            if (p.canvas != nullptr) p.canvas->setAlphaAndOffset(p.alpha, p.dx, 0.0f);
            if (p.button != nullptr) p.button->setAlphaAndOffset(p.alpha, p.dx, 0.0f);
            p.element->draw();
        }
        // The frame is drawn last here, while the registries draw it between the fades and the
        // buttons. The number of draws is the same; only the order in the queue differs.
        for (guiCanvas* canvas : frame) canvas->draw();
        Tolm::endSceneFrame();
        benchmark::DoNotOptimize(s.queue.quads2D().data());
    }
    state.counters["quads"] = static_cast<double>(s.queue.quads2D().size());
}
BENCHMARK(BM_AnimatorReference);

}  // namespace
