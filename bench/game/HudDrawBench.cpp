// One frame of the in-game HUD: Level::drawHud for four players with every panel item (heat,
// life, grenades, weapon icon, crosshair with hit mark and muzzle flash, prompts, two reload
// bars), 20 life bars and 30 points pop-ups. BM_HudQuadsDirect issues the same quads through
// drawTexturedQuad2D and the same texts through drawText, prepared beforehand; the HUD should
// cost at most twice as much.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "game/BenchGame.h"
#include "LevelFakeServices.h"
#include "draw2d/BitmapFont.h"
#include "draw2d/Image.h"
#include "draw2d/SizeRender.h"
#include "game/gui/LayoutGUI.h"
#include "game/level/Level.h"
#include "game/shell/Fonts.h"
#include "game/state/GameState.h"
#include "render/queue/RenderQueue.h"
#include "scene/SceneFrame.h"

namespace {

using namespace Tolm;

// The bars sit at x = -1.0 + 0.1 * i, so twenty of them run from -1.0 to 0.9. Raising the count
// pushes the later ones past 1.0.
constexpr int kLifeBars = 20;
constexpr int kPopups = 30;

// The layout's helper rectangles the HUD reads (the table's own rectangles are set directly).
std::vector<std::string> layoutLines() {
    std::vector<std::string> lines = {"1920, 1080, 0"};
    int y = 0;
    const auto add = [&](const std::string& name) {
        // One counter feeds both coordinates and grows by 37 per name, wrapping separately at 1800
        // and 1000. The 29th name, for example, has y = 1036 and lands at 1036, 36. The layout
        // therefore needs no hand-placed rectangles.
        lines.push_back("layer h.png " + name + " " + std::to_string(y % 1800) + " " + std::to_string(y % 1000) +
                        " 120 40");
        y += 37;
    };
    for (const char* name : {"HELPER_HpBar", "HELPER_HpBarFill"}) add(name);
    for (int n = 1; n <= 4; ++n) {
        for (const char* prefix : {"HELPER_HeatBarP", "HELPER_lifeP", "HELPER_GunP"}) add(prefix + std::to_string(n));
        for (int l = 1; l <= 7; ++l) add("HELPER_g" + std::to_string(l) + "P" + std::to_string(n));
    }
    for (int k = 1; k <= 5; ++k)
        for (const char* prefix : {"HELPER_TrgReload", "HELPER_TrgReloadProgress", "HELPER_TrgReloadProgressBkg",
                                   "HELPER_TrgReloadingText"})
            add(prefix + std::to_string(k));
    return lines;
}

// Keeps what the HUD draws, as the direct reference issues it.
class CapturePainter : public ::Level::LevelPainter {
public:
    // Holds the arguments in the form drawTexturedQuad2D takes them, so that replaying a quad in
    // the timed loop needs no conversion. The texture is borrowed from the image, which has to
    // outlive the captured quads.
    struct Quad {
        Tolm_render::IRenderTexture* texture;
        float corners[4][2];
        float texCoords[4][4];
        float colours[4][4];
        int flags;
    };
    struct Text {
        WString text;
        // Points at the entry in fontTable rather than copying it, so the entry has to stay in
        // place while the texts are replayed.
        const FontRecord* font;
        Rect rect;
        int hAlign;
        bool vCentre;
        Vec4 colour;
    };
    void image(Image* image, const Rect& r, const Rect& part, const Vec4& c, int flags) override {
        // An item without an image is left out of the capture, since there is no texture to replay
        // it with.
        if (image == nullptr) return;
        Quad q{image->texture(), {}, {}, {}, flags};
        // The four arrays walk the rectangle's corners in one shared order: (x, y), then along the
        // width, then along the height, then back. Corner i and texture coordinate i must keep
        // matching or the picture would be twisted.
        const float x[4] = {r.x, r.x + r.width, r.x + r.width, r.x};
        const float y[4] = {r.y, r.y, r.y + r.height, r.y + r.height};
        const float u[4] = {part.x, part.x + part.width, part.x + part.width, part.x};
        const float v[4] = {part.y, part.y, part.y + part.height, part.y + part.height};
        const float aspect = viewAspect();
        for (int i = 0; i < 4; ++i) {
            // Maps the HUD's centred coordinates to the range 0 to 1. Dividing by the aspect first
            // takes x from -aspect..aspect to -1..1: at an aspect of 1.6, x = -1.6 gives 0, x = 0
            // gives 0.5 and x = 1.6 gives 1. The y coordinate already runs from -1 to 1.
            q.corners[i][0] = x[i] / aspect * 0.5f + 0.5f;
            q.corners[i][1] = y[i] * 0.5f + 0.5f;
            // Only the first two of the four components are set; the other two stay zero from the
            // initialiser of q.
            q.texCoords[i][0] = u[i], q.texCoords[i][1] = v[i];
            q.colours[i][0] = c.x, q.colours[i][1] = c.y, q.colours[i][2] = c.z, q.colours[i][3] = c.w;
        }
        quads.push_back(q);
    }
    void text(const WString& text, const WString& font, const Rect& rect, int hAlign, bool vCentre,
              const Vec4& colour) override {
        texts.push_back({text, &fontTable[font], rect, hAlign, vCentre, colour});
    }
    // Typewriter text is not recorded, so the direct reference carries none of it.
    void typewriter(TypewriterText&, const WString&) override {}

    std::vector<Quad> quads;
    std::vector<Text> texts;
};

// The scene both HUD benchmarks share. It changes global state (the installed renderer, fontTable
// and the GameState instance), so it has to stay alive as long as either benchmark may run.
struct HudSetup {
    Bench::SizeRender render;
    Tolm_render::RenderQueue queue{0, false};
    BitmapFont font;
    Image image;
    std::unique_ptr<BenchGame::IdleLevel> level;
    // Borrowed: the level owns the fake combat, and this pointer is only good until the level is
    // released.
    LevelTest::FakeCombat* combat = nullptr;
    std::vector<::Level::PointsPopup> popups;
    bool ready = false;

    HudSetup() {
        Tolm_render::setRender(&render);
        ready = Bench::loadSizeFont(font, "tolm-hud-bench", &image);
        for (const char16_t* name : {u"WhiteStd", u"FILM_INFO", u"Bonus"}) fontTable[name] = FontRecord{1.0f, 0.03f, &font};

        level = std::make_unique<BenchGame::IdleLevel>();
        auto fake = std::make_unique<LevelTest::FakeCombat>();
        // The raw pointer is taken before the move below, which leaves the unique_ptr empty.
        combat = fake.get();
        level->setCombat(std::move(fake));
        level->hudLayout.loadLines("bench/", layoutLines());
        for (::Level::HudHelperGroup group :
             {::Level::HudHelperGroup::Gauges, ::Level::HudHelperGroup::HpBar, ::Level::HudHelperGroup::LifePips,
              ::Level::HudHelperGroup::Guns, ::Level::HudHelperGroup::Targeters, ::Level::HudHelperGroup::Muzzles})
            for (const ::Level::HudHelperSlot& slot : ::Level::hudHelperSlots(group, level->hudAssets)) {
                // Gives each helper slot of the six groups the same picture and rectangle, so no
                // item is missing for want of an image file.
                slot.helper->image = &image;
                slot.helper->rect = {0.1f, 0.1f, 0.2f, 0.2f};
            }

        GameState& game = *GameState::instance();
        combat->avatarVisible = false;
        for (int p = 0; p < ::Level::kPlayers; ++p) {
            game.players[p].active = 1;
            game.players[p].damage = 5;
            game.players[p].weaponHeat = 0.5f;
            game.players[p].overheated = 1;
            LevelTest::FakeCombat::Weapon& w = combat->weapons[p];
            w.status.heat = 1.0f;
            w.status.iconId = p + 2;
            w.status.targeterId = p;
            w.status.clip = 2;
            w.status.reserve = 90;
            combat->clip = 2;
            w.left = 5;
            w.projectileIcon = p % 3;
            w.hitConfirmMs = 100;
            // The first two players are put in state 8 and the others in 0, which yields the two
            // reload bars. Each reload stands at 12 of 30, or 40 percent.
            w.state = p < 2 ? 8 : 0;
            w.reloadLength = 30.0f;
            w.reloadPlayed = 12.0f;
            w.look.exists = true;
            w.look.projectileName = "grenade";
            level->muzzleFlash[p] = {100, p, -1};
        }
        for (int i = 0; i < kLifeBars; ++i) {
            ::Level::CombatLifeBar bar;
            bar.x = -1.0f + 0.1f * i, bar.y = -0.5f, bar.fraction = 0.6f;
            bar.position = {0.0f, 5.0f + 2.0f * i, 0.0f};
            combat->lifeBars.push_back(bar);
        }
        for (int i = 0; i < kPopups; ++i) {
            ::Level::PointsPopup popup;
            popup.rect[0] = -1.0f + 0.06f * i, popup.rect[1] = 0.3f, popup.rect[2] = popup.rect[3] = 1.0f;
            popup.spawn = i;
            // Spreads the thirty pop-ups over the players in turn: players 0 and 1 get eight each,
            // players 2 and 3 get seven.
            popup.player = i % 4;
            popup.points = 100 + i;
            popups.push_back(popup);
        }
    }
    ~HudSetup() {
        // Released by hand so that the level is gone before the GameState call below. Left to the
        // member destructors, it would go only after this body had ended.
        level.reset();
        GameState::instance(true);
    }
    // One HUD frame; the pop-ups start fresh each time so that every frame draws all of them.
    void drawHud() {
        // A copy, so the prepared list stays unchanged. Its cost is part of the time BM_HudDraw
        // measures.
        level->pointsPopups = popups;
        level->drawHud(0.0f, 0.0f, 0.0f);
    }
};

HudSetup& setup() {
    // Built on the first call, which both benchmarks make ahead of their timed loops, so the
    // preparation is not measured.
    static HudSetup instance;
    return instance;
}

void BM_HudDraw(benchmark::State& state) {
    HudSetup& s = setup();
    if (!s.ready) {
        state.SkipWithError("font not built");
        return;
    }
    for (auto _ : state) {
        // Emptying the queue first keeps quads from piling up over the iterations. It is also why
        // the counter after the loop gives the quads of one frame, not of the whole run.
        s.queue.reset();
        beginSceneFrame(nullptr, &s.queue);
        s.drawHud();
        endSceneFrame();
        benchmark::DoNotOptimize(s.queue.quads2D().data());
    }
    state.counters["quads"] = static_cast<double>(s.queue.quads2D().size());
}
BENCHMARK(BM_HudDraw);

void BM_HudQuadsDirect(benchmark::State& state) {
    HudSetup& s = setup();
    if (!s.ready) {
        state.SkipWithError("font not built");
        return;
    }
    CapturePainter capture;
    // Draws one HUD frame into the capture instead of the queue, before timing starts. The painter
    // is taken out again straight afterwards because capture is a local, and the shared level
    // would otherwise keep a pointer to it after this function returns.
    s.level->setPainter(&capture);
    s.drawHud();
    s.level->setPainter(nullptr);
    for (auto _ : state) {
        s.queue.reset();
        beginSceneFrame(nullptr, &s.queue);
        for (const CapturePainter::Quad& q : capture.quads)
            drawTexturedQuad2D(q.texture, q.corners, -1.0f, q.texCoords, q.colours, q.flags);
        // Texts are replayed after the images, not interleaved as the HUD issued them. Note the
        // argument order: alpha goes in ahead of red, green and blue.
        for (const CapturePainter::Text& t : capture.texts)
            drawText(t.text, *t.font, t.rect, t.hAlign, t.vCentre, t.colour.w, 0, t.colour.x, t.colour.y, t.colour.z);
        endSceneFrame();
        benchmark::DoNotOptimize(s.queue.quads2D().data());
    }
    state.counters["quads"] = static_cast<double>(s.queue.quads2D().size());
    // These two count the recorded calls, while "quads" counts what reached the queue. Compare
    // "quads" with the figure from BM_HudDraw to see whether both drew the same amount.
    state.counters["images"] = static_cast<double>(capture.quads.size());
    state.counters["texts"] = static_cast<double>(capture.texts.size());
}
BENCHMARK(BM_HudQuadsDirect);

}  // namespace
