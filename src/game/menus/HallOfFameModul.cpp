#include "game/menus/HallOfFameModul.h"

#include <cstdio>

#include "app/Program.h"
#include "draw2d/Image.h"
#include "engine/strings/WideNarrow.h"
#include "game/menus/Fade.h"
#include "game/menus/MenuManager.h"
#include "game/gui/ElementAccess.h"
#include "game/gui/guiButton.h"
#include "game/gui/guiLabel.h"
#include "game/menus/SecretCodeModul.h"
#include "game/shell/GuiState.h"
#include "game/shell/Localisation.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/ScreenResults.h"
#include "game/state/GameState.h"
#include "input/Input.h"

namespace {

using namespace Elements;

constexpr int kCoverMs = 500;
constexpr int kStickA = 29;
constexpr int kStickB = 30;
constexpr unsigned kKeyD = 68;
constexpr unsigned kKeyControl = 17;

const Tolm::WString& text(Tolm::WStringView key) { return Tolm::localisation.text(key); }
Tolm::WString number(int value) { return Tolm::widen(std::to_string(value)); }

// The player's copy of the table: "hs_save" in the saved-games folder, when there is one.
std::string savedTablePath() {
    Tolm::WString folder;
    if (!Tolm::savedGamesFolder(folder)) return {};
    return Tolm::narrow(folder) + "/hs_save";
}

// Of the player's two sticks, per axis, the stronger value now.
Tolm::Vec2 sticksNow(int player) {
    const int slot = PlayerControls::instance()->deviceBinding(player).device;
    return strongerAxes(Tolm::inputVec2(slot, kStickA), Tolm::inputVec2(slot, kStickB));
}

}  // namespace

HallOfFameModul::HallOfFameModul()
    : table(savedTablePath(), "data/hs_save", [](const Tolm::WString& key) { return text(key); }) {
    name = "HallOfFameModul";
}

void HallOfFameModul::loadResources() {
    cursor = loadImage("data/menu/cursor.png", false);
    layout.load("data/menu/hallOfFame/");
    layout.loadAll(this);
    letters = scoreNameLetters(Tolm::localisation.letters());
    for (int i = 0; i < kMedals; ++i)
        medals[static_cast<size_t>(i)] =
            loadImage("data/menu/hallOfFame/Medals_HELPER_MEDAL" + std::to_string(i + 1) + ".png", false);
    for (int i = 0; i < kRanks; ++i)
        ranks[static_cast<size_t>(i)] =
            loadImage("data/menu/hallOfFame/Ranks_HELPER_Rank" + std::to_string(i + 1) + ".png", false);
}

Tolm::WString HallOfFameModul::run(Modul*, bool withParentDrawn, bool withParentUpdated) {
    return menuManagerModul::runWhenLoaded(*this, withParentDrawn, withParentUpdated);
}

bool HallOfFameModul::loadScores() {
    table.loadScores();
    return true;
}

bool HallOfFameModul::saveScores() { return table.saveScores(); }

void HallOfFameModul::resetScores() { table.resetScores(); }

int HallOfFameModul::placePlayer(int player) {
    if (player < 0 || player >= GameState::kPlayers) return -1;
    PlayerInfo& info = GameState::instance()->players[player];
    if (!info.active) return -1;
    // The level's score enters the table once: a later entry from the briefing places nobody.
    const int score = info.mission.score;
    info.mission.score = 0;
    return table.placeScore(score);
}

void HallOfFameModul::refreshLabels() {
    for (int row = 0; row < ScoreTable::kRows; ++row) {
        setText(layout, u"LABEL_Name" + number(row + 1), table.name(row), kLeft);
        setText(layout, u"LABEL_Res" + number(row + 1), number(table.row(row).score));
    }
}

void HallOfFameModul::start() {
    codeScreenRunning = false;
    firstFrame = true;
    layout.resetAll();
    setCaption(layout, u"BTN_BACK", text(u"Main Menu"));
    setCaption(layout, u"BTN_MEDAL", u"");
    setText(layout, u"LABEL_ScreenTitle", text(u"Hall of Fame"), kLeft);
    setText(layout, u"LABEL_Top10", text(u"TOP 10"));
    for (int rank = 1; rank <= ScoreTable::kRows; ++rank) setText(layout, u"LABEL_" + number(rank), text(number(rank)));

    entries = NameEntries(letters);
    placedCodes.clear();
    for (int player = 0; player < GameState::kPlayers; ++player) lastSticks[static_cast<size_t>(player)] = sticksNow(player);
    for (int player = 0; player < GameState::kPlayers; ++player) {
        const int row = placePlayer(player);
        if (row >= 0) entries.open(row, player);
    }
    // Rows are known only once every player is placed: a later, higher score moves earlier ones down.
    for (const NameEntry& entry : entries.entries()) {
        const Tolm::Vec4 colour = playerColour(entry.player);
        for (const Tolm::WString& name : {u"LABEL_" + number(entry.row + 1), u"LABEL_Name" + number(entry.row + 1)})
            if (guiLabel* found = label(layout, name)) found->setColour(colour.x, colour.y, colour.z);
        placedCodes.push_back({entry.player, table.code(entry.row)});
    }
    if (!entries.isEmpty()) {
        setText(layout, u"LABEL_Info", text(u"Write Info"), kLeft);
        layout.showAllExcept(0, {u"BTN_BACK"});
    } else {
        layout.showAllExcept(0, {u"CANVAS_HowToWrite", u"LABEL_Info"});
        if (guiButton* back = button(layout, u"BTN_BACK")) back->setFocused(true);
    }
    refreshLabels();
}

void HallOfFameModul::frameUpdate() {
    if (!firstFrame) return;
    firstFrame = false;
    Fade::instance()->fadeIn(this, false, kCoverMs);
    if (entries.isEmpty()) return;
    codeScreenRunning = true;
    SecretCodeModul::instance()->show(placedCodes, this, true, false);
    codeScreenRunning = false;
}

void HallOfFameModul::update() {
    if (clicked(layout, u"BTN_BACK")) {
        Fade::instance()->fadeOut(this, false, kCoverMs);
        finish(kResultExit);
        return;
    }
    // The edges are taken against the previous tick, not the previous poll of the pads: two
    // ticks often see the same poll, and one push would then count twice.
    std::array<Tolm::Vec2, GameState::kPlayers> now{};
    for (int player = 0; player < GameState::kPlayers; ++player) now[static_cast<size_t>(player)] = sticksNow(player);
    entries.tick(table, [&](int player) {
        return EntrySticks{now[static_cast<size_t>(player)], lastSticks[static_cast<size_t>(player)]};
    });
    lastSticks = now;
    // A placed player's select press closes that player's name; so does the player leaving (an
    // unplugged pad signs its player out), as nobody could close it then. The last one closed
    // saves the table and lets the screen be left.
    const PlayerControls& controls = *PlayerControls::instance();
    const GameState& game = *GameState::instance();
    for (int player = 0; player < GameState::kPlayers && !entries.isEmpty(); ++player) {
        const bool left = game.players[player].active == 0;
        const bool selected = controls.pressedNow(player, kButtonSelect);
        if ((!left && !selected) || !entries.close(player, table)) continue;
        // The press that closed the name, held on, would click the back button coming in.
        if (selected) takeHeldSelect();
        if (guiButton* back = button(layout, u"BTN_BACK")) {
            back->show(350);
            back->setFocused(true);
        }
    }
    refreshLabels();
    layout.updateAll();
    GameState::instance()->updatePlayers(this);
    if (Tolm::keyDown(kKeyD) != 0 && Tolm::keyDown(kKeyControl) != 0) {
        resetScores();
        (void)saveScores();  // a failure is printed and the table stays in memory
    }
}

void HallOfFameModul::render() {
    layout.drawAll();
    for (int rank = 1; rank <= ScoreTable::kRows; ++rank) {
        const int medal = table.row(rank - 1).medal;
        if (medal < 1 || medal > kMedals) continue;
        Tolm::Image* image = medals[static_cast<size_t>(medal - 1)];
        const Tolm::Rect* r = layout.findHelper(u"HELPER_MEDAL" + number(rank));
        if (image != nullptr && r != nullptr)
            image->drawRect(r->x, r->y, r->width, r->height, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, nullptr, 1);
    }
    if (guiFocusMode(-1) != kGuiFocusMode) drawPlayerCursor(cursor, GameState::instance()->mainPlayerIndex);
}
