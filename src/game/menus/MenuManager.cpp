/*
 * Implements the menu manager's loading, its modal run and the three animator registries. A screen
 * registers its elements when it starts, then sends its records in or out by direction. The update
 * and draw passes walk the records of all registered screens, so elements of a screen that has
 * been left can finish moving under the next one. Registering the same elements again swaps in
 * fresh element pointers and keeps each record's progress.
 */
#include "game/menus/MenuManager.h"

#include <cstdio>

#include "audio/manager/SoundCategory.h"
#include "audio/manager/SoundManager.h"
#include "audio/manager/SoundRequest.h"
#include "engine/core/Log.h"
#include "game/gui/ElementGUI.h"
#include "game/gui/LayoutGUI.h"
#include "game/gui/guiCanvas.h"
#include "game/level/Level.h"
#include "game/menus/LevelFades.h"
#include "game/menus/MenuScreens.h"
#include "game/shell/Campaigns.h"
#include "app/Program.h"

namespace {

// An unset getter gives null, since calling an empty std::function would throw. Passing false asks
// for the screen itself, which is made if it does not exist yet.
Modul* entered(const MenuScreens::Getter& getter) { return getter ? getter(false) : nullptr; }

}  // namespace

menuManagerModul::menuManagerModul() {
    // Normal entries come first and the hard ones follow, so a hard entry's position is its own
    // index plus the number of normal ones: after 10 normal entries, the first hard one sits at
    // 10.
    campaignOrder = Tolm::normalCampaignOrder;
    campaignOrder.insert(campaignOrder.end(), Tolm::hardCampaignOrder.begin(), Tolm::hardCampaignOrder.end());
}

void menuManagerModul::loadResources() {
    if (blackImage == nullptr) blackImage = loadImage("data/black.png", false);
    SoundRequest request;
    request.name = "ost/menu.ogg";
    request.category = kSoundMusic;
    request.loadFlags = SoundRequest::kStreamed;
    menuMusic = SoundManager::instance()->getSound(request);
    Tolm::printLine("menumanager - START");
}

void menuManagerModul::start() {
    MenuScreens& screens = menuScreens();
    for (const MenuScreens::Getter* getter :
         {&screens.mainMenu, &screens.hallOfFame, &screens.missionsList, &screens.briefing, &screens.ranks,
          &screens.upgradeTree, &screens.summary, &screens.achievements}) {
        if (Modul* screen = entered(*getter)) screen->enter();
    }
    state = kStateMainScreen;
    // A progress of 1 means arrived. updateSlideAnimators compares the first target with 0.99, so
    // it reports the frame as arrived even before any transition has begun.
    for (FrameTarget& target : frameTargets) target.progress = 1.0f;
}

Tolm::WString menuManagerModul::run(Modul*, bool withParentDrawn, bool withParentUpdated) {
    presentUntilLoaded();
    Tolm::WString answer = Modul::run(nullptr, withParentDrawn, withParentUpdated);
    unload();
    // The unload gave the black image back: the next load must request it again, not keep
    // drawing the released one.
    blackImage = nullptr;
    return answer;
}

void menuManagerModul::waitUntilLoaded(Modul& screen) { screen.presentUntilLoaded(); }

Tolm::WString menuManagerModul::runWhenLoaded(Modul& screen, bool withParentDrawn, bool withParentUpdated) {
    waitUntilLoaded(screen);
    // The call names Modul::run to skip virtual dispatch. A screen whose own run forwards here, as
    // newMissionSummary does, would otherwise be entered again and recurse without end.
    return screen.Modul::run(nullptr, withParentDrawn, withParentUpdated);
}

void menuManagerModul::setCurrentLevel(int number) {
    std::printf("SETOWANIE LEVELU %d \n", number);
    // Levels are numbered from 1 and indexed from 0. Level 7 gives index 6 and the folder
    // data/levels/level07/; level 12 gives index 11 and data/levels/level12/.
    Tolm::currentLevelIndex = number - 1;
    char folder[64];
    std::snprintf(folder, sizeof folder, number <= 9 ? "data/levels/level0%d/" : "data/levels/level%d/", number);
    if (Level::Level* level = menuScreens().level(false)) {
        level->setLevel(folder, Tolm::currentLevelIndex);
        level->setMenus(&levelFades());
    }
}

// --- Registries.

void menuManagerModul::setStaggerAnimators(Modul* screen, const std::vector<StaggerAnimator>& list) {
    // The first registration copies the list whole. Later ones replace button pointers by
    // position, so progress and direction carry on and the list's order must stay the same between
    // calls. With 3 records kept and 5 given, the last 2 get no record.
    auto found = staggerAnimators.find(screen);
    if (found == staggerAnimators.end()) {
        staggerAnimators[screen] = list;
        return;
    }
    // The screens always register the same elements; a shorter list refreshes what it has.
    std::vector<StaggerAnimator>& kept = found->second;
    for (size_t i = 0; i < kept.size() && i < list.size(); ++i) kept[i].button = list[i].button;
}

void menuManagerModul::setSlideAnimators(Modul* screen, const std::vector<SlideAnimator>& list) {
    // Indexing makes an empty list for a new screen, which is then replaced because the sizes
    // differ. Unlike in the other two registries, a changed count here replaces the records and
    // their progress with them.
    std::vector<SlideAnimator>& kept = slideAnimators[screen];
    if (kept.size() != list.size()) {
        kept = list;
        return;
    }
    for (size_t i = 0; i < kept.size(); ++i) kept[i].button = list[i].button;
}

void menuManagerModul::setFadeAnimators(Modul* screen, const std::vector<FadeAnimator>& list) {
    auto found = fadeAnimators.find(screen);
    if (found == fadeAnimators.end()) {
        fadeAnimators[screen] = list;
        return;
    }
    std::vector<FadeAnimator>& kept = found->second;
    for (size_t i = 0; i < kept.size() && i < list.size(); ++i) kept[i].canvas = list[i].canvas;
}

namespace {

// Direction 0 is idle. A request for 1 leaves a record at -1 alone, while 0 and -1 are written to
// every record. From directions {0, -1}, a request for 1 gives {1, -1} and a request for -1 gives
// {-1, -1}.
template <class Record>
void setDirection(std::vector<Record>& records, int direction) {
    for (Record& record : records)
        if (direction != 1 || record.direction == 0) record.direction = direction;
}

}  // namespace

void menuManagerModul::setStaggerDirection(Modul* screen, int direction) {
    auto found = staggerAnimators.find(screen);
    if (found != staggerAnimators.end()) setDirection(found->second, direction);
}

void menuManagerModul::setSlideDirection(Modul* screen, int direction) {
    auto found = slideAnimators.find(screen);
    if (found != slideAnimators.end()) setDirection(found->second, direction);
}

void menuManagerModul::setFadeDirection(Modul* screen, int direction, int index) {
    auto found = fadeAnimators.find(screen);
    if (found == fadeAnimators.end()) return;
    std::vector<FadeAnimator>& records = found->second;
    // Fades skip the idle test of setDirection, so 1 also turns round a canvas whose direction is
    // -1.
    if (index == -1) {
        for (FadeAnimator& record : records) record.direction = direction;
    } else if (index >= 0 && static_cast<size_t>(index) < records.size()) {
        records[static_cast<size_t>(index)].direction = direction;
    }
}

// A screen with no records counts as finished, so a caller waiting on it is not held up. Otherwise
// one record short of 1 is enough to answer false.
bool menuManagerModul::staggerAnimationDone(Modul* screen) const {
    auto found = staggerAnimators.find(screen);
    if (found == staggerAnimators.end()) return true;
    for (const StaggerAnimator& record : found->second)
        if (record.progress < 1.0f) return false;
    return true;
}

// With the entry gone, the next setFadeAnimators copies its list whole, including that list's own
// progress and direction.
void menuManagerModul::removeFadeAnimators(Modul* screen) { fadeAnimators.erase(screen); }

void menuManagerModul::updateStaggerAnimators() {
    for (auto& [screen, records] : staggerAnimators)
        for (StaggerAnimator& record : records) record.update();
}

void menuManagerModul::updateFadeAnimators() {
    for (auto& [screen, records] : fadeAnimators)
        for (FadeAnimator& record : records) record.update();
}

void menuManagerModul::updateSlideAnimators(Modul* currentScreen) {
    // The first target alone stands for the whole frame, so this relies on the targets advancing
    // together.
    const bool frameArrived = frameTargets[0].progress > 0.99f;
    for (auto& [screen, records] : slideAnimators)
        for (SlideAnimator& record : records) record.update(screen == currentScreen, frameArrived);
}

// Screens are drawn in the map's order, which is that of their pointers and not the order in which
// they were opened, so overlapping elements of two screens have no order to rely on.
void menuManagerModul::drawStaggerAnimators() {
    for (auto& [screen, records] : staggerAnimators)
        for (StaggerAnimator& record : records) record.draw();
}

void menuManagerModul::drawSlideAnimators() {
    for (auto& [screen, records] : slideAnimators)
        for (SlideAnimator& record : records) record.draw();
}

void menuManagerModul::drawFadeAnimators() {
    for (auto& [screen, records] : fadeAnimators)
        for (FadeAnimator& record : records) record.draw();
}
