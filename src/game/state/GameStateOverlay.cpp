// The game state's overlay above every screen: players signed in and out by their controllers,
// the timed notices, the info popups of achievements and the players' markers and pointers.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "draw2d/Image.h"
#include "engine/core/FatalAssert.h"
#include "engine/files/MatchPattern.h"
#include "engine/strings/WideNarrow.h"
#include "game/profiles/AchievementTable.h"
#include "game/profiles/ProfileList.h"
#include "game/shell/Fonts.h"
#include "game/shell/GuiState.h"
#include "game/shell/Localisation.h"
#include "game/shell/Modul.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/PointerPicture.h"
#include "game/state/CommonAssets.h"
#include "game/state/GameState.h"
#include "game/state/NoWiiMoteModul.h"

namespace {

// Added or taken away once per update of the notice, so a full fade from 0 to 1 takes 34 updates,
// the last one held at the limit.
constexpr float kSchemaFade = 0.03f;
// Counted in steps of 10 per update and from the key press on, so the fade-in is part of these 200
// updates.
constexpr int kSchemaNoticeMs = 2000;
// Compared with an age that grows by 0.01 per update: about 300 updates a popup. popupAlpha has
// its fade-out end at this same value, so change the two together.
constexpr float kPopupLifetime = 3.0f;
constexpr float kPi = std::numbers::pi_v<float>;
// Alpha blending, as every GUI image is drawn (a blend of -1 would carry the render queue's
// material bit and have the texture taken for a material).
constexpr int kOverlayBlend = 1;

// Guards every index into the player array that may be out of range, such as the -1 that stands
// for no schema notice.
bool validPlayer(int player) { return player >= 0 && player < GameState::kPlayers; }

Tolm::ImageRect imageRect(const Tolm::Rect& r) { return {r.x, r.y, r.width, r.height}; }

// The image stretched over the rectangle, drawn only where the rectangle lies on the picture: a
// part beyond it (on a band beside or above and below it) is cut off, as the screen's edges
// cut what lies beyond them.
void drawCutToPicture(Tolm::Image& image, const Tolm::Rect& r, const Tolm::Rect& picture, const Tolm::Vec4& colour) {
    const float left = std::max(r.x, picture.x), right = std::min(r.x + r.width, picture.x + picture.width);
    const float top = std::max(r.y, picture.y), bottom = std::min(r.y + r.height, picture.y + picture.height);
    // An empty rectangle also ends here, since its left is not below its right, so the divisions
    // by width and height below never meet a zero.
    if (left >= right || top >= bottom) return;
    // The visible part as fractions of the whole rectangle. With r.x = -0.05, a width of 0.1 and
    // the picture starting at 0, left is 0 and the part starts at 0.5 with a width of 0.5: the
    // right half of the image.
    const Tolm::ImageRect part{(left - r.x) / r.width, (top - r.y) / r.height, (right - left) / r.width,
                               (bottom - top) / r.height};
    image.drawSubRect({left, top, right - left, bottom - top}, part, colour.x, colour.y, colour.z, colour.w,
                      kOverlayBlend);
}

// The rectangle scaled by s about its centre.
Tolm::Rect scaledAboutCentre(const Tolm::Rect& r, float s) {
    // Half of the lost size goes to each side: a width of 0.4 at s = 0.5 becomes 0.2 and x moves
    // right by 0.1.
    return {r.x + (1.0f - s) * r.width / 2.0f, r.y + (1.0f - s) * r.height / 2.0f, s * r.width, s * r.height};
}

// Rises over the first 0.5 of the age, holds 1 until 2.5 and falls to 0 at 3.0; the ages 0.25 and
// 2.75 both give 0.5.
float popupAlpha(float age) {
    if (age < 0.5f) return 2.0f * age;
    if (age > 2.5f) return 1.0f - (age - 2.5f) * 2.0f;
    return 1.0f;
}

}  // namespace

// One update of the overlay. Joining and leaving come first, then the wait for the main player's
// controller, so that the schema key and the notices below work on settled players. A nonzero mask
// entry only keeps that player from joining; a player already active is handled as usual.
int GameState::updatePlayersMasked(Modul* screen, const uint8_t mask[kPlayers], int, bool hideOverlay) {
    if (!infoPopups.empty()) {
        // Only the front popup ages. Those behind it stay at age 0, where popupAlpha gives 0, so
        // they are unseen until their turn comes.
        infoPopups.front().age += 0.01f;
        if (infoPopups.front().age > kPopupLifetime) infoPopups.erase(infoPopups.begin());
    }

    PlayerControls* controls = PlayerControls::instance();
    for (int p = 0; p < kPlayers; ++p) {
        PlayerInfo& info = players[p];
        if (mask[p] == 0 && info.active == 0 && controls->deviceType(p) != kControlsNone) {
            // The fresh PlayerInfo would set the damage to -1 and the ammunition count to 0, so
            // both are carried over. The damage is back before signInPlayer runs, the ammunition
            // count only after it, so the sign-in cannot change what is kept of the latter.
            const int damage = info.damage;
            const int reserveAmmoUsed = info.reserveAmmoUsed;
            info = PlayerInfo();
            info.damage = damage;
            signInPlayer(screen, p);
            info.reserveAmmoUsed = reserveAmmoUsed;
        }
        // The main player is not removed for a lost controller; the waiting box below deals with
        // that case.
        if (p != mainPlayerIndex && info.active != 0 && controls->deviceType(p) == kControlsNone) removePlayer(p);
    }

    // Without a main player there is no controller to wait for.
    if (validPlayer(mainPlayerIndex) && controls->deviceType(mainPlayerIndex) == kControlsNone) {
        std::printf("NOOOO WIMOTE \n");
        // Does not return until the box closes, which for this reason means the main player has a
        // device again. The rest of this update waits for it, and then the same index is set as
        // main player once more.
        NoWiiMoteModul::instance()->show(screen, false, false, NoWiiMoteModul::kMainPlayerMissing);
        std::printf("WIMOTE \n");
        setMainPlayer(mainPlayerIndex);
    }

    bool anyWithController = false;
    for (int p = 0; p < kPlayers; ++p) {
        PlayerInfo& info = players[p];
        if (info.active == 0 || controls->deviceType(p) == kControlsNone) continue;
        anyWithController = true;
        // The switch takes effect at once; only its notice has to queue. A second press while the
        // player's own notice stands restarts its time, and the entry queued by that press later
        // finds the timer run out and ends in its first update.
        if (controls->pressedNow(p, kButtonSchema)) {
            info.schemaNoticeTimerMs = 0;
            info.profile.controlSchema = info.profile.controlSchema == 0 ? 1 : 0;
            schemaQueue.push_back(p);
        }
    }
    // Once per tick, so that the notice lasts as long however many players have controllers.
    if (anyWithController) updateSchemaNotice();

    // A new save notice starts only when the last one has faded out completely, because show()
    // would cut it short. Saves made meanwhile stay in the list of saved slots.
    if (saveBubble.active == 0 && saveBubble.visibility <= 0.0f) {
        for (PlayerInfo& info : players) {
            // The active test comes first, so a save of an inactive player's slot is not taken
            // from the list here.
            if (info.active == 0 || !consumeSavedSlot(info.profile.slot)) continue;
            CommonAssets* common = CommonAssets::instance();
            NotificationDesc desc;
            desc.textRect = common->layout.helperRect(u"HELPER_SaveText");
            desc.text = Tolm::localisation.text(u"SaveGame InfoPC");
            desc.fontName = u"SaveIconText";
            desc.alignment = -1;
            desc.image = common->saveIcon;
            desc.iconRect = common->layout.helperRect(u"HELPER_SaveIcon");
            // Counts only once the bubble is fully visible; after that the end test may hold it
            // longer.
            desc.countdownMs = 1000;
            desc.endTest = &saveIconTest;
            desc.pulse = 1;
            saveBubble.show(desc);
            // One bubble serves all players, so at most one save is taken from the list; another
            // player's save waits until the bubble is free again.
            break;
        }
    }
    saveBubble.update();
    CommonAssets::instance()->layout.updateAll();
    // Hides only the common layout in drawOverlay; popups, the save notice, the schema notice and
    // the markers are drawn regardless.
    overlayHidden = hideOverlay ? 1 : 0;
    return 0;
}

// Shows the queued schema changes one at a time: take a player, fade in, count that player's timer
// to the limit, fade out, then take the next.
void GameState::updateSchemaNotice() {
    // The alpha test makes the next notice wait until the last has faded out, so its text and
    // rectangle are not swapped while still fading.
    if (schemaNoticePlayer == -1 && !schemaQueue.empty() && schemaNoticeAlpha <= 0.0f) {
        const int q = schemaQueue.front();
        schemaQueue.pop_front();
        schemaNoticePlayer = q;
        std::vector<Tolm::WString> slices;
        // The localised text must hold the placeholder once the pattern is applied: slice 0 is
        // what precedes it, slice 1 what follows. A text without it stops at the assertion below,
        // before the slices are indexed.
        const bool matched = Tolm::matchWidePattern(Tolm::localisation.text(u"Control Schema"), u"*<player>*", slices);
        Tolm::fatalAssert(matched && slices.size() == 2,
                          "Niepoprawna forma informacji o zmianie schematu sterowania ! Powinno być wg. schematu "
                          "*<player>* ");
        // Players count from 0 in the code and from 1 on the screen, so q = 0 is written as 1.
        schemaNoticeText = slices[0] + Tolm::widen(std::to_string(q + 1)) + slices[1];
        schemaNoticeShowing = 1;
        schemaNoticeRect = CommonAssets::instance()->layout.helperRect(u"HELPER_ControlSchema");
    }
    if (schemaNoticeShowing != 0)
        schemaNoticeAlpha = std::fmin(1.0f, schemaNoticeAlpha + kSchemaFade);
    else
        schemaNoticeAlpha = std::fmax(0.0f, schemaNoticeAlpha - kSchemaFade);
    if (validPlayer(schemaNoticePlayer)) {
        PlayerInfo& info = players[schemaNoticePlayer];
        // Only the player on show has the timer advanced, so one waiting in the queue keeps the 0
        // set by the key press and gets the full time.
        info.schemaNoticeTimerMs += 10;
        if (info.schemaNoticeTimerMs >= kSchemaNoticeMs) {
            schemaNoticePlayer = -1;
            schemaNoticeShowing = 0;
        }
    }
}

int GameState::updatePlayers(Modul* screen, bool hideOverlay) {
    // With an all-zero mask no player is kept from joining.
    static constexpr uint8_t kNoMask[kPlayers] = {};
    return updatePlayersMasked(screen, kNoMask, 0, hideOverlay);
}

// Runs the queue of text notices through one bubble. Clearing drops the notice on show at once,
// without a fade, and keeps just the newest of those waiting.
void GameState::tick(bool clear) {
    if (clear) {
        pressStartBubble.visibility = 0.0f;
        pressStartBubble.active = 0;
        while (pressStartQueue.size() > 1) pressStartQueue.pop_front();
    }
    const Modul* current = Modul::current();
    const bool loading = current != nullptr && current->name == "LoadingModul";
    // While the loading screen is current no new notice starts and the queue is kept, but one
    // already showing still runs on through the update below.
    if (!loading && pressStartBubble.active == 0 && pressStartBubble.visibility <= 0.0f && !pressStartQueue.empty()) {
        NotificationDesc desc;
        desc.textRect = CommonAssets::instance()->layout.helperRect(u"HELPER_PressStart");
        desc.text = pressStartQueue.front();
        desc.fontName = u"WhiteButton";
        desc.alignment = -1;
        // With 10 ms ticks, about 1 s of fade-in, these 2 s and about 1 s of fade-out. No end test
        // is set, so nothing prolongs it.
        desc.countdownMs = 2000;
        desc.pulse = 0;
        pressStartQueue.pop_front();
        pressStartBubble.show(desc);
    }
    pressStartBubble.update();
}

// Apart from drawOverlay, so that a screen such as NoWiiMoteModul can draw this notice without the
// rest of the overlay.
void GameState::drawBubble() { pressStartBubble.draw(); }

void GameState::queueInfoPopup(Tolm::Image* image, const Tolm::WString& text, float x, float y, float w, float h) {
    // Keeps the bare image pointer, so the image must outlive the popup, including the time it
    // waits behind others. A null image leaves only the text.
    infoPopups.push_back(InfoPopup{text, 0.0f, image, Tolm::Rect{x, y, w, h}});
}

void GameState::drawOverlay() {
    for (const InfoPopup& popup : infoPopups) {
        const float k = popupAlpha(popup.age);
        // Eases the growth: at k = 0.5 the popup already has about 0.71 of its size.
        const float s = std::sin(k * kPi / 2.0f);
        const Tolm::Rect rect = scaledAboutCentre(popup.rect, s);
        if (popup.image != nullptr) popup.image->drawRect(rect.x, rect.y, rect.width, rect.height, 1.0f, 1.0f, 1.0f, k, 0.0f, nullptr,
                                  kOverlayBlend);
        Tolm::FontRecord font;
        // Works on a copy, so scaling the size below leaves the shared font record alone. If the
        // font is not found, the default record is used.
        if (const Tolm::FontRecord* found = Tolm::findFont(u"AchievementInfoFont")) font = *found;
        font.size *= s;
        Tolm::drawText(popup.text, font, rect, 0, true, k, 0, 1.0f, 1.0f, 1.0f);
    }

    saveBubble.draw();
    CommonAssets* common = CommonAssets::instance();
    if (overlayHidden == 0) common->layout.drawAll();

    // The mode is read from the profile at each draw, not stored with the text, so a notice on
    // show follows another switch at once.
    if (validPlayer(schemaNoticePlayer)) {
        const Tolm::WString mode =
            u" " + Tolm::localisation.text(players[schemaNoticePlayer].profile.controlSchema != 0 ? u"Nunchuck mode"
                                                                                                  : u"Zapper mode");
        if (common->controlSchemaBackground != nullptr)
            common->controlSchemaBackground->drawInRect(imageRect(common->layout.helperRect(u"HELPER_ControlSchemaBkg")),
                                                        schemaNoticeAlpha, kOverlayBlend);
        Tolm::drawTextByFontName(schemaNoticeText + mode, u"ModeInfo", schemaNoticeRect, 1, true, schemaNoticeAlpha, 0,
                                 1.0f, 1.0f, 1.0f);
    }

    const Modul* current = Modul::current();
    // The markers come last because this return skips them while a level runs; anything added
    // after it would be missing there too.
    if (current != nullptr && current->name == "Level") return;
    for (int p = 0; p < kPlayers; ++p) {
        const CommonAssets::PlayerMarker& marker = common->players[p];
        if (players[p].active == 0 || marker.image == nullptr) continue;
        const Tolm::Vec4 colour = playerColour(p);
        static constexpr float kWholeImage[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        marker.image->drawRect(marker.rect.x, marker.rect.y, marker.rect.width, marker.rect.height, colour.x, colour.y,
                               colour.z, colour.w, 0.0f, kWholeImage, kOverlayBlend);
    }
}

// Draws nothing in focus mode, for an index out of range or for an inactive player. The index is
// tested before the player array is read.
void drawPlayerCursor(Tolm::Image* image, int player) {
    if (image == nullptr || guiFocusMode(-1) == kGuiFocusMode || !validPlayer(player)) return;
    if (GameState::instance()->players[player].active == 0) return;
    const Tolm::Rect picture = pointerPicture();
    const Tolm::Vec2 tip = tipInPicture(PlayerControls::instance()->pointerPosition(player), picture);
    // The arrow's tip is the middle of its picture.
    drawCutToPicture(*image, {tip.x - 0.05f, tip.y - 0.0666667f, 0.1f, 0.1333333f}, picture, playerColour(player));
}

// Gives the player every unearned achievement of this name, each with its own popup and save. One
// already earned is passed over, so repeated calls are harmless to the flags and show nothing new.
void GameState::awardAchievement(const Tolm::WString& name, int player) {
    if (!validPlayer(player)) return;
    PlayerProfile& profile = players[player].profile;
    if (profile.achievements.empty()) return;
    const size_t defined = static_cast<size_t>(achievementCount());
    for (size_t i = 0; i < defined; ++i) {
        // A flag beyond the end of the stored list counts as not earned; the size test must come
        // before the index.
        if ((i < profile.achievements.size() && profile.achievements[i]) ||
            achievementName(static_cast<int>(i)) != name)
            continue;
        // A profile whose files have not been read earns nothing; a player other than the main
        // one is told so.
        if (profile.earnsAchievements == 0) {
            if (player != mainPlayerIndex) pressStartQueue.push_back(Tolm::localisation.text(u"AchievementNotEarned"));
            return;
        }
        // Flags written while fewer achievements were defined grow to this one.
        if (i >= profile.achievements.size()) profile.achievements.resize(i + 1, false);
        profile.achievements[i] = true;
        const Tolm::WString text = profile.name + u": " + Tolm::localisation.text(name);
        CommonAssets* common = CommonAssets::instance();
        const Tolm::Rect rect = common->layout.helperRect(u"HELPER_GameAditionalInfo");
        queueInfoPopup(common->infoBackground, text, rect.x, rect.y, rect.width, rect.height);
        profile.save();
    }
}
