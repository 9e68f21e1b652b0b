// The per-player panels of the HUD (score, ammunition, heat, life, grenades, weapon icon), the
// cover and challenge canvases, the off-screen markers and the debug voice list. The panel
// elements are shown, hidden and refilled from scratch every frame.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/strings/WideNarrow.h"
#include "game/level/Level.h"
#include "game/level/LevelHudLists.h"
#include "game/shell/Localisation.h"
#include "game/state/GameState.h"

namespace Level {

namespace {

// Grenade icons per projectile icon id; a count above this draws this many.
constexpr int kGrenadeIcons = 7;

// The format must take exactly one int. The buffer suits an int's longest text, 11 characters with
// the sign; "%03d" pads 7 to "007".
Tolm::WString wideNumber(const char* format, int value) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return Tolm::widen(text);
}

// The per-player names of the panels' elements and helpers.
struct PanelNames {
    NumberedNames canvas = playerNames(u"CANVAS_P");
    NumberedNames score = playerNames(u"LABEL_ScoreP");
    NumberedNames ammo = playerNames(u"LABEL_AmoP");
    NumberedNames slash = playerNames(u"LABEL_AmoSlashP");
    NumberedNames reserve = playerNames(u"LABEL_AmoInPackP");
    NumberedNames heatCounter = playerNames(u"CANVAS_HeatCounterP");
    NumberedNames heatLabel = playerNames(u"LABEL_HeatP");
    NumberedNames newHealth = playerNames(u"CANVAS_NewHealthP");
    NumberedNames newAmmo = playerNames(u"CANVAS_NewAmoP");
    NumberedNames newGrenades = playerNames(u"CANVAS_NewGranadesP");
    NumberedNames heatBar = playerNames(u"HELPER_HeatBarP");
    NumberedNames life = playerNames(u"HELPER_lifeP");
    NumberedNames gun = playerNames(u"HELPER_GunP");
    // What an absent player's panel leaves hidden, and the ammunition labels.
    const NumberedNames* panel[9] = {&canvas,      &score,     &ammo,    &slash,      &reserve,
                                     &heatCounter, &newHealth, &newAmmo, &newGrenades};
    // Shown and hidden together, in opposition to the heat counter and its label.
    const NumberedNames* ammoLabels[3] = {&slash, &ammo, &reserve};
};

// The arrays in PanelNames point at members of their own object, so a copy would still point into
// its source. One static instance, built on first use and handed out by const reference, avoids
// that.
const PanelNames& names() {
    static const PanelNames instance;
    return instance;
}

// "HELPER_g" + l + "P" + n.
const Tolm::WString& grenadeRectName(int l, int n) {
    // Built on the first call, then only read. Both arguments count from 1 and are not checked: l
    // must be 1..7 and n 1..4, so l = 3, n = 2 reads table[2][1], "HELPER_g3P2".
    static const auto names = [] {
        std::array<std::array<Tolm::WString, 4>, kGrenadeIcons> table;
        for (int i = 0; i < kGrenadeIcons; ++i)
            for (int j = 0; j < 4; ++j)
                table[static_cast<size_t>(i)][static_cast<size_t>(j)] =
                    u"HELPER_g" + Tolm::widen(std::to_string(i + 1)) + u"P" + Tolm::widen(std::to_string(j + 1));
        return table;
    }();
    return names[static_cast<size_t>(l - 1)][static_cast<size_t>(n - 1)];
}

// The l-th grenade icon (l from 1) of a projectile icon id: the green, red or cross pictures;
// null for an unknown id.
Tolm::Image* grenadeIcon(const LevelHudAssets& assets, int iconId, int l) {
    // The index is not checked here; the caller caps l at kGrenadeIcons, which matches the seven
    // entries of each array.
    switch (iconId) {
        case 0: return assets.lifeGreen[static_cast<size_t>(l - 1)].image;
        case 1: return assets.lifeRed[static_cast<size_t>(l - 1)].image;
        case 2: return assets.lifeCross[static_cast<size_t>(l - 1)].image;
        default: return nullptr;
    }
}


}  // namespace

// The order matters: label texts are set first, then visibility is rebuilt from nothing, then the
// heat and ammunition elements are switched individually, and only then is the layout drawn. The
// bars, icons and markers are painted by separate calls after that.
void Level::drawPlayerPanels() {
    if (debugVoices) drawDebugVoices();
    GameState& game = *GameState::instance();
    // Taken once per player, so the labels, the heat switch and the bars of a frame all work from
    // the same reading.
    CombatWeaponStatus status[kPlayers];
    for (int p = 0; p < kPlayers; ++p)
        if (combat) status[p] = combat->weaponStatus(p);

    for (int p = 0; p < kPlayers; ++p) {
        // An inactive player's labels keep their old text; the panel is hidden further down, so it
        // does not show.
        if (game.players[p].active == 0) continue;
        const int n = p + 1;
        hud->setLabelText(names().score(n), wideNumber("%d", game.players[p].mission.score), 1, 0, true);
        hud->setLabelText(names().ammo(n), wideNumber("%03d", status[p].clip), 0, 1, true);
        hud->setLabelText(names().slash(n), u"/", 0, 1, true);
        // Either flag replaces the reserve with "inf."; otherwise 30 reads "030".
        hud->setLabelText(names().reserve(n),
                          status[p].projectilesFire || status[p].infiniteClips ? Tolm::WString(u"inf.")
                                                                               : wideNumber("%03d", status[p].reserve),
                          0, 1, true);
    }

    hud->hideAll();
    std::vector<Tolm::WString> hidden;
    for (int p = 0; p < kPlayers; ++p) {
        const int n = p + 1;
        // A player flagged in addExcepPlayers is treated like an absent one: the whole panel is
        // hidden, and the bars below are skipped as well.
        if (game.players[p].active == 0 || addExcepPlayers[p]) {
            for (const NumberedNames* element : names().panel) hidden.push_back((*element)(n));
            continue;
        }
        // The three highlight canvases appear only while their own time is still above zero.
        if (healthHighlightMs[p] <= 0) hidden.push_back(names().newHealth(n));
        if (ammoHighlightMs[p] <= 0) hidden.push_back(names().newAmmo(n));
        if (grenadeHighlightMs[p] <= 0) hidden.push_back(names().newGrenades(n));
    }
    // The left arrow also waits for the rail's cameras; the other two do not.
    if (state == RunState::Stage && !deathCamActive && !killCamActive && coverBlend <= 0.0f && !coverCameras[0].empty())
        hud->setCanvasOffset(u"CANVAS_CoverL", -pulse, 0.0f);
    else
        hidden.push_back(u"CANVAS_CoverL");
    if (coverBlend <= 0.0f && !coverCameras[1].empty())
        hud->setCanvasOffset(u"CANVAS_CoverD", 0.0f, pulse);
    else
        hidden.push_back(u"CANVAS_CoverD");
    if (coverBlend <= 0.0f && !coverCameras[2].empty())
        hud->setCanvasOffset(u"CANVAS_CoverR", pulse, 0.0f);
    else
        hidden.push_back(u"CANVAS_CoverR");
    // While the result time runs, exactly one of the two canvases is shown, picked by
    // challengeWon; once it reaches zero both are hidden.
    if (challengeResultTime <= 0.0f || !challengeWon)
        hidden.push_back(u"CANVAS_DemolitionWin");
    else
        tally(HudItem::ChallengeWon);
    if (challengeResultTime <= 0.0f || challengeWon)
        hidden.push_back(u"CANVAS_DemolitionLoose");
    else
        tally(HudItem::ChallengeLost);
    hud->showAllExcept(hidden);

    for (int p = 0; p < kPlayers; ++p) {
        const int n = p + 1;
        const bool playing = game.players[p].active != 0 && !addExcepPlayers[p];
        // Heat takes the place of ammunition: above zero the counter and its label show and the
        // three ammunition labels hide, otherwise the reverse. This has to follow showAllExcept,
        // which would have shown both sets, and come before drawAll.
        const bool heat = playing && status[p].heat > 0.0f;
        // The heat label is not in the panel list, so for an absent player this loop is what hides
        // it.
        for (const NumberedNames* e : {&names().heatCounter, &names().heatLabel}) {
            if (heat)
                hud->showNow((*e)(n));
            else
                hud->hideNow((*e)(n));
        }
        for (const NumberedNames* e : names().ammoLabels) {
            if (playing && !heat)
                hud->showNow((*e)(n));
            else
                hud->hideNow((*e)(n));
        }
    }
    hud->drawAll();

    for (int p = 0; p < kPlayers; ++p)
        if (game.players[p].active != 0 && !addExcepPlayers[p]) drawPanelBars(p, status[p]);

    // Cover side 1 shows no marker, side 0 leaves out the left one and side 2 the right one, so
    // from side 0 only enemies to the right are announced.
    if (!deathCamActive && !killCamActive && state == RunState::Stage && crossCover && coverSide != 1 && combat) {
        if (combat->enemiesLeft() && coverSide != 0) {
            // The load keeps no rectangle for this helper, so its place comes from the layout and
            // not from hudAssets.msLeft.rect.
            painter->image(hudAssets.msLeft.image, layoutRect(*this, u"HELPER_MSLeft"), kWholePart, kWhite, kHudBlend);
            tally(HudItem::OffScreenMarker);
        }
        if (combat->enemiesRight() && coverSide != 2) {
            painter->image(hudAssets.msRight.image, layoutRect(*this, u"HELPER_MSRight"), kWholePart, kWhite,
                           kHudBlend);
            tally(HudItem::OffScreenMarker);
        }
    }
}

void Level::drawDebugVoices() {
    float y = -0.9f;
    for (size_t i = 0; i < debugVoiceHandles.size(); ++i) {
        const SoundHandle handle = debugVoiceHandles[i];
        float gain = 0.0f;
        float priority = 0.0f;
        // Skipped voices do not advance y, so the list has no gaps, yet the printed number stays
        // the position in the handle list: with only the first and third sounding, "1:" is at -0.9
        // and "3:" at -0.75.
        if (handle == -1 || !audio->voiceLevels(handle, gain, priority)) continue;
        char line[100];
        std::snprintf(line, sizeof line, "%d: gain: %f prio: %f", static_cast<int>(i + 1), gain, priority);
        painter->text(Tolm::widen(line), u"Bonus", {0.1f, y, 0.9f, 0.2f}, 0, true, kWhite);
        y += 0.15f;
    }
}

// Heat bar, life, grenades and weapon icon of one player. Players 2 and 3 sit on the right:
// their bars grow from the right edge; players 2 and 4 get a mirrored weapon icon.
void Level::drawPanelBars(int slot, const CombatWeaponStatus& status) {
    const PlayerInfo& player = GameState::instance()->players[slot];
    const int n = slot + 1;
    const bool rightSide = n == 2 || n == 3;
    const Tolm::Vec4 colour = withAlpha(playerColour(slot), 1.0f);

    Tolm::Rect heatBar = layoutRect(*this, names().heatBar(n));
    const float h = player.weaponHeat;
    hud->setLabelText(names().heatLabel(n), Tolm::localisation.text(u"HeatBar Label"), rightSide ? -1 : 1, 1,
                      true);
    if (rightSide) {
        // A negative width draws leftwards from x. With x 0.6, width 0.2 and h 0.5, x becomes 0.8
        // and the width -0.1, so the bar covers 0.7 to 0.8.
        heatBar.x += heatBar.width;
        heatBar.width = -(heatBar.width * h);
    } else {
        heatBar.width *= h;
    }
    // status.heat decides whether the bar is drawn, while h sets its length. The picture part is
    // cut to the same share h, so the image is uncovered as heat rises and not squeezed.
    if (status.heat > 0.0f) painter->image(hudAssets.heatBar[static_cast<size_t>(slot)].image, heatBar, {0.0f, 0.0f, h, 1.0f}, kWhite, kHudBlend);

    // A script may heal past the maximum (damage below 0, down to the int's bottom): the bar
    // stops at its full rectangle, and the difference is taken wide.
    const int maxHealth = player.profile.maxHealth();
    // With a maximum of 10, damage 4 leaves 6, and damage -5 gives 15, cut back to 10.
    const int left = static_cast<int>(
        std::min<int64_t>(maxHealth, static_cast<int64_t>(maxHealth) - static_cast<int64_t>(player.damage)));
    // At 3 points or fewer the bar is drawn only in frames where hudBlink is set, which makes it
    // flash. The test of maxHealth also guards the division below.
    if (maxHealth > 0 && left > 0 && (left > 3 || hudBlink)) {
        Tolm::Rect life = layoutRect(*this, names().life(n));
        // Width per health point: 0.3 over 10 points is 0.03, so 6 points left draw 0.18, or -0.18
        // from the right edge.
        float segment = life.width / static_cast<float>(maxHealth);
        if (rightSide) {
            life.x += life.width;
            segment = -segment;
        }
        life.width = static_cast<float>(left) * segment;
        painter->image(hudAssets.life.image, life, kWholePart, colour, kHudBlend);
    }

    if (combat) {
        const CombatWeaponLook look = combat->currentWeaponLook(slot);
        // Weapons that fire projectiles themselves get no grenade icons, nor does one without a
        // projectile name.
        if (look.exists && !look.projectilesFire && !look.projectileName.empty()) {
            const int count = std::min(combat->ammoLeft(slot), kGrenadeIcons);
            const int iconId = combat->projectileIconId(slot);
            // An id of -1 draws nothing, and a count of zero or less never enters the loop.
            for (int l = 1; iconId != -1 && l <= count; ++l)
                painter->image(grenadeIcon(hudAssets, iconId, l),
                               layoutRect(*this, grenadeRectName(l, n)),
                               kWholePart, kWhite, kHudBlend);
            // Relies on the HudItem entries for red and cross following GrenadeIconsGreen
            // directly, in the order of the icon ids.
            if (iconId >= 0 && iconId <= 2 && count > 0)
                tally(static_cast<HudItem>(static_cast<int>(HudItem::GrenadeIconsGreen) + iconId));
        }
    }

    // Icon ids count from 0 and the list from 1: id 13 asks for number 14, the last entry. The -1
    // test comes first because hudEntry would otherwise log the missing HELPER_Gun0.
    const HudHelper* icon = status.iconId != -1 ? hudEntry(hudAssets.gun, kWeaponIcons, status.iconId + 1) : nullptr;
    if (icon != nullptr) {
        Tolm::Rect r = layoutRect(*this, names().gun(n));
        if (n == 2 || n == 4) {
            // Moving x to the right edge and negating the width flips the picture while it still
            // covers the same rectangle.
            r.x += r.width;
            r.width = -r.width;
        }
        painter->image(icon->image, r, kWholePart, kWhite, kHudBlend);
    }
}

}  // namespace Level
