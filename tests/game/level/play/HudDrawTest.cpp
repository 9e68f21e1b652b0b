// The level's frame and HUD as lists of 2D draws, over the fakes of its combat, HUD layout
// and painter: which helpers are drawn where, in which colour, under which conditions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <string>

#include "LogCapture.h"
#include "LevelFakes.h"
#include "draw2d/Image.h"
#include "engine/strings/WideNarrow.h"
#include "game/level/LevelHudLists.h"
#include "game/shell/PlayerControls.h"
#include "game/state/GameState.h"

namespace LevelTest {
namespace {

using Tolm::Rect;

// Draws the level's frame or its HUD over fakes and compares the recorded images, texts and HUD
// calls with the state that was set. The fixture gives each helper an image of its own, stored in
// the level's asset slots, and a rectangle in the fake layout, so a recorded draw is traced back
// to a name by its image pointer. A test changes the level, the combat fake or GameState, draws,
// and reads the painter. The fixture's drawHud and render empty the painter first; tests that call
// drawPlayerPanels more than once empty it themselves. The HUD fake's counters run on from one
// draw to the next.
Tolm::Vec4 withAlphaOne(Tolm::Vec4 c) {
    c.w = 1.0f;
    return c;
}

class HudDrawTest : public LevelFixture {
protected:
    void SetUp() override {
        LevelFixture::SetUp();
        // The record of HUD entries already reported outlives a single test. Without this, the
        // test that expects one log line for each missing helper could find none, because an
        // earlier test had used it up.
        Level::forgetReportedHudEntriesForTests();
        level().setPainter(&painter);
        // Collects the level's asset slots by helper name. It has to run before the first call of
        // helper(), which looks its name up here. A name may own several slots, hence the list for
        // each.
        for (Level::HudHelperGroup group :
             {Level::HudHelperGroup::Gauges, Level::HudHelperGroup::CountdownTimer, Level::HudHelperGroup::HpBar,
              Level::HudHelperGroup::LifePips, Level::HudHelperGroup::Guns, Level::HudHelperGroup::Targeters,
              Level::HudHelperGroup::Hits, Level::HudHelperGroup::Warnings, Level::HudHelperGroup::Muzzles})
            for (const Level::HudHelperSlot& slot : Level::hudHelperSlots(group, level().hudAssets))
                slots_[slot.name].push_back(slot.helper);
        helper("HELPER_CountdownTimerBkg", {-0.5f, -0.9f, 0.4f, 0.1f});
        // rect() alone is for entries that only give a place, such as a text's area. helper() also
        // sets an image, for those that are drawn themselves.
        rect("HELPER_CountDownTimer", {-0.4f, -0.9f, 0.2f, 0.1f});
        rect("HELPER_CountDownTimerInfo", {-0.7f, -0.9f, 0.2f, 0.1f});
        for (int i = 0; i <= 2; ++i) helper("HELPER_hit" + std::to_string(i), {0.1f * i, 0.0f, 0.3f, 0.3f});
        for (int i = 1; i <= 6; ++i) helper("HELPER_hitMark" + std::to_string(i), {0.0f, 0.0f, 0.2f, 0.1f});
        // The names count from 1 while the ids in the weapon data count from 0, so targeter id 2
        // is drawn with HELPER_Trg3. Icons and muzzle variants are shifted in the same way.
        for (int k = 1; k <= 5; ++k) {
            const std::string n = std::to_string(k);
            helper("HELPER_Trg" + n, {0.5f, 0.5f, 0.2f, 0.2f});
            helper("HELPER_Trg" + n + "x", {0.5f, 0.5f, 0.3f, 0.3f});
            rect("HELPER_TrgReload" + n, {0.4f, 0.8f, 0.4f, 0.1f});
            helper("HELPER_TrgReloadProgress" + n, {0.45f, 0.9f, 0.3f, 0.05f});
            helper("HELPER_TrgReloadProgressBkg" + n, {0.44f, 0.89f, 0.32f, 0.07f});
            rect("HELPER_TrgReloadingText" + n, {0.4f, 0.95f, 0.4f, 0.1f});
        }
        helper("HELPER_disabled", {0.0f, 0.0f, 0.1f, 0.1f});
        for (int v = 1; v <= 8; ++v) helper("HELPER_Muzzl" + std::to_string(v), {0.0f, 0.0f, 0.4f, 0.2f});
        helper("HELPER_HpBar", {0.0f, 0.0f, 0.2f, 0.04f});
        helper("HELPER_HpBarFill", {0.01f, 0.01f, 0.18f, 0.02f});
        // One image serves the life bars of all players, so it has no rectangle of its own. The
        // places come from HELPER_lifeP1 to HELPER_lifeP4 below.
        helper("HELPER_life", {});
        // Each player's panel is shifted by 0.1, so a bar drawn in another player's place fails
        // the comparison.
        for (int n = 1; n <= 4; ++n) {
            const std::string p = std::to_string(n);
            helper("HELPER_HeatBarP" + p, {-1.0f + n * 0.1f, 0.7f, 0.4f, 0.05f});
            rect("HELPER_lifeP" + p, {-1.0f + n * 0.1f, 0.8f, 0.4f, 0.05f});
            rect("HELPER_GunP" + p, {-1.0f + n * 0.1f, 0.9f, 0.2f, 0.1f});
            for (int l = 1; l <= 7; ++l) rect("HELPER_g" + std::to_string(l) + "P" + p, {0.05f * l, 0.6f, 0.04f, 0.04f});
        }
        // Only the P1 names get images; P2 to P4 have just the places set above.
        for (int l = 1; l <= 7; ++l) {
            helper("HELPER_g" + std::to_string(l) + "P1", {0.05f * l, 0.6f, 0.04f, 0.04f});
            helper("HELPER_r" + std::to_string(l) + "P1", {});
        }
        for (int i = 1; i <= 14; ++i) helper("HELPER_Gun" + std::to_string(i), {});
        helper("HELPER_MSLeft", {-1.5f, 0.0f, 0.1f, 0.2f});
        helper("HELPER_MSRight", {1.4f, 0.0f, 0.1f, 0.2f});
        helper("HELPER_DamageLevelBG", {0.0f, -0.8f, 0.5f, 0.05f});
        helper("HELPER_DamageLevel", {0.0f, -0.8f, 0.5f, 0.05f});
        rect("HELPER_Cutscene", {0.5f, 0.9f, 0.5f, 0.1f});
        rect("HELPER_GameAditionalInfo", {-1.0f, 0.7f, 2.0f, 0.2f});
        level().blackImage = image("black");
        level().vignette = image("vignette");
        activatePlayers({0});
    }

    // The address is the image's identity: names_ turns it back into the helper's name when the
    // draws are read.
    Tolm::Image* image(const std::string& name) {
        Tolm::Image* img = &images_.emplace_back();
        names_[img] = name;
        return img;
    }
    void rect(const std::string& name, Rect r) { hud.rects[Tolm::widen(name)] = {r.x, r.y, r.width, r.height}; }
    // A helper of the HUD table: its image and rectangle as the load keeps them, and its
    // rectangle in the layout.
    void helper(const std::string& name, Rect r) {
        Tolm::Image* img = image(name);
        // Stops at a name the HUD table does not have, so a misspelt helper fails here and not
        // later as a draw that never came.
        ASSERT_FALSE(slots_[name].empty()) << name;
        for (Level::HudHelper* h : slots_[name]) {
            h->image = img;
            h->rect = r;
        }
        rect(name, r);
    }
    Rect rectOf(const std::string& name) {
        const auto& r = hud.rects[Tolm::widen(name)];
        return {r[0], r[1], r[2], r[3]};
    }

    // The draws of the helper's image, in order.
    std::vector<RecordingPainter::Image> drawsOf(const std::string& name) const {
        std::vector<RecordingPainter::Image> out;
        // at() throws for an image that was not made by image(), so a draw with an unknown or null
        // image fails the test instead of going unnoticed. The result is a copy and outlasts the
        // next clear of the painter.
        for (const auto& d : painter.images)
            if (names_.at(d.image) == name) out.push_back(d);
        return out;
    }
    bool drewText(const std::u16string& text) const {
        for (const auto& t : painter.texts)
            if (t.text == text) return true;
        return false;
    }
    // Gives the first text in the font, or null when there is none. The pointer leads into the
    // painter's list and is good only until the next draw empties it.
    const RecordingPainter::Text* textInFont(const std::u16string& font) const {
        for (const auto& t : painter.texts)
            if (t.font == font) return &t;
        return nullptr;
    }
    void drawHud() {
        // Only the painter is emptied. The labels, offsets and counters of the HUD fake stay from
        // earlier draws, and some tests count on that.
        painter.clear();
        level().drawHud(0.0f, 0.0f, 0.0f);
    }
    void render() {
        painter.clear();
        level().render();
    }
    static void expectRect(const Rect& actual, const Rect& expected) {
        EXPECT_NEAR(actual.x, expected.x, 1e-5f);
        EXPECT_NEAR(actual.y, expected.y, 1e-5f);
        EXPECT_NEAR(actual.width, expected.width, 1e-5f);
        EXPECT_NEAR(actual.height, expected.height, 1e-5f);
    }
    GameState& game() { return *GameState::instance(); }
    FakeCombat::Weapon& weapon(int p) { return combat->weapons[p]; }

    RecordingPainter painter;

private:
    // A deque, because adding at its end leaves the earlier elements where they are. The slots and
    // names_ hold pointers to these images, which a growing vector would move.
    std::deque<Tolm::Image> images_;
    std::map<const Tolm::Image*, std::string> names_;
    std::map<std::string, std::vector<Level::HudHelper*>> slots_;
};

TEST_F(HudDrawTest, EndCountdownShowsMinutesSecondsAndHundredths) {
    struct Case {
        float seconds;
        const char16_t* text;  // null: nothing drawn
    };
    // Hundredths are cut, not rounded: 75.456 seconds are 1 minute, 15 seconds and 45 hundredths.
    // At 0 and below, neither the time nor its background is drawn.
    for (const Case c : {Case{75.456f, u"01.15.45"}, Case{600.5f, u"10.00.50"}, Case{0.0f, nullptr},
                         Case{-1.0f, nullptr}}) {
        SCOPED_TRACE(c.seconds);
        level().endCountdown = c.seconds;
        render();
        const RecordingPainter::Text* timer = textInFont(u"Count_Down_Timer_Font");
        if (c.text == nullptr) {
            EXPECT_EQ(timer, nullptr);
            EXPECT_TRUE(drawsOf("HELPER_CountdownTimerBkg").empty());
            continue;
        }
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(timer->text, c.text);
        EXPECT_EQ(timer->hAlign, 1);
        EXPECT_TRUE(timer->vCentre);
        expectRect(timer->rect, rectOf("HELPER_CountDownTimer"));
        ASSERT_EQ(drawsOf("HELPER_CountdownTimerBkg").size(), 1u);
        EXPECT_FLOAT_EQ(drawsOf("HELPER_CountdownTimerBkg")[0].colour.w, 0.85f);
    }
}

// A script's times are read as int fields of minutes, seconds and hundredths, so a countdown may
// run to hours or past the int's range of minutes; NaN has no time. The text keeps its fields:
// the minutes stop at the int's top instead of wrapping to a negative count.
TEST(HudClock, TimersOfHoursAndBeyondTheIntRangeKeepTheirFields) {
    struct Case {
        float seconds;
        const char16_t* text;
    };
    // 7325.5 seconds are 122 full minutes (7320 seconds) and 5.5 seconds; there is no field for
    // hours. 1.2884902e11 seconds are about 2147483667 minutes, just past the int's top, so the
    // minutes stop at 2147483647 and the other fields stand at 59.99.
    for (const Case c : {Case{0.0f, u"00.00.00"}, Case{7325.5f, u"122.05.50"},
                         Case{1.2884902e11f, u"2147483647.59.99"}, Case{1e30f, u"2147483647.59.99"},
                         Case{std::nanf(""), u"00.00.00"}}) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(Level::clockText(c.seconds), c.text);
    }
}

TEST_F(HudDrawTest, DamageIndicatorsFadeWithTheirTimeAndUnknownSidesDrawNothing) {
    // Each entry is a side and its time left. The time is the alpha, capped at 1, so 1.7 draws
    // fully opaque and 0.4 draws at 0.4. The sides 3 and -1 have no helper.
    level().damageIndicators = {{0, 1.7f}, {1, 0.4f}, {3, 1.0f}, {-1, 1.0f}};
    render();
    ASSERT_EQ(drawsOf("HELPER_hit0").size(), 1u);
    EXPECT_FLOAT_EQ(drawsOf("HELPER_hit0")[0].colour.w, 1.0f);
    expectRect(drawsOf("HELPER_hit0")[0].rect, rectOf("HELPER_hit0"));
    ASSERT_EQ(drawsOf("HELPER_hit1").size(), 1u);
    EXPECT_FLOAT_EQ(drawsOf("HELPER_hit1")[0].colour.w, 0.4f);
    // The unknown sides must not be pulled in to the nearest one either: side 3 would then show up
    // here as side 2.
    EXPECT_TRUE(drawsOf("HELPER_hit2").empty());
}

TEST_F(HudDrawTest, BloodSplatsAreCentredAndOutOfRangeVariantsSkipped) {
    // A splat's position is its centre: 0.3, 0.2 less half of the mark's 0.2 by 0.1 gives the
    // corner 0.2, 0.15. Variant 0 is HELPER_hitMark1, so variant 6 would need a seventh mark. The
    // times below belong to the splats by index.
    level().bloodSplats = {{0.3f, 0.2f, 2.0f, 0}, {0.0f, 0.0f, 2.0f, 6}};
    level().bloodSplatTimes = {0.5f, 1.0f};
    render();
    ASSERT_EQ(drawsOf("HELPER_hitMark1").size(), 1u);
    expectRect(drawsOf("HELPER_hitMark1")[0].rect, {0.2f, 0.15f, 0.2f, 0.1f});
    EXPECT_FLOAT_EQ(drawsOf("HELPER_hitMark1")[0].colour.w, 0.5f);
    int marks = 0;
    // Counts over all six marks, so a bad variant drawn as some other mark is caught too.
    for (int i = 1; i <= 6; ++i) marks += static_cast<int>(drawsOf("HELPER_hitMark" + std::to_string(i)).size());
    EXPECT_EQ(marks, 1);
}

TEST_F(HudDrawTest, HiddenHudDrawsOnlyTheFilmText) {
    level().hudShown = false;
    combat->weapons[0].hitConfirmMs = 100;
    render();
    EXPECT_EQ(painter.typewriters, std::vector<Tolm::WString>{u"FILM_INFO"});
    EXPECT_TRUE(drawsOf("HELPER_Trg1").empty());
    EXPECT_EQ(hud.drawAlls, 0);
    // Hiding the HUD by this flag only skips its drawing; unlike the death camera, it does not
    // call for everything to be hidden.
    EXPECT_EQ(hud.hideAlls, 0);

    level().hudShown = true;
    render();
    EXPECT_EQ(painter.typewriters, std::vector<Tolm::WString>{u"FILM_INFO"});
    EXPECT_EQ(drawsOf("HELPER_Trg1").size(), 1u);
    EXPECT_EQ(hud.drawAlls, 1);
}

TEST_F(HudDrawTest, FadeAboveFiveHundredthsCoversTheScreen) {
    for (const float fade : {0.05f, 0.06f, 1.0f}) {
        SCOPED_TRACE(fade);
        level().fadeValue = fade;
        render();
        int fades = 0;
        // The black image may serve for more than the fade in one frame. Only draws of the full
        // height, 2 from -1 to 1, are counted as the fade.
        for (const auto& d : drawsOf("black"))
            if (d.rect.height == 2.0f) {
                ++fades;
                expectRect(d.rect, {-Tolm::screenAspect, -1.0f, 2.0f * Tolm::screenAspect, 2.0f});
                EXPECT_FLOAT_EQ(d.colour.w, fade);
            }
        // The limit itself does not count: 0.05 draws nothing, 0.06 already covers the screen.
        EXPECT_EQ(fades, fade > 0.05f ? 1 : 0);
    }
}

// The world fills the whole screen whatever its shape, and the vignette darkens the screen's
// own edges: on a screen wider than the 16:9 layout it reaches the sides, not only the layout's
// edges; on a narrower one it stands on the layout, between the letterbox bands.
TEST_F(HudDrawTest, TheVignetteReachesTheSidesOfEveryScreenShape) {
    // The aspect is global, so it is kept here and put back at the end for the tests that follow.
    const float saved = Tolm::screenAspect;
    for (const float aspect : {16.0f / 9.0f, 4.0f / 3.0f, 21.0f / 9.0f, 32.0f / 9.0f}) {
        SCOPED_TRACE(aspect);
        Tolm::screenAspect = aspect;
        render();
        const std::vector<RecordingPainter::Image> draws = drawsOf("vignette");
        ASSERT_EQ(draws.size(), 1u);
        // At 4:3 the 16:9 layout is 2 * 1.333 * 9 / 16 = 1.5 high, so the vignette runs from -0.75
        // to 0.75. At 21:9 the same sum gives 2.625 and is held at the screen's 2.
        const float layoutHeight = std::min(2.0f, 2.0f * aspect * 9.0f / 16.0f);
        expectRect(draws[0].rect, {-aspect, -layoutHeight / 2.0f, 2.0f * aspect, layoutHeight});
    }
    Tolm::screenAspect = saved;
}

TEST_F(HudDrawTest, TheFirstFlareIsDrawnAtAnyDistanceTheOthersWithinTheLightFarPlane) {
    // The camera looks along +x from 100 units before the flares (both at the origin).
    level().camera = Tolm::Matrix44{};
    level().camera.m[0][3] = -100.0f;
    level().flares.resize(2);
    level().flareInstances = {{{-1, -1}, 0}, {{-1, -1}, 1}};
    level().timeSinceStart = 5.0f;
    render();
    // A flare notes the level's time when it is drawn, so lastTime tells whether this frame
    // reached it; -1 means it has not been drawn yet.
    EXPECT_EQ(level().flares[0].lastTime(), 5.0f);
    EXPECT_EQ(level().flares[1].lastTime(), -1.0f) << "the far plane starts at -1: within 1 unit only";

    // 150 takes in the 100 units between the camera and the flares. The time moves on to 6 as
    // well, so that the new draw can be told from the frame before.
    level().distances.lightFarPlane = 150.0f;
    level().timeSinceStart = 6.0f;
    render();
    EXPECT_EQ(level().flares[1].lastTime(), 6.0f);
}

// A flare shows while its light is in the picture. On a screen narrower than 16:9 the picture
// ends at the letterbox bands: a light behind one is out of sight and its flare stays dark, as
// for a light beyond the edge of a 16:9 screen.
TEST_F(HudDrawTest, AFlareShowsOnlyForALightInThePicture) {
    // Nothing ever blocks the light, so only its place in the picture decides whether the flare
    // shows.
    struct SeesAll : Level::VisibilityTest {
        bool isVisible(const Tolm::Vec3&, const Tolm::Vec3&, const Tolm::Vec3&) override { return true; }
    } seesAll;
    // The picture's half height is the aspect times 9 / 16, at most 1. For 1024 x 768 that is
    // 0.75, so 0.7 shows and 0.9 does not; for 800 x 800 it is 0.5625, so 0.5 shows and 0.7 does
    // not.
    const struct {
        int width, height;
        float y;  // where the light shows
        bool shows;
    } rows[] = {
        {1280, 720, 0.9f, true},  {1280, 720, -0.9f, true}, {1024, 768, 0.7f, true},
        {1024, 768, 0.9f, false}, {1024, 768, -0.9f, false}, {800, 800, 0.5f, true},
        {800, 800, 0.7f, false},
    };
    constexpr float kPi = 3.14159265f;
    const float saved = Tolm::screenAspect;
    level().flares.resize(1);
    level().flares[0].visibility = &seesAll;
    level().flareInstances = {{{-1, -1}, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + " x " + std::to_string(row.height) + " at y " +
                     std::to_string(row.y));
        Tolm::screenAspect = static_cast<float>(row.width) / static_cast<float>(row.height);
        // The camera looks along +x at the light (at the origin) from 100 units before it and
        // above or below it: 60 degrees of view from top to bottom.
        level().camera = Tolm::Matrix44{};
        level().camera.m[0][3] = -100.0f;
        // At 100 units, half of the 60 degree view is 100 * tan(30 degrees), about 57.7 units
        // high. Raising the camera by 0.9 of that, about 52, puts the light at y 0.9; a positive y
        // is therefore below the middle of the screen.
        level().camera.m[2][3] = row.y * 100.0f * std::tan(kPi / 6.0f);
        // The fade carries over from frame to frame, so without the reset a row would start from
        // the brightness the last one left.
        level().flares[0].reset();
        render();
        float x = 0.0f, y = 0.0f;
        bool behind = true;
        // Checks the set-up itself: the row means something only if the light really lands at the
        // intended height.
        Level::Flare::project({0, 0, 0}, Level::FlareView::fromEngine(), x, y, behind);
        ASSERT_NEAR(y, row.y, 1e-3f);
        EXPECT_EQ(level().flares[0].fade(), row.shows ? 1.0f : 0.0f);
    }
    Tolm::screenAspect = saved;
}

TEST_F(HudDrawTest, DeathCameraHidesTheWholeHudAndOtherStatesDrawNone) {
    level().deathCamActive = true;
    drawHud();
    EXPECT_EQ(hud.hideAlls, 1);
    EXPECT_TRUE(painter.images.empty() && painter.texts.empty() && painter.typewriters.empty());
    EXPECT_EQ(hud.drawAlls, 0);

    level().deathCamActive = false;
    for (const Level::RunState state :
         {Level::RunState::KillCamera, Level::RunState::Ended, Level::RunState::CannotKillFade}) {
        level().state = state;
        drawHud();
        EXPECT_TRUE(painter.images.empty() && painter.typewriters.empty()) << static_cast<int>(state);
    }
    // Still the one call from the death camera's draw above: the other three states neither hide
    // the HUD nor draw it.
    EXPECT_EQ(hud.hideAlls, 1);
    EXPECT_EQ(hud.drawAlls, 0);
}

TEST_F(HudDrawTest, LowLifeBlinksAndNoLifeDrawsNothing) {
    const int maxHealth = game().players[0].profile.maxHealth();
    struct Case {
        int left;
        bool blink;
        bool drawn;
    };
    // With 2 points left the bar is drawn only while the blink is on; with 4 it stays on
    // regardless. At 0 or below nothing is drawn, even in the blink's lit half.
    for (const Case c : {Case{2, true, true}, Case{2, false, false}, Case{0, true, false}, Case{4, false, true},
                         Case{-3, true, false}}) {
        SCOPED_TRACE(c.left);
        // A player's state holds the damage taken, not the life left, so the life wanted is set as
        // the maximum less that amount.
        game().players[0].damage = maxHealth - c.left;
        level().hudBlink = c.blink;
        drawHud();
        const auto draws = drawsOf("HELPER_life");
        ASSERT_EQ(draws.size(), c.drawn ? 1u : 0u);
        if (!c.drawn) continue;
        const Rect life = rectOf("HELPER_lifeP1");
        EXPECT_NEAR(draws[0].rect.width, c.left * life.width / maxHealth, 1e-5f);
        EXPECT_EQ(draws[0].colour, withAlphaOne(playerColour(0)));
    }
}

// A script may heal a player past the maximum (a negative hurt is only capped above): the bar
// grew past its panel across the screen, and at the int's bottom its width wrapped to nothing.
TEST_F(HudDrawTest, LifeHealedPastTheMaximumFillsItsBarAndNoMore) {
    const Rect life = rectOf("HELPER_lifeP1");
    // The second value is the lowest int, written as a sum because 2147483648 by itself does not
    // fit an int. The maximum less this damage lies beyond the int's top, and the bar is still
    // expected to be just full.
    for (const int damage : {-50, -2147483647 - 1}) {
        SCOPED_TRACE(damage);
        game().players[0].damage = damage;
        drawHud();
        const auto draws = drawsOf("HELPER_life");
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_NEAR(draws[0].rect.width, life.width, 1e-5f);
    }
}

TEST_F(HudDrawTest, ReloadPromptShowsInTheFirstHalfOfEverySecondOfTheAmmoTimer) {
    combat->clip = 2;
    weapon(0).look.exists = true;
    struct Case {
        int ms;
        bool shown;
    };
    // What counts is the timer's remainder by 1000: below 500 the prompt shows, from 500 on it is
    // hidden. So 1499 leaves 499 and shows, while 1500 leaves 500 and does not.
    for (const Case c : {Case{0, true}, Case{499, true}, Case{500, false}, Case{999, false}, Case{1000, true},
                         Case{1499, true}, Case{1500, false}}) {
        SCOPED_TRACE(c.ms);
        level().outOfAmmoMs[0] = c.ms;
        drawHud();
        // The prompt's text depends on the language loaded: "NULL" stands in for a text that is
        // not found. Either one counts as the prompt.
        EXPECT_EQ(drewText(u"NULL") || drewText(u"Reload Info"), c.shown);
    }
}

TEST_F(HudDrawTest, ReloadPromptNeedsAFewRoundsLeftAndAWeaponThatShowsIt) {
    struct Case {
        int clip;
        bool noReloadInfo;
        int state;
        bool overheated;
        int prompts;
    };
    weapon(0).look.exists = true;
    // Three rounds still bring the prompt, four do not, and neither does a clip of -1. States 7
    // and 9 silence it, state 7 even for an overheated weapon. Overheating has a prompt of its
    // own: an empty clip then shows two, a clip of 10 only that one.
    for (const Case c : {Case{3, false, 0, false, 1}, Case{4, false, 0, false, 0}, Case{-1, false, 0, false, 0},
                         Case{0, true, 0, false, 0}, Case{0, false, 7, true, 0}, Case{0, false, 9, false, 0},
                         Case{0, false, 0, true, 2}, Case{10, false, 0, true, 1}}) {
        SCOPED_TRACE(testing::Message() << c.clip << " " << c.state);
        combat->clip = c.clip;
        weapon(0).look.noReloadInfo = c.noReloadInfo;
        weapon(0).state = c.state;
        game().players[0].overheated = c.overheated;
        drawHud();
        int prompts = 0;
        for (const auto& t : painter.texts) {
            // The points pop-ups may use the same font; their texts start with "+" and are not
            // counted as prompts.
            if (t.font != u"WhiteStd" || t.text.front() == u'+') continue;
            ++prompts;
            // The prompt keeps its layout offset from the crosshair, centred on the pointer.
            const Tolm::Vec2 p = PlayerControls::instance()->pointerPosition(0);
            // The crosshair's layout x is 0.5 and its width 0.2, so it is drawn at p.x - 0.1. The
            // prompt moves by the same amount, p.x - 0.1 - 0.5, and so keeps its distance from the
            // crosshair.
            const Rect reload = rectOf("HELPER_TrgReload1");
            EXPECT_NEAR(t.rect.x, reload.x + (p.x - 0.1f) - 0.5f, 1e-5f);
            EXPECT_EQ(t.hAlign, 0);
            EXPECT_FALSE(t.vCentre);
        }
        EXPECT_EQ(prompts, c.prompts);
    }
}

TEST_F(HudDrawTest, RightHandPlayersGrowTheirBarsFromTheRightAndEvenPlayersMirrorTheirIcon) {
    activatePlayers({0, 1, 2, 3});
    for (int p = 0; p < 4; ++p) {
        weapon(p).status.heat = 1.0f;
        weapon(p).status.iconId = 2;
        game().players[p].weaponHeat = 0.5f;
        game().players[p].damage = game().players[p].profile.maxHealth() - 10;
    }
    drawHud();
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE(p);
        const int n = p + 1;
        // Two different rules: the bars grow from the right for players 2 and 3, while the weapon
        // icon further down is mirrored for players 2 and 4.
        const bool right = n == 2 || n == 3;
        const Rect heat = rectOf("HELPER_HeatBarP" + std::to_string(n));
        const auto heatDraws = drawsOf("HELPER_HeatBarP" + std::to_string(n));
        ASSERT_EQ(heatDraws.size(), 1u);
        // A bar from the right starts at its right edge and has a negative width. With a heat of
        // 0.5 it covers the right half of its place.
        expectRect(heatDraws[0].rect, right ? Rect{heat.x + heat.width, heat.y, -heat.width * 0.5f, heat.height}
                                            : Rect{heat.x, heat.y, heat.width * 0.5f, heat.height});
        // The image is cut to the same share as the bar, so it is revealed and not squeezed.
        EXPECT_FLOAT_EQ(heatDraws[0].part.width, 0.5f);

        const Rect life = rectOf("HELPER_lifeP" + std::to_string(n));
        const float width = 10.0f * life.width / game().players[p].profile.maxHealth();
        const auto lifeDraws = drawsOf("HELPER_life");
        // All four life bars use the same image, so they are told apart by order: the players are
        // drawn from first to last, and index p is player p's bar.
        ASSERT_EQ(lifeDraws.size(), 4u);
        expectRect(lifeDraws[p].rect, right ? Rect{life.x + life.width, life.y, -width, life.height}
                                            : Rect{life.x, life.y, width, life.height});

        const Rect gun = rectOf("HELPER_GunP" + std::to_string(n));
        const auto icons = drawsOf("HELPER_Gun3");
        ASSERT_EQ(icons.size(), 4u);
        const bool mirrored = n == 2 || n == 4;
        expectRect(icons[p].rect, mirrored ? Rect{gun.x + gun.width, gun.y, -gun.width, gun.height} : gun);
        EXPECT_EQ(hud.labels[Tolm::widen("LABEL_HeatP" + std::to_string(n))], u"NULL");
    }
}

TEST_F(HudDrawTest, ReloadingHidesTheCrosshairOfTwoPlayersAndShowsTheirBar) {
    activatePlayers({0, 1});
    weapon(0).state = 8;
    // 10 of 40 played is a quarter, so both the bar's width and the part of its image shown are
    // 0.25 of the whole.
    weapon(0).reloadLength = 40.0f;
    weapon(0).reloadPlayed = 10.0f;
    // A different crosshair from player 0's, so the two checks below cannot mistake one player's
    // for the other's.
    weapon(1).status.targeterId = 1;
    drawHud();
    EXPECT_TRUE(drawsOf("HELPER_Trg1").empty());
    EXPECT_EQ(drawsOf("HELPER_Trg2").size(), 1u) << "the other player aims as usual";
    const auto bar = drawsOf("HELPER_TrgReloadProgress1");
    ASSERT_EQ(bar.size(), 1u);
    EXPECT_NEAR(bar[0].rect.width, 0.3f * 0.25f, 1e-6f);
    EXPECT_FLOAT_EQ(bar[0].part.width, 0.25f);
    ASSERT_EQ(drawsOf("HELPER_TrgReloadProgressBkg1").size(), 1u);
    EXPECT_FLOAT_EQ(drawsOf("HELPER_TrgReloadProgressBkg1")[0].colour.w, 0.85f);
    EXPECT_TRUE(drewText(u"NULL")) << "the localised \"Reloading\"";

    // Alone and with the avatar option on, the player keeps the crosshair while reloading and gets
    // no bar. With the option off, the single player is treated like the two above.
    activatePlayers({0});
    game().players[0].profile.options.showAvatar = 1;
    drawHud();
    EXPECT_EQ(drawsOf("HELPER_Trg1").size(), 1u);
    EXPECT_TRUE(drawsOf("HELPER_TrgReloadProgress1").empty());

    game().players[0].profile.options.showAvatar = 0;
    drawHud();
    EXPECT_TRUE(drawsOf("HELPER_Trg1").empty());
    EXPECT_EQ(drawsOf("HELPER_TrgReloadProgress1").size(), 1u);
}

TEST_F(HudDrawTest, CrosshairIsCentredOnThePointerInThePlayerColourWithItsHitMark) {
    weapon(0).status.targeterId = 2;
    drawHud();
    ASSERT_EQ(drawsOf("HELPER_Trg3").size(), 1u);
    EXPECT_TRUE(drawsOf("HELPER_Trg3x").empty());
    const Tolm::Vec2 p = PlayerControls::instance()->pointerPosition(0);
    // Half of the crosshair's 0.2 is taken off the pointer on both axes. The hit mark below is 0.3
    // wide and so starts 0.15 before the pointer, which gives both the same centre.
    expectRect(drawsOf("HELPER_Trg3")[0].rect, {p.x - 0.1f, p.y - 0.1f, 0.2f, 0.2f});
    EXPECT_EQ(drawsOf("HELPER_Trg3")[0].colour, withAlphaOne(playerColour(0)));

    weapon(0).hitConfirmMs = 30;
    weapon(0).firing = true;
    drawHud();
    ASSERT_EQ(drawsOf("HELPER_Trg3x").size(), 1u);
    expectRect(drawsOf("HELPER_Trg3x")[0].rect, {p.x - 0.15f, p.y - 0.15f, 0.3f, 0.3f});
    EXPECT_EQ(drawsOf("HELPER_disabled").size(), 1u);
}

TEST_F(HudDrawTest, MuzzleFlashIsMirroredAboutThePointerAndScaledByTheWeapon) {
    level().muzzleFlash[0] = {50, 2, -1};
    drawHud();
    EXPECT_TRUE(drawsOf("HELPER_Muzzl3").empty()) << "the avatar shows the flash";

    combat->avatarVisible = false;
    weapon(0).look.exists = true;
    weapon(0).look.muzzleSize = 2.0f;
    drawHud();
    const auto flash = drawsOf("HELPER_Muzzl3");
    ASSERT_EQ(flash.size(), 1u);
    const Tolm::Vec2 p = PlayerControls::instance()->pointerPosition(0);
    // The flash is 0.4 by 0.2, doubled by the weapon to 0.8 by 0.4. Drawn from the far corner with
    // negative sizes, it is turned over on both axes and still spans the pointer evenly, 0.4 to
    // each side and 0.2 up and down.
    expectRect(flash[0].rect, {p.x + 0.4f, p.y + 0.2f, -0.8f, -0.4f});
    EXPECT_EQ(flash[0].flags, 2);
    // The variant just drawn is remembered in the flash, replacing the -1 it started with.
    EXPECT_EQ(level().muzzleFlash[0].previousVariant, 2);
}

TEST_F(HudDrawTest, ReserveShowsInfWithInfiniteClipsAndThreeDigitsOtherwise) {
    // Ammunition counts are filled up with zeros to three digits, 7 to "007" and 42 to "042"; the
    // score is written as it is.
    weapon(0).status.clip = 7;
    weapon(0).status.reserve = 42;
    game().players[0].mission.score = 1234;
    drawHud();
    EXPECT_EQ(hud.labels[u"LABEL_AmoP1"], u"007");
    EXPECT_EQ(hud.labels[u"LABEL_AmoInPackP1"], u"042");
    EXPECT_EQ(hud.labels[u"LABEL_ScoreP1"], u"1234");
    weapon(0).status.infiniteClips = true;
    drawHud();
    EXPECT_EQ(hud.labels[u"LABEL_AmoInPackP1"], u"inf.");
    weapon(0).status.infiniteClips = false;
    weapon(0).status.projectilesFire = true;
    drawHud();
    EXPECT_EQ(hud.labels[u"LABEL_AmoInPackP1"], u"inf.");
}

TEST_F(HudDrawTest, LifeBarsKeepTheirSizeNearbyAndHalveAtTwiceTheDistance) {
    struct Case {
        float distance;
        float k;
    };
    // Up to about 20 units the bar keeps its size, and beyond that it shrinks with the distance:
    // 40.2 gives one half. Distance 0 is a row of its own, because an inverse distance has no
    // finite value there.
    for (const Case c : {Case{10.0f, 1.0f}, Case{20.0f, 1.0f}, Case{40.2f, 0.5f}, Case{0.0f, 1.0f}}) {
        SCOPED_TRACE(c.distance);
        Level::CombatLifeBar bar;
        bar.x = 0.2f, bar.y = -0.3f, bar.scale = 1.5f, bar.fraction = 0.25f, bar.alpha = 0.7f;
        bar.position = {0.0f, c.distance, 0.0f};
        combat->lifeBars = {bar};
        drawHud();
        const auto frame = drawsOf("HELPER_HpBar");
        const auto fill = drawsOf("HELPER_HpBarFill");
        ASSERT_EQ(frame.size(), 1u);
        ASSERT_EQ(fill.size(), 1u);
        // The bar's own scale of 1.5 and the distance factor multiply, so at 40.2 units the frame
        // is drawn at 0.75 of its layout size.
        const float k = 1.5f * c.k;
        // The fast inverse square root is good to about two parts in a thousand.
        EXPECT_NEAR(frame[0].rect.width, 0.2f * k, 0.2f * k * 2e-3f);
        // The frame shrinks about its centre, which stays at the bar's x of 0.2 at any distance.
        EXPECT_NEAR(frame[0].rect.x + frame[0].rect.width / 2.0f, 0.2f, 1e-5f);
        EXPECT_FLOAT_EQ(frame[0].colour.w, 0.7f);
        EXPECT_NEAR(fill[0].rect.width, 0.18f * k * 0.25f, 0.18f * k * 2e-3f);
        // The fill's inset of 0.01 is scaled with the frame. Left at its layout value, it would
        // drift out of place on a far bar.
        EXPECT_NEAR(fill[0].rect.x - frame[0].rect.x, 0.01f * k, 1e-4f);
        EXPECT_FLOAT_EQ(fill[0].part.width, 0.25f);
    }
}

TEST_F(HudDrawTest, PointsPopupIsDrawnThirtyFourFramesAndGoesOneHundredFiftyLater) {
    Level::PointsPopup popup;
    popup.rect[0] = 0.1f, popup.rect[1] = 0.2f, popup.rect[2] = popup.rect[3] = 1.0f;
    popup.player = 1;
    popup.points = 100;
    // Handed over once: the first draw takes the pop-up into the level's own list, where it ages
    // by one with each further draw.
    combat->newPopups = {popup};
    int drawn = 0;
    float lastY = 1.0f;
    for (int frame = 0; frame < 40; ++frame) {
        drawHud();
        for (const auto& t : painter.texts)
            if (t.text == u"+100") {
                ++drawn;
                EXPECT_EQ(t.hAlign, 1);
                lastY = t.rect.y;
                EXPECT_EQ(withAlphaOne(t.colour), withAlphaOne(playerColour(1)));
            }
    }
    EXPECT_EQ(drawn, 34);
    // The first frame is drawn at the starting height of 0.2 and each later one 0.005 higher, so
    // the 34th has moved 33 steps, to 0.035.
    EXPECT_NEAR(lastY, 0.2f - 33 * 0.005f, 1e-4f);
    // Frames 35 to 40 have aged it six times already; 143 more keep it, the 144th removes it.
    for (int frame = 0; frame < 143; ++frame) drawHud();
    ASSERT_EQ(level().pointsPopups.size(), 1u);
    drawHud();
    EXPECT_TRUE(level().pointsPopups.empty());
}

// An enemy type may cost points (a hostage, a civilian): its pop-up reads "-40", not "+-40".
TEST_F(HudDrawTest, PointsPopupOfALossShowsOnlyItsMinus) {
    // Zero counts as a gain and reads "+0". The lowest int has no positive counterpart, so its
    // text cannot be made by turning the sign and putting a minus in front.
    for (const auto& c : {std::pair{-40, u"-40"}, std::pair{0, u"+0"}, std::pair{-2147483647 - 1, u"-2147483648"}}) {
        SCOPED_TRACE(c.first);
        // The pop-up of the row before would still be in the list and its text among those
        // searched.
        level().pointsPopups.clear();
        Level::PointsPopup popup;
        popup.points = c.first;
        combat->newPopups = {popup};
        drawHud();
        EXPECT_TRUE(std::any_of(painter.texts.begin(), painter.texts.end(),
                                [&](const RecordingPainter::Text& t) { return t.text == c.second; }));
    }
}

TEST_F(HudDrawTest, CoverArrowsShowByStageSideAndBlend) {
    struct Case {
        Level::RunState state;
        bool deathCam;
        float blend;
        bool left, down, right;  // shown
    };
    level().coverCameras[0] = "camL";
    level().coverCameras[1] = "camD";
    level().coverCameras[2] = "";
    level().pulse = 0.05f;
    constexpr Level::RunState stage = Level::RunState::Stage, rail = Level::RunState::Rail;
    // The left arrow needs the stage and no death camera, while the down arrow also shows on the
    // rail and under the death camera. A cover blend of 0.5, with the move into cover under way,
    // hides them all.
    for (const Case c : {Case{stage, false, 0.0f, true, true, false}, Case{rail, false, 0.0f, false, true, false},
                         Case{stage, true, 0.0f, false, true, false}, Case{stage, false, 0.5f, false, false, false}}) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.state) << c.deathCam << c.blend);
        level().state = c.state;
        level().coverBlend = c.blend;
        level().deathCamActive = c.deathCam;
        // Offsets stay in the fake between draws, so one from the row before could pass for this
        // row's.
        hud.offsets.clear();
        level().drawPlayerPanels();
        // The level hands the HUD a list of the entries to leave out, so an arrow is shown when
        // its canvas is missing from that list.
        const auto excluded = [&](const char16_t* name) {
            return std::find(hud.excepted.begin(), hud.excepted.end(), name) != hud.excepted.end();
        };
        EXPECT_EQ(!excluded(u"CANVAS_CoverL"), c.left);
        EXPECT_EQ(!excluded(u"CANVAS_CoverD"), c.down);
        EXPECT_EQ(!excluded(u"CANVAS_CoverR"), c.right);
        if (c.left) {
            // The pulse pushes each arrow in its own direction: the left one towards negative x,
            // the down one towards positive y.
            EXPECT_FLOAT_EQ(hud.offsets[u"CANVAS_CoverL"][0], -0.05f);
        }
        if (c.down) {
            EXPECT_FLOAT_EQ(hud.offsets[u"CANVAS_CoverD"][1], 0.05f);
        }
    }
}

TEST_F(HudDrawTest, ChallengeResultShowsTheWinOrTheLossCanvasForItsTime) {
    struct Case {
        float time;
        bool won;
        bool win, loose;  // shown
    };
    // The time left decides whether there is a result at all; only then does the win flag choose
    // the canvas. A won challenge with time 0 shows neither.
    for (const Case c : {Case{0.0f, true, false, false}, Case{2.0f, true, true, false},
                         Case{2.0f, false, false, true}}) {
        level().challengeResultTime = c.time;
        level().challengeWon = c.won;
        level().drawPlayerPanels();
        const auto shown = [&](const char16_t* name) {
            return std::find(hud.excepted.begin(), hud.excepted.end(), name) == hud.excepted.end();
        };
        EXPECT_EQ(shown(u"CANVAS_DemolitionWin"), c.win) << c.time << c.won;
        EXPECT_EQ(shown(u"CANVAS_DemolitionLoose"), c.loose) << c.time << c.won;
    }
}

TEST_F(HudDrawTest, PanelsOfAbsentPlayersAndDoneHighlightsAreLeftHidden) {
    activatePlayers({0, 2});
    // Index 2 is the third player, who is active but marked to be left out. The panels of players
    // 2 and 4 are left out because those players are absent.
    level().addExcepPlayers[2] = true;
    // Only the health highlight has time left, so its canvas shows while the ammunition one, with
    // none, stays hidden.
    level().healthHighlightMs[0] = 100;
    level().drawPlayerPanels();
    const auto excluded = [&](const std::u16string& name) {
        return std::find(hud.excepted.begin(), hud.excepted.end(), name) != hud.excepted.end();
    };
    for (const char* n : {"2", "3", "4"})
        for (const char* e : {"CANVAS_P", "LABEL_ScoreP", "CANVAS_NewGranadesP"})
            EXPECT_TRUE(excluded(Tolm::widen(std::string(e) + n))) << e << n;
    EXPECT_FALSE(excluded(u"CANVAS_P1"));
    EXPECT_FALSE(excluded(u"CANVAS_NewHealthP1"));
    EXPECT_TRUE(excluded(u"CANVAS_NewAmoP1"));
    // No heat build-up: the ammunition labels show, the heat counter does not.
    EXPECT_NE(std::find(hud.shownNow.begin(), hud.shownNow.end(), u"LABEL_AmoP1"), hud.shownNow.end());
    EXPECT_EQ(std::find(hud.shownNow.begin(), hud.shownNow.end(), u"CANVAS_HeatCounterP1"), hud.shownNow.end());
}

TEST_F(HudDrawTest, OffScreenMarkersShowInCrossCoverAwayFromTheCoverSide) {
    struct Case {
        Level::RunState state;
        bool crossCover;
        int coverSide;
        bool left, right;  // drawn
    };
    combat->offLeft = combat->offRight = true;
    constexpr Level::RunState stage = Level::RunState::Stage, rail = Level::RunState::Rail;
    // Side -1 is no cover and lets both markers show. Side 0 drops the left one, side 2 the right
    // one, and side 1 both. Off the stage or without cross cover there are none, though the combat
    // fake reports enemies on both sides.
    for (const Case c : {Case{stage, true, -1, true, true}, Case{stage, true, 0, false, true},
                         Case{stage, true, 2, true, false}, Case{stage, true, 1, false, false},
                         Case{stage, false, -1, false, false}, Case{rail, true, -1, false, false}}) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.state) << c.crossCover << c.coverSide);
        level().state = c.state;
        level().crossCover = c.crossCover;
        level().coverSide = c.coverSide;
        painter.clear();
        level().drawPlayerPanels();
        EXPECT_EQ(drawsOf("HELPER_MSLeft").size(), c.left ? 1u : 0u);
        EXPECT_EQ(drawsOf("HELPER_MSRight").size(), c.right ? 1u : 0u);
    }
    // With everything else as in the row that drew both markers, an empty left side alone takes
    // the left marker away.
    combat->offLeft = false;
    level().state = Level::RunState::Stage, level().crossCover = true, level().coverSide = -1;
    painter.clear();
    level().drawPlayerPanels();
    EXPECT_TRUE(drawsOf("HELPER_MSLeft").empty());
}

// Indices from weapon and enemy data outside the HUD's lists draw nothing; more grenades than
// icons draw all seven.
TEST_F(HudDrawTest, DataIndicesOutsideTheHudListsDrawNothing) {
    // Each index is one past its list's end: the five crosshairs end at id 4, the fourteen icons
    // at 13 and the eight muzzle flashes at 7. State 8 would also bring the reloading text, which
    // needs a valid crosshair.
    weapon(0).status.targeterId = 5;
    weapon(0).status.iconId = 14;
    weapon(0).state = 8;
    level().muzzleFlash[0] = {50, 8, -1};
    combat->avatarVisible = false;
    LogCapture log;
    drawHud();
    // Drawn twice on purpose: the missing helpers come up in both frames but may be logged only in
    // the first.
    drawHud();
    const std::string text = log.text();
    // The space after each name keeps the search from matching a longer name that begins the same,
    // such as one ending in x.
    for (const char* name : {"HELPER_Trg6 ", "HELPER_Gun15 ", "HELPER_Muzzl9 "}) {
        const size_t first = text.find(name);
        EXPECT_NE(first, std::string::npos) << name;
        EXPECT_EQ(text.find(name, first + 1), std::string::npos) << name << " is logged once";
    }
    for (int k = 1; k <= 5; ++k) EXPECT_TRUE(drawsOf("HELPER_Trg" + std::to_string(k)).empty()) << k;
    for (int v = 1; v <= 8; ++v) EXPECT_TRUE(drawsOf("HELPER_Muzzl" + std::to_string(v)).empty()) << v;
    EXPECT_TRUE(painter.texts.empty()) << "no prompt or reload text without a crosshair";
    for (int i = 1; i <= 14; ++i) EXPECT_TRUE(drawsOf("HELPER_Gun" + std::to_string(i)).empty()) << i;

    // The last valid icon, next to the limit tested above: id 13 is HELPER_Gun14 and must still be
    // drawn.
    weapon(0).status.iconId = 13;
    drawHud();
    EXPECT_EQ(drawsOf("HELPER_Gun14").size(), 1u);
}

TEST_F(HudDrawTest, GrenadesAboveSevenDrawSevenIcons) {
    weapon(0).look.exists = true;
    weapon(0).look.projectileName = "grenade";
    weapon(0).projectileIcon = 0;
    for (const int count : {3, 7, 9}) {
        weapon(0).left = count;
        drawHud();
        int icons = 0;
        for (int l = 1; l <= 7; ++l) {
            const auto d = drawsOf("HELPER_g" + std::to_string(l) + "P1");
            icons += static_cast<int>(d.size());
            // Each icon has to sit in its own numbered place, so seven draws on top of each other
            // would not pass.
            if (!d.empty()) expectRect(d[0].rect, rectOf("HELPER_g" + std::to_string(l) + "P1"));
        }
        EXPECT_EQ(icons, std::min(count, 7)) << count;
    }
    // The projectile's icon number picks the set of images: 0 draws the g helpers, 1 the r
    // helpers.
    weapon(0).projectileIcon = 1;
    weapon(0).left = 2;
    drawHud();
    EXPECT_EQ(drawsOf("HELPER_r2P1").size(), 1u);
    // A weapon that fires projectiles as its normal shot has no separate stock to show, so its
    // icons go.
    weapon(0).look.projectilesFire = true;
    drawHud();
    EXPECT_TRUE(drawsOf("HELPER_r1P1").empty());
}

TEST_F(HudDrawTest, DebugVoicesListTheVoicesStillPlaying) {
    const SoundHandle playing = audio.play(nullptr, 1, 1.0f, true, 1.0f);
    level().debugVoices = true;
    // The first two handles belong to no voice that is playing, so they must be skipped and only
    // one line drawn.
    level().debugVoiceHandles = {-1, 9999, playing};
    level().drawPlayerPanels();
    ASSERT_EQ(painter.texts.size(), 1u);
    EXPECT_EQ(painter.texts[0].text, u"3: gain: 0.500000 prio: 2.000000");
    EXPECT_EQ(painter.texts[0].font, u"Bonus");
    expectRect(painter.texts[0].rect, {0.1f, -0.9f, 0.9f, 0.2f});
}

}  // namespace
}  // namespace LevelTest
