// The in-game HUD over the 3D picture: per player the crosshair with its muzzle flash, hit
// confirmation, blocked-trigger mark, prompts and reload bar; life bars over the enemies;
// points pop-ups where they died; the film text.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>

#include "engine/math/Screen.h"
#include "engine/strings/WideNarrow.h"
#include "game/level/Level.h"
#include "game/level/LevelHudLists.h"
#include "game/shell/Localisation.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/PointerPicture.h"
#include "game/state/GameState.h"

namespace Level {

namespace {

// The weapon states that hide the prompts; 8 is the reload.
constexpr int kStateReloading = 8;
bool hidesPrompts(int weaponState) { return weaponState >= 7 && weaponState <= 9; }

// A bar keeps its layout size up to this distance and shrinks with 1 / distance beyond.
constexpr float kLifeBarFullSizeDistance = 20.1f;

// The integer trick and one Newton step; the bars carry its small error.
float fastInverseSqrt(float x) {
    // Shifting the bits right by one roughly halves the exponent, and subtracting from the
    // constant negates it, which gives a first guess at 1 / sqrt(x).
    const uint32_t i = 0x5F3759DFu - (std::bit_cast<uint32_t>(x) >> 1);
    const float y = std::bit_cast<float>(i);
    // One Newton step brings the guess to within about 0.2 percent. For x = 0 the result is a huge
    // but finite number, not infinity.
    return y * (1.5f - 0.5f * x * y * y);
}

Tolm::Rect centredOn(const Tolm::Vec2& p, float width, float height) {
    return {p.x - width / 2.0f, p.y - height / 2.0f, width, height};
}

// A prompt rectangle keeps its layout offset from the crosshair: moved as the crosshair was.
Tolm::Rect followCrosshair(Tolm::Rect r, const Tolm::Rect& crosshair, const Tolm::Rect& layoutCrosshair) {
    // Only the position moves, not the size. With the layout crosshair at x 0.45 and a prompt at
    // 0.50, a crosshair now at 0.20 puts the prompt at 0.25.
    r.x += crosshair.x - layoutCrosshair.x;
    r.y += crosshair.y - layoutCrosshair.y;
    return r;
}

// During the first 500 ms of every 1,000 of the out-of-ammo timer, from 0 (-1 is odd too).
bool promptPhase(int outOfAmmoMs) { return (outOfAmmoMs / 500 - 1) % 2 != 0; }

}  // namespace

// The parts obey different switches: panels and bonus pop-ups follow hudOff, crosshairs follow
// pointerFrozen, and life bars and points need both screenMode and hudOff to be unset. The film
// text depends on none of these, only on the death camera and the run state.
void Level::drawHud(float cameraX, float cameraY, float cameraZ) {
    if (deathCamActive) {
        hud->hideAll();
        return;
    }
    if (state != RunState::Stage && state != RunState::Rail) return;
    if (!hudOff) {
        drawPlayerPanels();
        drawBonusPopups();
    }

    int activePlayers = 0;
    for (const PlayerInfo& p : GameState::instance()->players) activePlayers += p.active != 0 ? 1 : 0;
    if (!pointerFrozen) drawCrosshairs(activePlayers);

    // Life bars are gathered afresh each frame, but pointsPopups is not cleared, since its entries
    // carry their fade and linger time from frame to frame.
    lifeBars_.clear();
    if (combat) {
        combat->collectLifeBars(lifeBars_);
        combat->collectWarnings(pointsPopups);
    }
    // Gathering above runs even when drawing is switched off. Pop-ups age only inside
    // drawPointsPopups, so they stand still meanwhile.
    if (!screenMode && !hudOff) {
        drawLifeBars({cameraX, cameraY, cameraZ});
        drawPointsPopups();
    }
    painter->typewriter(filmText, u"FILM_INFO");
}

void Level::drawCrosshairs(int activePlayers) {
    if (!combat) return;
    GameState& game = *GameState::instance();
    // Taken from the main player, whereas the reload bar further down asks about the player being
    // drawn.
    const bool mainShowsAvatar = combat->showsAvatar(game.mainPlayerIndex);
    for (int p = 0; p < kPlayers; ++p) {
        if (game.players[p].active == 0 || addExcepPlayers[p]) continue;
        const Tolm::Vec2 pointer = tipInPicture(PlayerControls::instance()->pointerPosition(p), pictureArea());
        const CombatWeaponLook look = combat->currentWeaponLook(p);
        const Tolm::Vec4 colour = withAlpha(playerColour(p), 1.0f);
        const int weaponState = combat->weaponState(p);

        MuzzleFlash& flash = muzzleFlash[p];
        // The flat flash is drawn when no avatar is visible or when the weapon asks for a 2D
        // flash, and only while its time runs.
        if ((!combat->isAvatarVisible() || (look.exists && look.muzzle2D)) && flash.timeMs > 0) {
            // Variants count from 0 and the pictures from 1. Widening to 64 bits before adding 1
            // keeps the sum from overflowing.
            if (const HudHelper* muzzle = hudEntry(hudAssets.muzzle, kMuzzleFlashes, int64_t{flash.variant} + 1)) {
                const float scale = look.exists ? look.muzzleSize : 1.0f;
                const float w = muzzle->rect.width * scale;
                const float h = muzzle->rect.height * scale;
                // Mirrored both ways about the pointer.
                painter->image(muzzle->image, {pointer.x + w / 2.0f, pointer.y + h / 2.0f, -w, -h}, kWholePart,
                               kWhite, 2);
                flash.previousVariant = flash.variant;
                tally(HudItem::MuzzleFlash);
            }
        }

        // From here k is the crosshair's number counted from 1. It selects the pictures and the
        // layout names, and k - 1 indexes the reload bar arrays.
        const int k = combat->weaponStatus(p).targeterId + 1;
        const HudHelper* targeter = hudEntry(hudAssets.targeter, kTargeters, k);
        const HudHelper* confirm = hudEntry(hudAssets.targeterX, kTargeters, k, "x");
        Tolm::Rect crosshair;
        if (targeter != nullptr && confirm != nullptr) {
            const float spread = combat->weaponSpread(p);
            // The spread is added to the whole width and height, so each edge moves out by half of
            // it: a spread of 0.02 shifts each side by 0.01.
            crosshair = centredOn(pointer, targeter->rect.width + spread, targeter->rect.height + spread);
            // Reloading hides the crosshair and its hit confirmation, except for a lone player
            // while the main player shows the avatar.
            if (weaponState != kStateReloading || (activePlayers == 1 && mainShowsAvatar)) {
                painter->image(targeter->image, crosshair, kWholePart, colour, kHudBlend);
                if (combat->hitConfirmMs(p) > 0)
                    painter->image(confirm->image, centredOn(pointer, confirm->rect.width, confirm->rect.height),
                                   kWholePart, colour, kHudBlend);
            }
        }

        // Drawn ahead of the check below, so this mark appears even when the crosshair pictures
        // are not found.
        if (combat->isFiring(p))
            painter->image(hudAssets.disabled.image,
                           centredOn(pointer, hudAssets.disabled.rect.width, hudAssets.disabled.rect.height),
                           kWholePart, kWhite, kHudBlend);
        // Everything after this measures its place from the targeter's layout rectangle, and
        // crosshair was only filled in when both pictures exist.
        if (targeter == nullptr || confirm == nullptr) continue;
        static const NumberedNames reloadPrompt(u"HELPER_TrgReload", 1, 5);
        static const NumberedNames reloadText(u"HELPER_TrgReloadingText", 1, 5);
        static const NumberedNames reloadBar(u"HELPER_TrgReloadProgress", 1, 5);
        static const NumberedNames reloadBarBackground(u"HELPER_TrgReloadProgressBkg", 1, 5);
        const auto follow = [&](const NumberedNames& names) {
            return followCrosshair(layoutRect(*this, names(k)), crosshair, targeter->rect);
        };

        // The prompts blink with the timer: 300 gives -1 and shows them, 700 gives 0 and hides
        // them, 1200 gives 1 and shows them. A timer resting at 0 keeps them on.
        if (promptPhase(outOfAmmoMs[p]) && !hidesPrompts(weaponState)) {
            const Tolm::Rect prompt = follow(reloadPrompt);
            if (game.players[p].overheated != 0)
                painter->text(Tolm::localisation.text(u"Overheated Info"), u"WhiteStd", prompt, 0, false, colour);
            const int clip = combat->ammoInClip(p);
            // A clip of -1 is excluded explicitly, since it would otherwise pass as 3 or fewer
            // rounds.
            if (clip <= 3 && clip != -1 && look.exists && !look.noReloadInfo)
                painter->text(Tolm::localisation.text(u"Reload Info"), u"WhiteStd", prompt, 0, false, colour);
        }

        if ((activePlayers > 1 || !combat->showsAvatar(p)) && weaponState == kStateReloading) {
            float length = 1.0f;
            float played = 0.0f;
            combat->reloadFrames(p, length, played);
            // A reload length of 0 yields an empty bar instead of a division by zero.
            const float q = length > 0.0f ? played / length : 0.0f;
            painter->text(Tolm::localisation.text(u"Reloading"), u"WhiteStd", follow(reloadText), 0,
                          false, colour);
            painter->image(hudAssets.reloadProgressBkg[k - 1].image, follow(reloadBarBackground),
                           kWholePart, withAlpha(kWhite, 0.85f), kHudBlend);
            Tolm::Rect progress = follow(reloadBar);
            // The width and the part of the picture used are cut by the same q, so the bar is
            // uncovered rather than squeezed. With 30 of 120 frames played, q is 0.25 and the left
            // quarter shows at its normal scale.
            progress.width *= q;
            painter->image(hudAssets.reloadProgress[k - 1].image, progress, {0.0f, 0.0f, q, 1.0f}, colour, kHudBlend);
            tally(HudItem::ReloadBar);
        }
    }
}

void Level::drawLifeBars(const Tolm::Vec3& eye) {
    Tolm::Image* barImage = hudAssets.hpBar.image;
    Tolm::Image* fillImage = hudAssets.hpBarFill.image;
    const Tolm::Rect bar = layoutRect(*this, u"HELPER_HpBar");
    const Tolm::Rect fill = layoutRect(*this, u"HELPER_HpBarFill");
    for (const CombatLifeBar& entry : lifeBars_) {
        const Tolm::Vec3 d = entry.position - eye;
        // At distance 40.2 the factor is about 0.5; at 10 it would be about 2 and is held at 1. An
        // eye exactly at the bar gives a huge finite value, which is held at 1 too.
        const float k =
            entry.scale *
            std::min(1.0f, kLifeBarFullSizeDistance * fastInverseSqrt(d.x * d.x + d.y * d.y + d.z * d.z));
        const Tolm::Rect scaledBar = centredOn({entry.x, entry.y}, bar.width * k, bar.height * k);
        painter->image(barImage, scaledBar, kWholePart, withAlpha(kWhite, entry.alpha), kHudBlend);
        // The fill's offset inside the bar shrinks by the same k as the sizes, which keeps it
        // seated in its frame at every distance. The life fraction cuts both the width and the
        // picture part.
        const Tolm::Rect scaledFill{scaledBar.x + (fill.x - bar.x) * k, scaledBar.y + (fill.y - bar.y) * k,
                                    fill.width * k * entry.fraction, fill.height * k};
        painter->image(fillImage, scaledFill, {0.0f, 0.0f, entry.fraction, 1.0f}, withAlpha(kWhite, entry.alpha),
                       kHudBlend);
    }
}

// Pop-ups rise and fade per drawn frame, then linger unseen before they go.
void Level::drawPointsPopups() {
    for (size_t i = 0; i < pointsPopups.size();) {
        PointsPopup& popup = pointsPopups[i];
        // Ageing counts drawn frames, not time. From alpha 1 a pop-up is drawn for 34 frames and
        // rises about 0.17, then the default linger of 1500 lasts another 150 frames.
        if (popup.alpha > 0.0f) {
            const Tolm::Vec4 colour = withAlpha(playerColour(static_cast<int8_t>(popup.player)), popup.alpha);
            // Points lost (an enemy type may cost points) carry only their own minus.
            const std::string points = std::to_string(popup.points);
            painter->text(Tolm::widen(popup.points < 0 ? points : "+" + points), u"WhiteStd",
                          {popup.rect[0], popup.rect[1], popup.rect[2], popup.rect[3]}, 1, false, colour);
            popup.rect[1] -= 0.005f;
            popup.alpha -= 0.03f;
        } else {
            popup.lingerMs -= 10;
            if (popup.lingerMs < 1) {
                pointsPopups.erase(pointsPopups.begin() + static_cast<std::ptrdiff_t>(i));
                // Erasing slides the next pop-up into slot i, so the index must not advance, and
                // the popup reference must not be used after the erase.
                continue;
            }
        }
        ++i;
    }
}

}  // namespace Level
