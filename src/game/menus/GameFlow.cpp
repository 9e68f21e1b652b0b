// The game flow: the menu manager's one long update, a loop over the flow's state that runs
// one screen at a time and maps its answer to the next state.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "app/Program.h"
#include "audio/manager/SoundCategory.h"
#include "audio/manager/SoundManager.h"
#include "engine/core/Log.h"
#include "engine/files/MatchPattern.h"
#include "engine/strings/WideNarrow.h"
#include "game/level/Level.h"
#include "game/menus/FailedSaveBox.h"
#include "game/menus/LoadingModes.h"
#include "game/menus/MenuManager.h"
#include "game/menus/MenuScreens.h"
#include "game/menus/PopupModul.h"
#include "game/shell/Campaigns.h"
#include "game/shell/Localisation.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/ScreenResults.h"
#include "game/state/GameState.h"
#include "game/state/Ranks.h"

namespace {

constexpr int kPlayers = GameState::kPlayers;
constexpr float kDefaultEdge = -1000.0f;
// Compared with a player's unspent points and filled upgrade slots taken together, so spending a
// point does not make room for another.
constexpr int kMostArmory = 14;

const Tolm::WString& text(Tolm::WStringView key) { return Tolm::localisation.text(key); }

// An unset getter counts as a screen that is not there and gives null; calling an empty
// std::function would throw. Callers that run the result directly rely on their getter being set.
Modul* fetch(const MenuScreens::Getter& getter) { return getter ? getter(false) : nullptr; }

void defaultCursorBounds() {
    PlayerControls::instance()->setCursorBounds(kDefaultEdge, kDefaultEdge, kDefaultEdge, kDefaultEdge);
}

void keepAlive() { loadingKeepAlive(1); }

int campaignPosition(const std::vector<int>& order, int missionId) {
    const auto found = std::find(order.begin(), order.end(), missionId);
    return found == order.end() ? -1 : static_cast<int>(found - order.begin());
}

// The campaign's last mission; -1 when the list is shorter than the campaign.
int lastOf(const std::vector<int>& order) {
    // The index is missionsPerCampaign - 1, so 10 missions would give index 9. With 0 missions the
    // -1 wraps to the largest size_t, fails the size test below, and the answer is -1 without
    // touching the list.
    const size_t last = static_cast<size_t>(Tolm::missionsPerCampaign - 1);
    return last < order.size() ? order[last] : -1;
}

bool isLastMission(int missionId) {
    return missionId == lastOf(Tolm::normalCampaignOrder) || missionId == lastOf(Tolm::hardCampaignOrder);
}

// The mission after the finished one: the next of its campaign, the first hard one after the
// last normal one, none (-1) after the last hard one or for a mission of neither list.
int nextMission(int missionId) {
    // Both ends are tested before the search. The last normal mission has its successor in the
    // other list, and a list longer than the campaign would otherwise lead on to an entry past the
    // campaign's end. Elsewhere the next entry is taken: after the mission at position 1 of a
    // longer list comes the one at position 2.
    const auto& normal = Tolm::normalCampaignOrder;
    const auto& hard = Tolm::hardCampaignOrder;
    if (missionId == lastOf(normal)) return hard.empty() ? -1 : hard.front();
    if (missionId == lastOf(hard)) return -1;
    for (const std::vector<int>* order : {&normal, &hard}) {
        const int position = campaignPosition(*order, missionId);
        if (position >= 0 && static_cast<size_t>(position + 1) < order->size())
            return (*order)[static_cast<size_t>(position + 1)];
    }
    return -1;
}

// Numbers the record's counters so that a range of them can be walked in a loop: 1 is the score, 2
// the time, up to 13 for the grenades. Slot 0 is null and the slot is not range-checked, so
// callers must stay within 1 to 13. The table holds addresses inside the given record, so it is
// built anew for each call.
int32_t* counterSlot(MissionRecord& record, int slot) {
    int32_t* const slots[] = {nullptr,          &record.score,          &record.timeSeconds, &record.kills,
                              &record.pistolKills, &record.specialKills, &record.headshots,  &record.hits,
                              &record.roundsShot, &record.objectsDestroyed, &record.sniperBonuses,
                              &record.sniperShots, &record.sniperHits, &record.grenadesThrown};
    return slots[slot];
}

// Adds slots 2 to 10 of the mission just played into the profile's record.
void addCounters(MissionRecord& into, MissionRecord& played) {
    // These slots run from timeSeconds to sniperBonuses. The score (slot 1) is left out because
    // bookOutcome keeps the best one instead of a sum; the sniper shots, sniper hits and grenades
    // (11 to 13) are not carried over.
    for (int slot = 2; slot <= 10; ++slot) addCounter(*counterSlot(into, slot), *counterSlot(played, slot));
}

// Checks at most missionsPerCampaign entries, fewer when the list is shorter; the max keeps a
// negative count from turning into a huge size_t. One mission without a record or not completed
// answers false, and a list with nothing to check answers true.
bool completedAll(PlayerProfile& profile, const std::vector<int>& order) {
    const size_t count = std::min(order.size(), static_cast<size_t>(std::max(Tolm::missionsPerCampaign, 0)));
    for (size_t i = 0; i < count; ++i) {
        const MissionRecord* record = profile.missionRecord(order[i]);
        if (record == nullptr || record->completed == 0) return false;
    }
    return true;
}

bool completed(PlayerProfile& profile, int missionId) {
    const MissionRecord* record = profile.missionRecord(missionId);
    return record != nullptr && record->completed != 0;
}

}  // namespace

// Builds the title from the localised order and rank name of the player's present rank. runPlay
// stores it before the level and runMissionSummary builds it again afterwards, so a difference
// between the two strings is a promotion to announce. The player must be a valid slot index.
Tolm::WString currentRankTitle(int player) {
    const PlayerInfo& info = GameState::instance()->players[player];
    const RankEntry entry = rankEntryAt(readRankEntries(), info.rankIndex());
    return text(entry.order) + u" " + text(entry.rankName);
}

// Loads the screen only when it is not loaded yet, so coming back to a state does not load twice.
// The answer is null when the getter is unset.
Modul* menuManagerModul::fetchLoaded(const std::function<Modul*(bool)>& getter) {
    Modul* screen = fetch(getter);
    if (screen != nullptr && !screen->isLoaded()) screen->load();
    return screen;
}

// The tests are plain ifs in sequence, not an else chain, so a new state tested further down runs
// in the same pass: the missions list can lead through the briefing into the level without
// returning to the top. A state tested further up, such as the summary after a level, waits for
// the next pass and so comes after the failed-save box. An answer that matches nothing leaves the
// state as it was and the screen runs again. An empty state ends the loop.
void menuManagerModul::update() {
    MenuScreens& screens = menuScreens();
    while (!state.empty()) {
        Tolm::pumpMessages();
        // Between two screens, over the menus: a save that failed in a level (an achievement)
        // is told once the level is over, one that failed on a screen once it is left.
        tellOfFailedSave(*screens.popup(false), this);
        if (state == kStateMainScreen) runMainScreen();
        if (state == kStateOptions) {
            fetchLoaded(screens.options);
            const Tolm::WString r = screens.showOptions ? screens.showOptions(this) : Tolm::WString();
            if (r == kResultMainMenu || r == kResultMainPlayerChanged) state = kStateMainScreen;
        }
        if (state == kStateMissionSummary) runMissionSummary();
        if (state == kStateHallOfFame) {
            // The manager is drawn behind the screen but not updated: its update is the very loop
            // that is waiting here for the answer, and updating it again would start the flow a
            // second time inside itself.
            const Tolm::WString r = fetchLoaded(screens.hallOfFame)->run(this, true, false);
            if (r == kResultBack || r == kResultMainPlayerChanged) state = kStateMainScreen;
        }
        if (state == kStateRanks) {
            const Tolm::WString r = fetchLoaded(screens.ranks)->run(this, true, false);
            if (r == kResultBack || r == kResultMainPlayerChanged) state = kStateMainScreen;
            if (r == kResultAchievements) state = kStateAchievements;
        }
        if (state == kStateAchievements) {
            const Tolm::WString r = fetchLoaded(screens.achievements)->run(this, true, false);
            // Achievements are reached from the ranks, so going back leads there and not to the
            // main screen. The ranks are tested above, so they open on the next pass.
            if (r == kResultBack) state = kStateRanks;
            if (r == kResultMainPlayerChanged) state = kStateMainScreen;
        }
        if (state == kStateMissionsList) runMissionsList();
        if (state == kStateUpgradeTree) {
            fetchLoaded(screens.upgradeTree);
            // From the menu the tree opens once, for the main player, with false as its second
            // argument; runAfterLevelRanUp opens it for each waiting player with true.
            const Tolm::WString r = screens.showUpgradeTree(GameState::instance()->mainPlayerIndex, false);
            if (r == kResultBack || r == kResultMainPlayerChanged) state = kStateMainScreen;
        }
        if (state == kStateAfterLevelRanUp || state == kStateLastAfterLevelRanUp)
            runAfterLevelRanUp(state == kStateLastAfterLevelRanUp);
        if (state == kStateMissionDebrif) runMissionDebrif();
        if (state == kStatePlay) runPlay();
    }
    finish(kResultBye);
}

void menuManagerModul::runMainScreen() {
    MenuScreens& screens = menuScreens();
    const Tolm::WString r = fetchLoaded(screens.mainMenu)->run(nullptr, true, false);
    if (screens.clearFirstShowing) screens.clearFirstShowing();
    if (r == kResultPlay) state = kStateMissionsList;
    if (r == kResultHall) state = kStateHallOfFame;
    if (r == kResultRanks) state = kStateRanks;
    if (r == kResultArmory) state = kStateUpgradeTree;
    if (r == kResultOptions) state = kStateOptions;
}

void menuManagerModul::runMissionsList() {
    const Tolm::WString r = fetchLoaded(menuScreens().missionsList)->run(this, true, false);
    if (r == kResultMainMenu || r == kResultMainPlayerChanged) state = kStateMainScreen;
    if (r == kResultContinue) state = kStateMissionDebrif;
}

void menuManagerModul::runAfterLevelRanUp(bool last) {
    MenuScreens& screens = menuScreens();
    fetchLoaded(screens.upgradeTree);
    // A player who left since the summary spends nothing: the tree would make that slot the
    // main player's and wait for a controller nobody holds. With nobody left, the flow goes on.
    Tolm::WString r = kResultBack;
    for (int player : pendingUpgradePlayers)
        if (GameState::instance()->players[player].active != 0) r = screens.showUpgradeTree(player, true);
    // runMissionSummary appends to this list and picks the next state by whether it is empty, so
    // players left in it would be sent to the tree again after the next mission.
    pendingUpgradePlayers.clear();
    if (r == kResultMainPlayerChanged) state = kStateMainScreen;
    // The last variant is set when no mission follows, so there is nothing to brief and the flow
    // goes to the missions list.
    if (r == kResultBack) state = last ? kStateMissionsList : kStateMissionDebrif;
}

void menuManagerModul::runMissionDebrif() {
    MenuScreens& screens = menuScreens();
    fetchLoaded(screens.briefing);
    Tolm::pumpMessages();
    const int missionId = screens.currentMissionId();
    bool storyShown = false;
    if (missionId == 22 || missionId == 23) {
        screens.showStory(missionId == 22 ? u"Game Start" : u"Veteran Start");
        storyShown = true;
    }
    const Tolm::WString r = screens.showBriefing(this, storyShown);
    if (r == kResultStart) {
        // Every slot is reset, not just the active ones: runPlay adds up the destroyed objects
        // over all slots, and old counters in an empty slot would spoil that sum.
        for (PlayerInfo& player : GameState::instance()->players) player.mission = MissionRecord{};
        state = kStatePlay;
    }
    if (r == kResultMissionList) state = kStateMissionsList;
    if (r == kResultMainMenu || r == kResultMainPlayerChanged) state = kStateMainScreen;
}

// Swaps the menus for the level and back: notes the rank titles, unloads the menu screens, loads
// the level, plays it until it ends in something other than a retry, unloads it, reloads the menus
// and hands the last answer to bookOutcome. missionId is read once near the start and used to the
// end.
void menuManagerModul::runPlay() {
    MenuScreens& screens = menuScreens();
    GameState& game = *GameState::instance();
    PlayerControls& controls = *PlayerControls::instance();
    SoundManager& sound = *SoundManager::instance();

    for (const MenuScreens::Getter* getter :
         {&screens.hallOfFame, &screens.ranks, &screens.missionsList, &screens.briefing, &screens.upgradeTree,
          &screens.summary, &screens.achievements, &screens.mainMenu})
        if (Modul* screen = fetch(*getter)) removeFadeAnimators(screen);
    keepAlive();
    const int missionId = screens.currentMissionId();
    // Kept for runMissionSummary, which compares the titles after the level. An empty title marks
    // a slot with no player at the start, and the holder's profile slot and name show whether the
    // same player still sits there.
    for (int p = 0; p < kPlayers; ++p) {
        const PlayerInfo& player = game.players[p];
        rankTitles[p] = player.active != 0 ? currentRankTitle(p) : u"";
        rankHolders[p] = {player.profile.slot, player.profile.name};
    }
    keepAlive();
    // Level numbers run one above mission ids: mission 0 is level 1.
    setCurrentLevel(missionId + 1);
    keepAlive();
    // The main menu and the popups are not in this list; popup2 is needed while the level is still
    // up, for the question after a defeat.
    for (const MenuScreens::Getter* getter :
         {&screens.hallOfFame, &screens.ranks, &screens.missionsList, &screens.briefing, &screens.upgradeTree,
          &screens.summary, &screens.achievements, &screens.credits, &screens.story, &screens.login}) {
        if (!*getter) continue;
        (*getter)(false)->unload();
        (*getter)(true);
        keepAlive();
    }
    slideAnimators.clear();
    fadeAnimators.clear();
    keepAlive();

    Level::Level* level = screens.level(false);
    Tolm::WString r = screens.showLoading(kLoadModeInGame, {level});
    // The check is optional: without a levelLoadFailed function the level counts as loaded.
    const bool loadFailed = screens.levelLoadFailed && screens.levelLoadFailed();
    // A failed load must not return here. The menu screens are already unloaded, so both branches
    // go on to the common part below that unloads the level and loads the menus again.
    if (loadFailed) {
        // Playing a level that did not load would run a level without its script or map.
        Tolm::logError(Tolm::engineLog, "the level of mission %d did not load; back to the missions list\n",
                       missionId);
    } else {
        if (Modul* extra = fetch(screens.extraPreload)) extra->unload();
        sound.stopCategories(kSoundMusic | kSoundAmbient);
        keepAlive();

        bool retry = false;
        bool end = false;
        // Each turn plays the level once and, after a defeat, asks what to do. The first turn
        // starts from the loading screen's answer, later ones from the defeat still held in r. A
        // loading answer that is none of these three skips the play and leaves at the test for
        // defeats below.
        for (;;) {
            if (r == kResultLoadSuccessful || r == kResultDefeat || r == kResultCannotKillDefeat) {
                // Everybody's controls count during play; afterwards the main player's alone, so
                // the defeat question and the menus answer to that player.
                controls.listenToAllPlayers();
                r = level->play(retry, this);
                controls.listenToMainPlayer();
            }
            // The state is set here because bookOutcome does nothing for this answer and leaves it
            // as it is. The loop itself is left just below, as this is not a defeat.
            if (r == kResultMainPlayerChanged) {
                state = kStateMainScreen;
                Level::Level::forgetCheckpoint();
                retry = false;
                end = true;
                defaultCursorBounds();
            }
            if (r != kResultDefeat && r != kResultCannotKillDefeat) {
                sound.stopCategories(kSoundAllCategories);
                break;
            }
            sound.stopCategories(kSoundMusic | kSoundAmbient);
            defaultCursorBounds();
            const Tolm::WString message = text(r == kResultDefeat ? u"DEFEAT_INFO" : u"CANNOT_KILL_INFO");
            PopupModul* popup = screens.popup2(false);
            Tolm::WString answer;
            // Restarting from the centre button and quitting from the right one need a
            // confirmation, and declining it shows the first question again. Any other answer,
            // such as the left button or a changed main player, leaves at once.
            for (;;) {
                if (Level::Level::checkpointSaved())
                    answer = popup->showThreeButtons(message, text(u"DEFEAT_CENTER"), text(u"DEFEAT_LEFT"),
                                                     text(u"DEFEAT_RIGHT"), nullptr, PopupModul::kFocusLeft, true,
                                                     false, false, true);
                else
                    answer = popup->showTwoButtons(message, text(u"DEFEAT_LEFT"), text(u"DEFEAT_RIGHT"), nullptr,
                                                   PopupModul::kFocusLeft, true, false, false, true);
                if (answer != kAnswerCenter && answer != kAnswerRight) break;
                const Tolm::WString confirm =
                    popup->showTwoButtons(text(answer == kAnswerRight ? u"Quit?" : u"Quit?restart"), text(u"No"),
                                          text(u"Yes"), Modul::current(), PopupModul::kFocusRight, true, false,
                                          false, true);
                if (confirm == kAnswerRight) break;
            }
            // The left button's meaning depends on the checkpoint. With one saved, left continues
            // from it (retry true) and centre forgets it to start over; without one, left is
            // itself the fresh start. A retry flag left true from an earlier turn has to be
            // cleared for a fresh start.
            if (Level::Level::checkpointSaved()) {
                if (answer == kAnswerLeft) retry = true;
                if (answer == kAnswerCenter) {
                    retry = false;
                    Level::Level::forgetCheckpoint();
                }
            } else if (answer == kAnswerLeft) {
                retry = false;
                Level::Level::forgetCheckpoint();
            }
            if (answer == kAnswerRight) end = true;
            controls.clearPointer(-1);
            // r still holds the defeat at this point. Unless it is replaced, bookOutcome could add
            // the counters to the profiles and overwrite the state with the missions list.
            if (answer == kResultMainPlayerChanged) {
                // Leaves without booking the mission, as from the level.
                r = answer;
                state = kStateMainScreen;
                Level::Level::forgetCheckpoint();
                retry = false;
                end = true;
                defaultCursorBounds();
            }
            if (end) break;
        }
    }

    sound.play(menuMusic, kSoundMusic, 1.0f, true, 1.0f);
    level->unload();
    keepAlive();
    std::vector<Modul*> afterGame;
    for (const MenuScreens::Getter* getter :
         {&screens.extraPreload, &screens.hallOfFame, &screens.ranks, &screens.missionsList, &screens.briefing,
          &screens.upgradeTree, &screens.summary, &screens.achievements})
        if (Modul* screen = fetch(*getter)) afterGame.push_back(screen);
    // The popup getters return PopupModul pointers, a different type from MenuScreens::Getter, so
    // they need a loop of their own.
    for (const auto* getter : {&screens.popup, &screens.popup2})
        if (*getter) afterGame.push_back((*getter)(false));
    for (const MenuScreens::Getter* getter : {&screens.credits, &screens.story, &screens.login})
        if (Modul* screen = fetch(*getter)) afterGame.push_back(screen);
    keepAlive();

    std::printf("przed destruktorem levelu\n");
    // The level's results are copied out before screens.level(true), after which the level pointer
    // is not used again. They are read after unload, so unload has to leave these fields intact.
    LevelOutcome outcome;
    outcome.barrelsDestroyed = level->destroyedCount;
    outcome.barrelsPresent = level->map.barrelCount;
    outcome.restoredFromCheckpoint = level->restoredFromCheckpoint;
    outcome.qteResult = level->qteResult;
    // The sum covers the whole team: one object destroyed by one player denies the "no
    // destruction" achievement to everybody.
    for (const PlayerInfo& player : game.players) outcome.objectsDestroyed += player.mission.objectsDestroyed;
    screens.level(true);
    screens.showLoading(kLoadModeAfterGame, afterGame);
    enter();
    if (loadFailed) {
        // The loading screen told the player as the load ended.
        state = kStateMissionsList;
        return;
    }
    bookOutcome(r, missionId, outcome);
}

// Ending or losing adds the counters but neither the score nor the completed mark. A victory also
// keeps the best score, marks the mission completed, unlocks the next one and gives the awards.
// For any other answer nothing is booked and the state stays as runPlay left it.
void menuManagerModul::bookOutcome(const Tolm::WString& outcome, int missionId, const LevelOutcome& level) {
    GameState& game = *GameState::instance();
    MenuScreens& screens = menuScreens();
    if (outcome == kResultEnd || outcome == kResultDefeat) {
        PlayerControls::instance()->resetCursorBounds();
        state = kStateMissionsList;
        for (PlayerInfo& player : game.players) {
            if (player.active == 0) continue;
            if (MissionRecord* record = player.profile.missionRecord(missionId)) addCounters(*record, player.mission);
            // Saved at once, as a victory is: booked counters would otherwise wait for some
            // later save, and a game left from the menu loses them.
            player.profile.save();
        }
        // Done here only for a mission that was not won. After a victory runMissionSummary still
        // needs the finished mission as the current one and moves the selection itself.
        screens.selectNextMission();
        return;
    }
    if (outcome != kResultVictory) return;
    PlayerControls::instance()->resetCursorBounds();
    const int next = nextMission(missionId);
    const bool lastHard = missionId == lastOf(Tolm::hardCampaignOrder);
    for (PlayerInfo& player : game.players) {
        if (player.active == 0) continue;
        if (MissionRecord* record = player.profile.missionRecord(missionId)) {
            // The best score is kept, not the sum: with 500 on record, a new 300 changes nothing
            // and a new 700 replaces it.
            record->score = std::max(record->score, player.mission.score);
            addCounters(*record, player.mission);
            record->completed = 1;
        }
        if (!lastHard && next >= 0)
            if (MissionRecord* unlocked = player.profile.missionRecord(next)) unlocked->unlocked = 1;
        player.profile.save();
    }
    if (isLastMission(missionId)) screens.showStory(u"Epilogue");
    state = kStateMissionSummary;
    // Must come after the loop above: the awards for a whole campaign test the completed marks,
    // including the one just set for this mission.
    awardAfterVictory(missionId, level);
}

void menuManagerModul::awardAfterVictory(int missionId, const LevelOutcome& level) {
    // Pairs of mission id and achievement number, which do not run in step: mission 3 gives
    // "Achievement Mission 4", mission 20 gives "Achievement Mission 6". A mission that is not
    // listed gives none of these.
    static const std::pair<int, int> kMissionAwards[] = {{0, 1}, {1, 2}, {3, 4}, {20, 6}, {5, 7}, {7, 10}, {9, 12}};
    GameState& game = *GameState::instance();
    for (int p = 0; p < kPlayers; ++p) {
        PlayerInfo& player = game.players[p];
        if (player.active == 0) continue;
        const auto award = [&](const Tolm::WString& achievement) { game.awardAchievement(achievement, p); };
        std::printf("po misji %d\n", missionId);
        for (const auto& [mission, number] : kMissionAwards)
            if (mission == missionId) award(u"Achievement Mission " + Tolm::widen(std::to_string(number)));
        if (!level.restoredFromCheckpoint && missionId == lastOf(Tolm::hardCampaignOrder) &&
            player.fromLevelStart != 0)
            award(u"Achievement no checkpoint on last mission");
        if (level.objectsDestroyed == 0) award(u"Achievement no destruction");
        // The second test excludes a map without barrels, where 0 of 0 would count as all
        // destroyed. The sniper award below guards against no shots in the same way.
        if (level.barrelsDestroyed == level.barrelsPresent && level.barrelsDestroyed > 0)
            award(u"Achievement red barrels");
        if (level.qteResult == 0) award(u"Achievement QTE");
        if (completedAll(player.profile, Tolm::normalCampaignOrder)) award(u"Achievement Rookie");
        if (completedAll(player.profile, Tolm::hardCampaignOrder)) award(u"Achievement Veteran");
        const MissionRecord& played = player.mission;
        const int accuracy = played.accuracyPercent();
        if (accuracy >= 40) award(u"Achievement high accuracy");
        if (played.sniperShots == played.sniperHits && played.sniperShots > 0) award(u"Achievement sniper accuracy");
        std::printf("ACURACY: %d \n", accuracy);
        std::printf("LIFE: %d \n", player.damage);
        if (player.unhurt != 0 && player.fromLevelStart != 0 && missionId != 3 && missionId != 13)
            award(u"Achievement high HP");
        // bookOutcome saved before the awards were given, so the profile is saved again to keep
        // what they changed in it.
        player.profile.save();
    }
}

// Order matters here: the current mission is still the finished one until selectNextMission, so
// the credits, congratulations and rank notices come before it. The armory points are given before
// the summary runs, and the next state is chosen from its answer and from who has points to spend.
void menuManagerModul::runMissionSummary() {
    MenuScreens& screens = menuScreens();
    GameState& game = *GameState::instance();
    int missionId = screens.currentMissionId();
    if (isLastMission(missionId))
        if (Modul* credits = fetch(screens.credits)) credits->run(this, false, false);
    if (missionId == 9 || missionId == 19)
        screens.popup(false)->showOneButton(text(missionId == 9 ? u"Congratulations Normal" : u"Congratulations Veteran"),
                                            text(u"Ok"), this, true, false, false, true);
    Modul* summary = fetchLoaded(screens.summary);

    // Every player whose title changed hears of it; empty slots in between are skipped, and so
    // is a slot its player left during the mission: the title now is another's, or nobody's.
    std::vector<Tolm::WString> notices;
    for (int p = 0; p < kPlayers; ++p) {
        // The slot was empty when the level started, so there is no earlier title to compare, even
        // if somebody has joined since.
        if (rankTitles[p].empty()) continue;
        const PlayerInfo& player = game.players[p];
        if (player.active == 0 || rankHolders[p] != std::make_pair(player.profile.slot, player.profile.name)) continue;
        const Tolm::WString title = currentRankTitle(p);
        if (title == rankTitles[p]) continue;
        const PlayerProfile& profile = player.profile;
        const Tolm::WString playerName = profile.slot < 0 ? text(u"Gosc") : profile.name;
        const Tolm::WString info = text(u"NewRank Info");
        std::vector<Tolm::WString> slices;
        Tolm::WString notice;
        // The translated text may name the player or the rank first, so both orders are tried. The
        // slices are the pieces around the two tags: "Bravo <player>, you are <rank>!" gives
        // "Bravo ", ", you are " and "!", and the values are put back between them.
        if (Tolm::matchWidePattern(info, u"*<player>*<rank>*", slices))
            notice = slices[0] + playerName + slices[1] + title + slices[2];
        else if (Tolm::matchWidePattern(info, u"*<rank>*<player>*", slices))
            notice = slices[0] + title + slices[1] + playerName + slices[2];
        notices.push_back(notice);
    }
    if (!notices.empty()) screens.setRankUpNotices(notices);

    // Read before selectNextMission moves the selection; the armory points below go by the mission
    // just finished.
    missionId = screens.currentMissionId();
    screens.selectNextMission();
    int position = campaignPosition(campaignOrder, missionId);
    if (position < 0) position = missionId;
    const auto missionAt = [&](int at) {
        // A position outside the list gives -1, so asking for the neighbour of the first or last
        // mission does not read past the ends.
        return at >= 0 && static_cast<size_t>(at) < campaignOrder.size() ? campaignOrder[static_cast<size_t>(at)] : -1;
    };
    for (PlayerInfo& player : game.players) {
        if (player.active == 0) continue;
        // The points come from the profile file, up to the int's limit.
        int64_t owned = player.profile.armoryPoints;
        // A slot with both type and level at -1 is empty; the others are points already spent.
        // With 3 unspent points and 8 upgrades, owned is 11.
        for (const Upgrade& upgrade : player.profile.upgrades)
            if (!(upgrade.type == -1 && upgrade.level == -1)) ++owned;
        if (owned > kMostArmory) continue;
        // Missions count in pairs of positions, 0 with 1, 2 with 3, and a point is earned when the
        // partner is completed too: finishing position 5 looks at 4, finishing 4 looks at 5. The
        // finished mission's own mark was set by bookOutcome. On the even side the mission id must
        // also be below twice the campaign length less 2: with 10 missions per campaign, 17 passes
        // and 18 does not.
        const bool earned = position % 2 == 1 ? completed(player.profile, missionAt(position - 1))
                                              : missionAt(position) < 2 * Tolm::missionsPerCampaign - 2 &&
                                                    completed(player.profile, missionAt(position + 1));
        if (!earned) continue;
        ++player.profile.armoryPoints;
        // Saved at once, as the victory is: the game may be left from the summary or the armory.
        player.profile.save();
    }

    // Cleared before the summary runs, so that an answer which sets no state below leaves it
    // empty, and update then ends the whole flow with kResultBye.
    state.clear();
    const Tolm::WString s = summary->run(this, true, false);
    if (s == kResultMainPlayerChanged) {
        state = kStateMainScreen;
        return;
    }
    const int next = screens.currentMissionId();
    for (int p = 0; p < kPlayers; ++p) {
        PlayerInfo& player = game.players[p];
        if (player.active == 0) continue;
        // Reset only after the summary has closed, so the mission's counters are still in place
        // while it is up.
        player.mission = MissionRecord{};
        if (player.profile.armoryPoints > 0) pendingUpgradePlayers.push_back(p);
    }
    // Players with points to spend come first, whatever the summary answered; otherwise only
    // kResultPlay goes on. A next mission of -1 means that none follows, so both branches avoid
    // the briefing: the last variant of the upgrade state also leads to the missions list.
    if (!pendingUpgradePlayers.empty())
        state = next == -1 ? kStateLastAfterLevelRanUp : kStateAfterLevelRanUp;
    else if (s == kResultPlay)
        state = next == -1 ? kStateMissionsList : kStateMissionDebrif;
}
