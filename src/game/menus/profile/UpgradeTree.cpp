/*
 * Runs the screen on which a player spends profile points on the tiers of several branches, or
 * takes the spent points back. The profile's owned pairs and point count decide everything shown:
 * the state of each slot is worked out from them again rather than stored. show binds the player
 * and runs the screen; from then on update reads input and changes the profile, while render
 * draws. A purchase or reset sets dirty, and the next update moves the focus to match. Slot clicks
 * are read before the layout is updated at the end of a tick, so they date from the tick before.
 */
#include "game/menus/profile/UpgradeTree.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/Program.h"
#include "engine/math/SaturatingInt.h"
#include "game/gui/ElementAccess.h"
#include "game/gui/guiButton.h"
#include "game/gui/guiCanvas.h"
#include "game/gui/guiLabel.h"
#include "game/menus/LayoutElements.h"
#include "game/menus/MenuElements.h"
#include "game/menus/MenuManager.h"
#include "game/menus/MenuPanels.h"
#include "game/menus/profile/ScreenCommon.h"
#include "game/menus/profile/ScreenElements.h"
#include "game/shell/GuiState.h"
#include "game/shell/PlayerControls.h"
#include "game/shell/ScreenResults.h"
#include "game/state/GameState.h"
#include "startup/EngineStatics.h"

using namespace Elements;
using namespace ProfileScreens;

namespace {

// At this step the panel needs about 40 ticks to go from 0 to 1.
constexpr float kPanelStep = 0.025f;
constexpr float kStatsStep = 0.0125f;
constexpr float kTreeFadeStep = 1.0f / 60.0f;
// The pairs every profile owns from the start; a reset keeps them and refunds the rest.
constexpr Upgrade kStarterPairs[] = {{1, 1}, {3, 1}};
// Marks a free place in the profile's fixed array of pairs: buy looks for it and resetTree fills
// with it.
constexpr Upgrade kEmptyPair{-1, -1};

// Branch 2, tier 3 gives 23, the ending of that slot's element names and text keys. Tiers must
// stay below 10: branch 1, tier 11 would give 21, the same as branch 2, tier 1.
Tolm::WString suffix(int branch, int tier) { return number(branch * 10 + tier); }

// Guards the index into kTiers, so the branch is tested first. Pairs from a profile may be empty
// (-1, -1), and nextTier can answer one past a branch's last tier; both fail here.
bool inTree(int branch, int tier) {
    return branch >= 1 && branch <= newUpgradeTree::kBranches && tier >= 1 &&
           tier <= newUpgradeTree::kTiers[branch - 1];
}

// Branch and tier must both match: {1, 1} is a starter, {1, 2} was bought.
bool isStarter(const Upgrade& pair) {
    return std::find(std::begin(kStarterPairs), std::end(kStarterPairs), pair) != std::end(kStarterPairs);
}

}  // namespace

newUpgradeTree::newUpgradeTree() { name = "newUpgradeTree"; }

// Answers the live profile, so changes through the reference take effect at once. A player index
// outside the range gets the default player's profile.
PlayerProfile& newUpgradeTree::profile() {
    GameState& game = *GameState::instance();
    return player >= 0 && player < GameState::kPlayers ? game.players[player].profile : game.defaultPlayer.profile;
}

// Goes by the highest owned tier, not by how many are owned, and answers 1 for a branch with none.
// For a finished branch the answer lies past its last tier, so callers check it with inTree or
// compare it with a real tier.
int newUpgradeTree::nextTier(const PlayerProfile& owner, int branch) {
    int highest = 0;
    for (const Upgrade& pair : owner.upgrades)
        if (pair.type == branch) highest = std::max(highest, pair.level);
    return highest + 1;
}

// Each bought pair is worth one point. With {1, 1}, {3, 1}, {1, 2}, {2, 1} and 1 point, two pairs
// count as bought, so the profile ends with the two starters and 3 points.
void newUpgradeTree::resetTree(PlayerProfile& owner) {
    // Only bought tiers come back: a profile without the starter pairs gets nothing for them.
    int bought = 0;
    // The count must be taken before the fill below wipes the pairs.
    for (const Upgrade& pair : owner.upgrades)
        if (pair != kEmptyPair && !isStarter(pair)) ++bought;
    owner.upgrades.fill(kEmptyPair);
    owner.upgrades[0] = kStarterPairs[0];
    owner.upgrades[1] = kStarterPairs[1];
    // The points come from the profile file, up to the int's limit.
    owner.armoryPoints = Tolm::saturatingInt(static_cast<double>(owner.armoryPoints) + bought);
}

// The parent argument is ignored and null is passed on. The player must be set before profile() is
// asked, and the earlier main player is put back once the run has answered.
Tolm::WString newUpgradeTree::show(int shownPlayer, Modul*, bool withParentDrawn, bool withParentUpdated) {
    GameState& game = *GameState::instance();
    const int previous = game.mainPlayerIndex;
    game.setMainPlayer(shownPlayer);
    player = shownPlayer;
    PlayerProfile& owner = profile();
    owner.armoryScreenFlags[0] = owner.armoryScreenFlags[1] = 1;
    presentUntilLoaded();
    const Tolm::WString answer = Modul::run(nullptr, withParentDrawn, withParentUpdated);
    game.setMainPlayer(previous);
    return answer;
}

void newUpgradeTree::loadResources() {
    std::printf("upgrade tree - START\n");
    layout.load("data/menu/new/upgradeTree/");
    cursor = loadImage("data/menu/cursor.png", false);
    layout.loadAll(this);
    std::printf("upgrade tree - END\n");
}

void newUpgradeTree::start() {
    treeFade = 0.0f;
    selectHeld = 0;
    // Makes the first update run rebuild, which picks the starting focus because no slot is
    // selected yet.
    dirty = 1;
    selectedSlot = nullptr;
    layout.resetAll();
    refreshHints();
    layout.showAll(0);
    lastDeviceType = mainPlayerDeviceType();
    hide(layout, u"CANVAS_ProfileShortStatsBG");
    setText(layout, u"LABEL_UpgradeTreeInfo", text(u"UpgradeTree Info"), 1, 0);
    setText(layout, u"LABEL_Header", text(u"Upgrade Tree"), 1, 1);
    setText(layout, u"LABEL_ProfileName", profile().name, 1, 1);
    setText(layout, u"LABEL_description", u"", 1, 0);
    // Without the frame rectangles the shared frame stays where it stands.
    if (hasFrameHelpers(layout, "newUpgradeTree")) menuManagerModul::instance()->beginFrameTransition(layout, {-3.0f, 3.0f, 3.0f});
    // update reads the back, reset and select buttons only once this has climbed to 1.
    panelVisibility = 0.0f;
    registerAnimators(this, layout, {u"BTN_SELECT", u"BTN_RESET", u"BTN_BACK"}, {u"CANVAS_BG"});
}

// Select is left disabled here. Only buy enables it, when the last point goes in rank-up mode
// without a pad.
void newUpgradeTree::refreshHints() {
    for (const char16_t* name : {u"BTN_RESET", u"BTN_SELECT", u"BTN_BACK"})
        if (guiButton* b = button(layout, name)) b->disable();
    const bool pad = focusMode();
    setCaption(layout, u"BTN_SELECT", text(pad ? u"X360_Select" : u"PC_Select"));
    setCaption(layout, u"BTN_RESET", text(pad ? u"X360_Reset" : u"PC_Reset"));
    setCaption(layout, u"BTN_BACK", text(pad ? u"X360_Back" : u"PC_Back"));
    for (const char16_t* name : {u"BTN_BACK", u"BTN_RESET"})
        if (guiButton* b = button(layout, name)) b->enable();
}

// Works in three passes, each overriding the one before: every slot blocked, then owned tiers
// upgraded, then the next tier of each branch for sale if a point is left. With {1, 1}, {3, 1} and
// 1 point, slots 11 and 31 show as upgraded, and 12, 21 and 32 get buttons where those tiers
// exist.
void newUpgradeTree::applySlotStates(float alpha) {
    const PlayerProfile& owner = profile();
    const auto place = [&](int branch, int tier, bool showButton, float upgraded, float blocked) {
        const Tolm::WString bt = suffix(branch, tier);
        if (guiButton* slot = button(layout, u"BTN_Slot" + bt)) {
            if (showButton) {
                slot->show(0);
                slot->setAlphaAndOffset(alpha, ElementGUI::kKeepOffset, 0.0f);
                slot->enable();
            } else {
                slot->hide(0);
                slot->disable();
            }
        }
        setAlpha(layout, u"CANVAS_Upgraded" + bt, upgraded);
        setAlpha(layout, u"CANVAS_Blocked" + bt, blocked);
    };
    for (int branch = 1; branch <= kBranches; ++branch)
        for (int tier = 1; tier <= kTiers[branch - 1]; ++tier) {
            setText(layout, u"LABEL_Slot" + suffix(branch, tier), text(u"Tree Option " + suffix(branch, tier)), 0, 1);
            place(branch, tier, false, 0.0f, alpha);
        }
    // Empty pairs and pairs outside the tree are skipped, as they have no slot.
    for (const Upgrade& pair : owner.upgrades)
        if (inTree(pair.type, pair.level)) place(pair.type, pair.level, false, alpha, 0.0f);
    if (owner.armoryPoints >= 1)
        for (int branch = 1; branch <= kBranches; ++branch) {
            const int tier = nextTier(owner, branch);
            if (inTree(branch, tier)) place(branch, tier, true, 0.0f, 0.0f);
        }
    setText(layout, u"LABEL_ArmoryPoints", text(u"ArmoryPoints") + u" " + number(owner.armoryPoints), 1, 1);
}

// Brings focus in line with the profile after a purchase or reset. A selected slot that can still
// take focus keeps it; otherwise it goes to the first branch that has a focusable slot, or to
// none.
void newUpgradeTree::rebuild() {
    // Must come first, so that canFocus below is asked of buttons already shown or hidden for the
    // current profile.
    applySlotStates(treeFade);
    // The first focusable slot of each branch, in tier order.
    guiButton* firsts[kBranches] = {};
    std::vector<guiButton*> slots;
    for (int branch = 1; branch <= kBranches; ++branch)
        for (int tier = 1; tier <= kTiers[branch - 1]; ++tier) {
            guiButton* slot = button(layout, u"BTN_Slot" + suffix(branch, tier));
            if (slot == nullptr) continue;
            slots.push_back(slot);
            if (firsts[branch - 1] == nullptr && slot->canFocus()) firsts[branch - 1] = slot;
        }
    if (selectedSlot != nullptr && !selectedSlot->canFocus()) selectedSlot = nullptr;
    // Focus is cleared everywhere before it is given, so that one slot at most holds it.
    for (guiButton* slot : slots)
        if (slot->isFocused()) slot->setFocused(false);
    if (selectedSlot == nullptr)
        for (guiButton* first : firsts)
            if (first != nullptr) {
                selectedSlot = first;
                break;
            }
    if (selectedSlot != nullptr) selectedSlot->setFocused(true);
    // Links the branches up and down, skipping those with nothing to focus. If branch 2 is
    // finished, down from branch 1 leads to branch 3 and up from 3 leads back to 1; the outermost
    // ones get null.
    for (int branch = 0; branch < kBranches; ++branch) {
        guiButton* slot = firsts[branch];
        if (slot == nullptr) continue;
        guiButton* above = nullptr;
        for (int b = branch - 1; b >= 0 && above == nullptr; --b) above = firsts[b];
        guiButton* below = nullptr;
        for (int b = branch + 1; b < kBranches && below == nullptr; ++b) below = firsts[b];
        slot->setFocusUp(above);
        slot->setFocusDown(below);
    }
}

// Statistics go first: the matching visibility is lowered only once the statistics value is below
// 0.5.
void newUpgradeTree::lowerNeighbours() {
    const MenuPanels& panels = menuPanels();
    if (lowerPanel(panels.mainMenuStatistics, kStatsStep) < 0.5f) lowerPanel(panels.mainMenuVisibility, kPanelStep);
    lowerPanel(panels.summaryVisibility, kPanelStep);
    lowerPanel(panels.briefingVisibility, kPanelStep);
    if (lowerPanel(panels.missionsListStatistics, kStatsStep) < 0.5f)
        lowerPanel(panels.missionsListVisibility, kPanelStep);
}

void newUpgradeTree::update() {
    const int device = mainPlayerDeviceType();
    if (device != lastDeviceType) refreshHints();
    lastDeviceType = device;
    if (dirty != 0) {
        dirty = 0;
        rebuild();
    }
    // The latch set by buy opens only when the button is up, so holding it down buys one tier, not
    // a run of them as focus moves along the branch.
    if (focusMode() && selectHeld != 0 && !PlayerControls::instance()->isDown(kGuiMainPlayer, kButtonSelect)) selectHeld = 0;
    GameState::instance()->updatePlayers(this);
    lowerNeighbours();
    menuManagerModul& menus = *menuManagerModul::instance();
    if (panelVisibility >= 0.25f) {
        menus.setFadeDirection(this, 1, -1);
        menus.setStaggerDirection(this, 1);
        menus.setSlideDirection(this, 1);
    }
    Tolm::WString result;
    // Tested before this tick's step is added, so the buttons first count on the tick after the
    // panel is fully in.
    if (panelVisibility >= 1.0f) readButtons(result);
    panelVisibility = std::min(1.0f, panelVisibility + kPanelStep);
    // The tree starts to appear once the panel is past 0.6 and then takes about 60 ticks of its
    // own.
    if (panelVisibility > 0.6f) treeFade = std::min(1.0f, treeFade + kTreeFadeStep);

    bool described = false;
    for (int branch = 1; branch <= kBranches; ++branch)
        for (int tier = 1; tier <= kTiers[branch - 1]; ++tier) {
            const guiButton* slot = button(layout, u"BTN_Slot" + suffix(branch, tier));
            if (slot == nullptr) continue;
            // The first highlighted slot in branch and tier order supplies the description; any
            // later one is ignored.
            if (!described && slot->isHighlighted()) {
                described = true;
                setText(layout, u"LABEL_description", text(u"Tree Description " + suffix(branch, tier)), 1, 0);
            }
            if (slot->wasClicked() && selectHeld == 0) buy(branch, tier);
        }
    if (!described) setText(layout, u"LABEL_description", u"", 1, 0);

    menus.updateFrame();
    // Purchases and resets change the profile in memory, and it is saved here on the way out. The
    // layout gets no further update after finish.
    if (!result.empty()) {
        setAnimatorDirections(this, -1);
        profile().save();
        finish(result);
        return;
    }
    updateLayoutAndAnimators(this, layout);
}

// Owning {1, 1} with 1 point, buying branch 1, tier 2 stores {1, 2} in the first free place and
// leaves 0 points. On a pad the latch is set even when the purchase is then refused.
void newUpgradeTree::buy(int branch, int tier) {
    PlayerProfile& owner = profile();
    if (focusMode()) selectHeld = 1;
    // The click was made in the last tick's button pass; a reset read since then can have
    // taken the tier below away, and only a branch's next tier is for sale.
    if (tier != nextTier(owner, branch)) return;
    auto empty = std::find(owner.upgrades.begin(), owner.upgrades.end(), kEmptyPair);
    // Without a free place or a point nothing has been changed yet, so the profile stays whole.
    if (empty == owner.upgrades.end() || owner.armoryPoints < 1) return;
    *empty = {branch, tier};
    --owner.armoryPoints;
    // Focus moves up the branch. If that tier is not for sale, for instance because no points are
    // left, rebuild drops it and chooses another.
    selectedSlot = tier < kTiers[branch - 1] ? button(layout, u"BTN_Slot" + suffix(branch, tier + 1)) : nullptr;
    dirty = 1;
    if (rankUpMode == 0 || owner.armoryPoints != 0) return;
    // The last point spent: select is now the way on.
    if (focusMode()) {
        // A pad needs only the new caption, since readButtons takes its select press from the
        // controls and not from this button.
        setCaption(layout, u"BTN_SELECT", text(u"X360_Continue"));
    } else if (guiButton* select = button(layout, u"BTN_SELECT")) {
        select->enable();
        select->setCaption(text(u"PC_Continue"), 0, 1);
    }
}

// An empty result means stay. A changed main player ends the screen on either kind of device, even
// while frameMoving holds back the pad's own ways out.
void newUpgradeTree::readButtons(Tolm::WString& result) {
    const bool leaving = GameState::instance()->mainPlayerChanged != 0;
    if (!focusMode()) {
        if (leaving || clicked(layout, u"BTN_BACK") || clicked(layout, u"BTN_SELECT")) result = kResultBack;
        if (clicked(layout, u"BTN_RESET")) resetFromScreen();
        return;
    }
    if (leaving) result = kResultBack;
    if (mainPlayerPressed(kButtonBack) && frameMoving == 0) result = kResultBack;
    if (mainPlayerPressed(kButtonReset)) {
        // Takes focus off the highlighted slots before the reset, which may take them off sale;
        // rebuild gives it out again on the next update.
        for (int branch = 1; branch <= kBranches; ++branch)
            for (int tier = 1; tier <= kTiers[branch - 1]; ++tier) {
                guiButton* slot = button(layout, u"BTN_Slot" + suffix(branch, tier));
                if (slot == nullptr || !slot->isHighlighted()) continue;
                slot->setChecked(false);
                slot->setFocused(false);
            }
        resetFromScreen();
    }
    // Read after the reset, so points just refunded keep the screen open.
    if (mainPlayerPressed(kButtonSelect) && rankUpMode != 0 && profile().armoryPoints == 0 && frameMoving == 0) result = kResultBack;
}

// Also undoes the continue state that buy may have given select, as there may be points to spend
// again.
void newUpgradeTree::resetFromScreen() {
    resetTree(profile());
    dirty = 1;
    selectedSlot = nullptr;
    if (focusMode()) {
        setCaption(layout, u"BTN_SELECT", text(u"X360_Select"));
    } else if (guiButton* select = button(layout, u"BTN_SELECT")) {
        select->disable();
        select->setCaption(u"", 0, 1);
    }
}

void newUpgradeTree::drawPanel() {
    placePanel();
    layout.drawAll();
}

// The slot states are applied again on every draw because treeFade moves on without setting dirty.
// The profile name follows the panel instead, so it appears ahead of the tree.
void newUpgradeTree::placePanel() {
    applySlotStates(treeFade);
    setAlpha(layout, u"LABEL_ProfileName", panelVisibility);
    for (const char16_t* name : {u"CANVAS_Bar", u"CANVAS_Links", u"LABEL_Header", u"LABEL_ArmoryPoints",
                                 u"LABEL_UpgradeTreeInfo"})
        setAlpha(layout, name, treeFade);
}

// Neighbours on their way out are drawn until their values reach zero. The leading :: picks the
// free function; without it the name would mean this class's own drawPanel.
void newUpgradeTree::drawNeighbours() {
    const MenuPanels& panels = menuPanels();
    if (panelValue(panels.briefingVisibility) > 0.0f) ::drawPanel(panels.drawDescriptionPanel);
    if (panelValue(panels.summaryVisibility) > 0.0f) ::drawPanel(panels.drawPlayerTable);
    if (panelValue(panels.missionsListVisibility) > 0.0f || panelValue(panels.missionsListStatistics) > 0.0f)
        ::drawPanel(panels.drawMissionTable);
    if (panelValue(panels.mainMenuVisibility) > 0.0f || panelValue(panels.mainMenuStatistics) > 0.0f)
        ::drawPanel(panels.drawLogoPanel);
}

// The order sets what lies on top: fade animators, shared frame, this panel, then the neighbours
// still fading.
void newUpgradeTree::render() {
    menuManagerModul& menus = *menuManagerModul::instance();
    menus.drawFadeAnimators();
    const MenuPanels& panels = menuPanels();
    menus.drawFrame(panelValue(panels.mainMenuVisibility) > 0.0f || panelValue(panels.mainMenuStatistics) > 0.0f, 1.0f);
    drawPanel();
    drawNeighbours();
    drawScreenTail(cursor, true);
}
