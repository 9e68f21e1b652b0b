/*
 * Runs the mission briefing: it plays the mission's voice-over over lowered music while the title
 * slides in and the description fades in, then returns the player's choice. show wraps the whole
 * visit, setting up the sound before Modul::run and restoring it afterwards. loadResources must
 * have filled the layout pointers before start resets the screen. From then on update moves
 * descriptionVisibility, which controls both the drawing and when input is accepted, and keeps the
 * choice in pendingResult until the screen may finish.
 */
#include "game/menus/Briefing.h"

#include <array>
#include <cstdio>

#include "audio/manager/LanguageFlag.h"
#include "audio/manager/SoundCategory.h"
#include "audio/manager/SoundManager.h"
#include "audio/manager/SoundRequest.h"
#include "engine/core/Log.h"
#include "engine/files/FileSystem.h"
#include "engine/files/MatchPattern.h"
#include "engine/math/Matrix34.h"
#include "engine/strings/NumberText.h"
#include "game/gui/guiButton.h"
#include "game/gui/guiCanvas.h"
#include "game/gui/guiLabel.h"
#include "game/menus/Fade.h"
#include "game/menus/LayoutElements.h"
#include "game/menus/MenuAnimators.h"
#include "game/menus/MenuManager.h"
#include "game/menus/MenuPanels.h"
#include "game/menus/MenuScreens.h"
#include "game/menus/MissionSummary.h"
#include "game/shell/GuiState.h"
#include "game/shell/Localisation.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/ScreenResults.h"
#include "game/state/GameState.h"

namespace {

constexpr int kMainPlayer = -2;
// Added to the start delay once per update, so that delay counts updates, not measured time.
constexpr int kTickMs = 10;
constexpr int kFadeToBlackMs = 500;
// Added per update, so the description takes about 40 updates to go from 0 to 1.
constexpr float kRise = 0.025f;
// From this description visibility on the buttons come in.
constexpr float kAnimatorsFrom = 0.3f;
const char* const kScreen = "newMissionDebrif";

const Tolm::WString& text(Tolm::WStringView key) { return Tolm::localisation.text(key); }

bool freshPress(int button) {
    return PlayerControls::instance()->pressedNow(kMainPlayer, button);
}

int currentMissionId() {
    const MenuScreens& screens = menuScreens();
    // The getter is optional. Without it the id is -1, which gives mission number 0, as ids count
    // from 0 and the numbers in text keys and file names from 1.
    return screens.currentMissionId ? screens.currentMissionId() : -1;
}

int mainDeviceType() { return PlayerControls::instance()->deviceType(GameState::instance()->mainPlayerIndex); }

void setLabel(guiLabel* label, const Tolm::WString& value) {
    if (label != nullptr) label->setText(value, 1, 1, true);
}

}  // namespace

newMissionDebrif::newMissionDebrif() { name = kScreen; }

// Turns a paged text into one running text by cutting out the markers: "A<nextPage>B" becomes
// "AB", with nothing put between the pages. A text without a marker comes back unchanged.
Tolm::WString newMissionDebrif::joinPages(const Tolm::WString& source) {
    Tolm::WString joined;
    Tolm::WString rest = source;
    std::vector<Tolm::WString> parts;
    while (Tolm::matchWidePattern(rest, u"*<nextPage>*", parts)) {
        joined += parts[0];
        rest = parts[1];
        // Emptied so that the next match starts from a clean list and parts[0] and parts[1] belong
        // to it.
        parts.clear();
    }
    return joined + rest;
}

// Mission 7 gives "plot/story_07.ogg", or "plot/jp/story_07.ogg" when the language is Japanese and
// the listing has that file. A missing Japanese recording thus falls back to the common one.
std::string newMissionDebrif::voicePath(int missionNumber, bool japanese,
                                        const std::vector<Tolm::IFileSystem::DirEntry>& listing) {
    char file[32];
    // The name needs at most 22 bytes with its terminator, even for the longest int.
    std::snprintf(file, sizeof file, "story_%02d.ogg", missionNumber);
    if (japanese)
        for (const auto& entry : listing)
            if (entry.name == file) return std::string("plot/jp/") + file;
    return std::string("plot/") + file;
}

Tolm::WString newMissionDebrif::show(Modul*, bool resetPanels, bool withParentDrawn, bool withParentUpdated) {
    // Has to come first: plotListing, used below to pick the voice file, is filled by
    // loadResources.
    menuManagerModul::waitUntilLoaded(*this);
    // With the neighbouring panels at 0 the description starts rising at once. Without the reset,
    // updateTransition lowers them step by step and the description waits for the missions list to
    // go.
    if (resetPanels) {
        const MenuPanels& panels = menuPanels();
        for (const MenuPanels::Value* value :
             {&panels.upgradeTreePanel, &panels.upgradeTreeSecondPanel, &panels.mainMenuVisibility,
              &panels.missionsListStatistics, &panels.missionsListVisibility, &panels.summaryVisibility})
            setPanel(*value, 0.0f);
    }

    SoundManager& sounds = *SoundManager::instance();
    // Kept so that the player's own setting can be put back after the visit.
    const float musicVolume = sounds.categoryVolume(kSoundMusic);
    const float voiceVolume = sounds.categoryVolume(kSoundVoice);
    // The music level is taken from the voice level: a voice volume of 0.8 sets the music to 0.2.
    // If either is muted, the music is left alone.
    if (musicVolume > 0.0f && voiceVolume > 0.0f) sounds.setCategoryVolume(voiceVolume / 4.0f, kSoundMusic);
    // A voice still held from an earlier visit is released before the pointer is overwritten.
    if (voiceOver != nullptr) sounds.releaseSound(voiceOver, kSoundVoice);
    const std::string path = voicePath(currentMissionId() + 1, isJapaneseLanguage(), plotListing);
    voiceOver = sounds.getSound({path, kSoundVoice, SoundRequest::kStreamed, false});
    sounds.play(voiceOver, kSoundVoice, 1.0f, false, 1.0f);

    // The visit itself happens inside this call; everything after it undoes the sound set-up.
    const Tolm::WString answer = Modul::run(nullptr, withParentDrawn, withParentUpdated);

    sounds.stopCategories(kSoundVoice);
    if (voiceOver != nullptr) sounds.releaseSound(voiceOver, kSoundVoice);
    // Cleared so that the next show does not release the same sound again.
    voiceOver = nullptr;
    sounds.setCategoryVolume(musicVolume, kSoundMusic);
    sounds.updateListener(Tolm::Matrix34());
    return answer;
}

void newMissionDebrif::loadResources() {
    Tolm::printLine("mission debrif - START");
    layout.load(kFolder);
    cursorImage = loadImage("data/menu/cursor.png", false);
    layout.loadAll(this);
    // Remembered for start, which begins the frame transition only if the layout has the helpers.
    frameHelpers_ = hasFrameHelpers(layout, kScreen);
    Tolm::printLine("mission debrif - END");
    // The Japanese voice-overs lie in "jp/": only a file listed there is taken from it.
    plotListing.clear();
    if (isJapaneseLanguage()) Tolm::FileSystem::instance().listDirectory("data/sounds/plot/jp", plotListing);

    // An element may be absent from the layout, so the code here tests both button pointers for
    // null before using them.
    playButton_ = layoutElement<guiButton>(layout, u"BTN_PLAYMISSION", kScreen);
    backButton_ = layoutElement<guiButton>(layout, u"BTN_BACK", kScreen);
    header_ = layoutElement<guiLabel>(layout, u"LABEL_Header", kScreen);
    titleCanvas_ = layoutElement<guiCanvas>(layout, u"CANVAS_MissionTitle", kScreen);
    title_ = layoutElement<guiLabel>(layout, u"LABEL_MissionTitle", kScreen);
    descriptionBackground_ = layoutElement<guiCanvas>(layout, u"CANVAS_DescriptionBackground", kScreen);
    descriptionName_ = layoutElement<guiLabel>(layout, u"LABEL_DescriptionName", kScreen);
    descriptionText_ = layoutElement<guiLabel>(layout, u"LABEL_DescriptionText", kScreen);
}

void newMissionDebrif::start() {
    // Recorded here so that update refreshes the hints only when the device changes later.
    deviceType = mainDeviceType();
    descriptionVisibility = 0.0f;
    startDelayMs = 0;
    // A result left from the last visit would make update start leaving at once.
    pendingResult.clear();
    menuManagerModul& manager = *menuManagerModul::instance();
    if (frameHelpers_) manager.beginFrameTransition(layout, {});
    layout.resetAll();
    refreshHints();

    const int missionId = currentMissionId();
    const Tolm::WString number = Tolm::toWString(missionId + 1);
    setLabel(header_, text(u"Mission Debrif"));
    // The summary is told which mission is shown, so both screens refer to the same one.
    newMissionSummary::instance()->missionId = missionId;
    // The start-up's load starts the screen before any mission is picked (number 0), when there
    // is no mission to name: those texts are asked for without a miss.
    const auto missionText = [&](const Tolm::WString& key) -> const Tolm::WString& {
        return missionId >= 0 ? text(key) : Tolm::localisation.text(key, Tolm::Probe::MissionTextsBeforePick);
    };
    const Tolm::WString title = missionText(u"Mission " + number + u" Title");
    setLabel(title_, title);
    setLabel(descriptionName_, title);
    setLabel(descriptionText_, joinPages(missionText(u"Mission " + number + u" Info")));

    // Matches descriptionVisibility of 0, so nothing flashes up before the first
    // drawDescriptionPanel.
    setAlphaKeepOffset(descriptionBackground_, 0.0f);
    for (guiLabel* label : {header_, descriptionName_, descriptionText_}) setAlphaKeepOffset(label, 0.0f);
    layout.showAll(0);

    std::vector<SlideAnimator> slides;
    for (guiButton* button : {playButton_, backButton_}) {
        if (button == nullptr) continue;
        button->setAlphaAndOffset(0.0f, ElementGUI::kKeepOffset, 0.0f);
        slides.push_back({0, 0.0f, button, true});
    }
    manager.setSlideAnimators(this, slides);
    // The buttons hold still until updateTransition sets the direction to 1.
    manager.setSlideDirection(this, 0);

    // Without a mission there is no level canvas to look for in the missions list.
    if (missionId < 0) return;
    manager.removeFadeAnimators(this);
    const MenuPanels& panels = menuPanels();
    LayoutGUI* listLayout = panels.missionsListLayout ? panels.missionsListLayout() : nullptr;
    // The canvas belongs to the missions list's layout, not to this screen's: mission id 2 looks
    // for "CANVAS_Level3".
    auto* canvas = listLayout != nullptr ? layoutElement<guiCanvas>(*listLayout, u"CANVAS_Level" + number, kScreen)
                                         : nullptr;
    if (canvas == nullptr) return;
    manager.setFadeAnimators(this, {FadeAnimator(canvas)});
    manager.setFadeDirection(this, -1, -1);
}

void newMissionDebrif::update() {
    const int device = mainDeviceType();
    if (device != deviceType) refreshHints();
    deviceType = device;
    GameState::instance()->updatePlayers(this);
    // The description starts to rise only once the missions list has gone completely, so the two
    // do not overlap.
    if (panelValue(menuPanels().missionsListVisibility) <= 0.0f) {
        descriptionVisibility += kRise;
        if (descriptionVisibility > 1.0f) descriptionVisibility = 1.0f;
    }
    menuManagerModul& manager = *menuManagerModul::instance();
    manager.updateFrame();
    updateTransition();
    // Input counts only when the description is fully visible; a press during the fade-in does not
    // choose anything.
    if (descriptionVisibility >= 1.0f) readButtons();

    if (!pendingResult.empty()) {
        // Has to follow updateTransition, which sets these same directions to 1 in this very
        // update; otherwise the animators would never turn to leave.
        manager.setStaggerDirection(this, -1);
        manager.setSlideDirection(this, -1);
        manager.setFadeDirection(this, -1, -1);
        // Going back finishes in the same update, and the missions list, if its getter is set, is
        // told to turn its fade as well. Starting the mission first waits for startDelayMs to pass
        // kStartDelayMs and then fades to black. readButtons keeps running during that wait, so a
        // back press can still replace the start.
        if (pendingResult == kResultMissionList) {
            if (const MenuScreens::Getter& list = menuScreens().missionsList)
                manager.setFadeDirection(list(false), -1, -1);
            finish(pendingResult);
        } else if (startDelayMs > kStartDelayMs) {
            Fade::instance()->fadeOut(this, false, kFadeToBlackMs);
            finish(pendingResult);
        }
        if (pendingResult == kResultStart) startDelayMs += kTickMs;
    } else {
        // Runs only while no choice is pending, so the layout's elements stop being updated once
        // the player has decided.
        layout.updateAll();
    }
    manager.updateStaggerAnimators();
    manager.updateSlideAnimators(this);
    manager.updateFadeAnimators();
}

// Leaving is tested after starting, so it wins when both happen in one update. A change of the
// main player also counts as leaving, whichever input mode is active.
void newMissionDebrif::readButtons() {
    const bool leave = GameState::instance()->mainPlayerChanged != 0;
    if (guiFocusMode(-1) == kGuiPointerMode) {
        if (playButton_ != nullptr && playButton_->wasClicked()) pendingResult = kResultStart;
        if (leave || (backButton_ != nullptr && backButton_->wasClicked())) pendingResult = kResultMissionList;
        return;
    }
    // In this mode presses are ignored while the frame is moving; the pointer branch has no such
    // condition.
    if (freshPress(kButtonSelect) && frameMoving == 0) pendingResult = kResultStart;
    if (leave || (freshPress(kButtonBack) && frameMoving == 0)) pendingResult = kResultMissionList;
}

void newMissionDebrif::updateTransition() {
    const MenuPanels& panels = menuPanels();
    lowerPanel(panels.upgradeTreePanel, 0.025f);
    lowerPanel(panels.upgradeTreeSecondPanel, 0.025f);
    lowerPanel(panels.mainMenuVisibility, 0.02f);
    const float statistics = lowerPanel(panels.missionsListStatistics, 0.0125f);
    lowerPanel(panels.missionsListVisibility, 0.025f);
    // Once the statistics are below 0.5 the list is lowered a second time in the same update, by
    // 0.05 in total instead of 0.025.
    if (statistics < 0.5f) lowerPanel(panels.missionsListVisibility, 0.025f);
    lowerPanel(panels.summaryVisibility, 0.025f);
    // At kRise per update, 0.3 is reached after about 12 updates; until then the animators keep
    // the directions they had.
    if (descriptionVisibility < kAnimatorsFrom) return;
    menuManagerModul& manager = *menuManagerModul::instance();
    manager.setStaggerDirection(this, 1);
    manager.setSlideDirection(this, 1);
    manager.setFadeDirection(this, 1, -1);
}

// Neighbouring panels are still drawn here while they fade out, and skipped once their values
// reach 0. Two values share one drawing, so it stays until both are gone.
void newMissionDebrif::drawNeighbourPanels() {
    const MenuPanels& panels = menuPanels();
    if (panelValue(panels.missionsListStatistics) > 0.0f || panelValue(panels.missionsListVisibility) > 0.0f)
        drawPanel(panels.drawMissionTable);
    if (panelValue(panels.upgradeTreePanel) > 0.0f || panelValue(panels.upgradeTreeSecondPanel) > 0.0f)
        drawPanel(panels.drawUpgradePanel);
    if (panelValue(panels.summaryVisibility) > 0.0f) drawPanel(panels.drawPlayerTable);
}

// The order is the stacking: what is drawn later covers what came before, so the black bars lie
// over the panels and buttons, and the cursor comes last to stay on top.
void newMissionDebrif::render() {
    menuManagerModul& manager = *menuManagerModul::instance();
    manager.drawFadeAnimators();
    manager.drawFrame(false, 1.0f);
    drawDescriptionPanel();
    drawNeighbourPanels();
    const MenuPanels& panels = menuPanels();
    drawPanel(panels.drawBlackStripe, 1.0f);
    drawPanel(panels.drawProfileShortStats, 1.0f);
    manager.drawStaggerAnimators();
    manager.drawSlideAnimators();
    manager.drawBlackBars();
    GameState::instance()->drawOverlay();
    drawPlayerCursor(cursorImage, GameState::instance()->mainPlayerIndex);
}

void newMissionDebrif::drawDescriptionPanel() {
    const float v = descriptionVisibility;
    // The eased argument runs from 0.5 to 1, so only the second half of the curve is used. An
    // eased value of 0.5 puts the title 2 to the side, 0.75 puts it at 1, and 1 brings it to its
    // place.
    const float dx = 2.0f - 4.0f * (easeInOut(0.5f + 0.5f * v, 4.0f) - 0.5f);
    if (titleCanvas_ != nullptr) titleCanvas_->setOffset(dx, 0.0f);
    if (title_ != nullptr) title_->setOffset(dx, 0.0f);
    setAlphaKeepOffset(descriptionBackground_, v);
    for (guiLabel* label : {header_, descriptionName_, descriptionText_}) setAlphaKeepOffset(label, v);
    // Drawn after the offsets and alphas are set, so the layout shows this frame's visibility.
    layout.drawAll();
}

// Called by start and again when the main player's device changes, so the captions are looked up
// afresh each time. Both buttons end up enabled, whatever their state was before.
void newMissionDebrif::refreshHints() {
    const std::pair<guiButton*, const char16_t*> hints[] = {{playButton_, u"PC_PlayMission"},
                                                            {backButton_, u"PC_Back"}};
    for (const auto& [button, key] : hints) {
        if (button == nullptr) continue;
        button->disable();
        button->setCaption(text(key), 0, 1);
        button->enable();
    }
}
