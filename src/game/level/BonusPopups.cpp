// The bonus pop-ups of the four players: their timing in the tick and their drawing in the HUD.
#include <cmath>
#include <string>

#include "draw2d/Image.h"
#include "engine/math/SaturatingInt.h"
#include "engine/strings/WideNarrow.h"
#include "game/level/Bonus.h"
#include "game/level/Level.h"
#include "game/shell/Fonts.h"
#include "game/shell/TuningIds.h"
#include "game/shell/Tweaks.h"
#include "game/state/GameState.h"

namespace Level {

namespace {

constexpr float kPi = 3.14159265f;

// Gives null for an index outside the list, which both callers test for. The pointer leads into
// the vector, so it must not be kept across a change of the list.
BonusDef* definitionOf(const BonusEntry& entry) {
    std::vector<BonusDef>& defs = bonusDefs();
    if (entry.definition < 0 || static_cast<size_t>(entry.definition) >= defs.size()) return nullptr;
    return &defs[static_cast<size_t>(entry.definition)];
}

// The rectangle moved by the pop-up's corner, then scaled about (cx, cy).
Tolm::Rect aroundCentre(const float rect[4], const float popup[4], float t, float cx, float cy) {
    // The stored rectangle is relative to the icon's corner. With cx 0.5, a corner that lands at x
    // 0.6 and a scale of 1.5 ends at 0.65.
    const float x = rect[0] + popup[0], y = rect[1] + popup[1];
    return {cx + t * (x - cx), cy + t * (y - cy), rect[2] * t, rect[3] * t};
}

}  // namespace

BonusPopupPlacement placeBonusPopup(const float popup[4], float phase, float growth, const float nameRect[4],
                                    const float scoreRect[4], int player) {
    BonusPopupPlacement out;
    // Half a sine wave lifts the scale from 1 to 1 + growth and back, then it falls evenly to 0 at
    // phase 2. Both branches meet at 1, so there is no jump. With growth 0.3, phase 0.5 gives 1.3
    // and phase 1.5 gives 0.5.
    const float t = phase < 1.0f ? 1.0f + std::sin(kPi * phase) * growth : 2.0f - phase;
    out.scale = t;
    // Half of the added size comes off the position, which keeps the centre still: width 0.2 at
    // scale 1.5 moves left by 0.05.
    out.icon = {popup[0] - (t - 1.0f) * popup[2] / 2.0f, popup[1] - (t - 1.0f) * popup[3] / 2.0f, t * popup[2],
                t * popup[3]};
    const float cx = out.icon.x + out.icon.width / 2.0f;
    const float cy = out.icon.y + out.icon.height / 2.0f;
    out.name = aroundCentre(nameRect, popup, t, cx, cy);
    out.score = aroundCentre(scoreRect, popup, t, cx, cy);
    // Mirroring about the icon's own centre leaves the icon in place and moves the texts across
    // it.
    if (player == 1 || player == 3) {
        out.icon = Tolm::mirrorRectX(out.icon, cx, false);
        out.name = Tolm::mirrorRectX(out.name, cx, true);
        out.score = Tolm::mirrorRectX(out.score, cx, true);
    }
    return out;
}

// Runs each player's entries as a queue in award order. A growing or holding entry breaks out of
// the loop, so those behind it wait; a leaving one lets the loop go on, so the next pop-up can
// start while it flies off.
void Level::updateBonusPopups() {
    GameState& game = *GameState::instance();
    for (int p = 0; p < kPlayers; ++p) {
        std::vector<BonusEntry>& entries = bonusEntries[p];
        size_t i = 0;
        while (i < entries.size()) {
            BonusEntry& entry = entries[i];
            if (entry.state == BonusPopupState::Waiting) {
                // The entry goes on into the growing branch below, so its first step happens in
                // this same tick.
                entry.state = BonusPopupState::Growing;
                // An award without a definition has no sound to hold back.
                BonusDef* def = definitionOf(entry);
                if (def != nullptr && def->sound != nullptr && def->cooldownMs <= 0) def->cooldownMs = 5000;
            }
            if (entry.state == BonusPopupState::Growing) {
                entry.phase += entry.step;
                entry.timeMs = Tolm::oneTickLess(entry.timeMs);
                // The limit is below zero, so a timer standing at exactly 0 still gets another
                // tick.
                if (entry.timeMs < 0) {
                    entry.state = BonusPopupState::Holding;
                    entry.timeMs = Tolm::tuningInt(Tolm::kTuningBonusHoldMs);
                }
                break;
            }
            if (entry.state == BonusPopupState::Holding) {
                entry.timeMs = Tolm::oneTickLess(entry.timeMs);
                if (entry.timeMs < 0) {
                    entry.state = BonusPopupState::Leaving;
                    entry.timeMs = Tolm::tuningInt(Tolm::kTuningBonusLeaveMs);
                    // A leave time of 500 gives a step of 0.02, so 50 ticks move the phase by 1. A
                    // zero time gives no movement instead of a division by zero.
                    entry.step = entry.timeMs != 0 ? 10.0f / static_cast<float>(entry.timeMs) : 0.0f;
                }
                break;
            }
            if (entry.state == BonusPopupState::Leaving) {
                entry.phase += entry.step;
                entry.timeMs = Tolm::oneTickLess(entry.timeMs);
                if (entry.timeMs < 0) {
                    // Entries finish in award order: the first is the one that landed.
                    game.players[p].mission.addPoints(entries.front().points, MissionRecord::ScoreFloor::Zero);
                    // Erasing shifts the rest down, so i already names the next entry and must not
                    // advance; the reference entry is no longer valid here.
                    entries.erase(entries.begin());
                    continue;
                }
            }
            ++i;
        }
    }
}

void Level::drawBonusPopups() {
    const float growth = Tolm::tuningFloat(Tolm::kTuningBonusGrowth);
    const Tolm::FontRecord* bonusFont = Tolm::findFont(u"Bonus");
    const Tolm::FontRecord baseFont = bonusFont != nullptr ? *bonusFont : Tolm::FontRecord{};
    for (int p = 0; p < kPlayers; ++p) {
        // Skips the drawing alone: updateBonusPopups still runs this player's entries and credits
        // their points.
        if (addExcepPlayers[p]) continue;
        for (const BonusEntry& entry : bonusEntries[p]) {
            const BonusDef* def = definitionOf(entry);
            // An award without a definition runs its phases undrawn.
            if (entry.state == BonusPopupState::Waiting || def == nullptr) continue;
            float popup[4];
            bonusPopupRect(entry.phase, p, popup);
            const BonusPopupPlacement at = placeBonusPopup(popup, entry.phase, growth, def->nameRect, def->scoreRect, p);
            // A fresh copy per entry, because scaling a shared font would carry over into the next
            // pop-up.
            Tolm::FontRecord font = baseFont;
            font.size *= at.scale;
            if (def->image != nullptr)
                def->image->drawRect(at.icon.x, at.icon.y, at.icon.width, at.icon.height, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f,
                                     nullptr, 1);
            // The name's alignment turns with its rectangle, 1 for left and -1 for right, while
            // the points stay centred.
            const bool mirrored = p == 1 || p == 3;
            Tolm::drawText(def->displayName + entry.text, font, at.name, mirrored ? -1 : 1, true, 1.0f, 0, 1.0f, 1.0f,
                           1.0f);
            Tolm::drawText(Tolm::widen(std::to_string(entry.points)), font, at.score, 0, true, 1.0f, 0, 1.0f, 1.0f,
                           1.0f);
        }
    }
}

}  // namespace Level
