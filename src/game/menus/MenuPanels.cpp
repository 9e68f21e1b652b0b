/*
 * Fills and serves the table through which menu screens reach one another's panel values and
 * drawers. Each default entry is a lambda that looks its screen up at the moment of the call, and
 * the helper functions wrap the entries so that callers need no test for an empty one. A screen
 * taking over calls lowerPanel at each update and draws the other panel while panelValue is above
 * 0, as the mission summary does with the upgrade tree.
 */
#include "game/menus/MenuPanels.h"

#include "game/menus/Briefing.h"
#include "game/menus/MainMenu.h"
#include "game/menus/MissionSummary.h"
#include "game/menus/MissionsList.h"
#include "game/menus/Options.h"
#include "game/menus/profile/HallOfFame.h"
#include "game/menus/profile/RanksScreen.h"
#include "game/menus/profile/UpgradeTree.h"

namespace {

MenuPanels defaultPanels() {
    MenuPanels panels;
    // The address is asked for on each call and not stored, so it stays right when a screen is
    // deleted and made anew. The lookup makes a screen that does not exist yet, so even reading a
    // value can construct one.
    panels.briefingVisibility = [] { return &newMissionDebrif::instance()->descriptionVisibility; };
    panels.drawDescriptionPanel = [] { newMissionDebrif::instance()->drawDescriptionPanel(); };
    panels.summaryVisibility = [] { return &newMissionSummary::instance()->panelVisibility; };
    panels.drawPlayerTable = [] { newMissionSummary::instance()->drawPlayerTable(); };
    panels.optionsPanelPosition = [] { return &newOptions::instance()->panelPosition; };
    panels.optionsPageVisibility = [] { return &newOptions::instance()->pageVisibility; };
    panels.drawOptionsPage = [] { newOptions::instance()->drawPage(); };
    panels.upgradeTreePanel = [] { return &newUpgradeTree::instance()->panelVisibility; };
    panels.upgradeTreeSecondPanel = [] { return &newUpgradeTree::instance()->treeFade; };
    panels.drawUpgradePanel = [] { newUpgradeTree::instance()->drawPanel(); };
    panels.hallOfFameVisibility = [] { return &newHallOfFame::instance()->panelVisibility; };
    panels.drawHallOfFameTable = [] { newHallOfFame::instance()->drawTable(); };
    panels.ranksVisibility = [] { return &newRanks::instance()->panelVisibility; };
    panels.drawRankTable = [] { newRanks::instance()->drawRankTable(); };
    panels.mainMenuVisibility = [] { return &newMainMenuModul::instance()->panelVisibility; };
    panels.mainMenuStatistics = [] { return &newMainMenuModul::instance()->statsPanelValue; };
    panels.drawLogoPanel = [] { newMainMenuModul::instance()->drawLogoPanel(); };
    panels.drawBlackStripe = [](float alpha) { newMainMenuModul::instance()->drawBlackStripe(alpha); };
    panels.drawProfileShortStats = [](float alpha) { newMainMenuModul::instance()->drawProfileShortStats(alpha); };
    panels.missionsListVisibility = [] { return &newMissionsList::instance()->panelVisibility; };
    panels.missionsListStatistics = [] { return &newMissionsList::instance()->statsPanelValue; };
    panels.drawMissionTable = [] { newMissionsList::instance()->drawMissionTable(); };
    panels.missionsListLayout = [] { return &newMissionsList::instance()->layout; };
    return panels;
}

}  // namespace

MenuPanels& menuPanels() {
    // Built on the first call and kept from then on. The reference lets a caller replace entries,
    // and later calls see the change.
    static MenuPanels panels = defaultPanels();
    return panels;
}

float panelValue(const MenuPanels::Value& value) {
    const float* at = value ? value() : nullptr;
    return at != nullptr ? *at : 0.0f;
}

float lowerPanel(const MenuPanels::Value& value, float step) {
    // With step 0.025, a value of 0.5 becomes 0.475, while 0.01 would reach -0.015 and is held at
    // 0. A value already at 0 or below is returned untouched.
    float* at = value ? value() : nullptr;
    if (at == nullptr) return 0.0f;
    if (*at > 0.0f) {
        *at -= step;
        if (*at < 0.0f) *at = 0.0f;
    }
    return *at;
}

void setPanel(const MenuPanels::Value& value, float to) {
    if (float* at = value ? value() : nullptr) *at = to;
}

void drawPanel(const MenuPanels::Drawer& drawer) {
    // An empty std::function throws when called, so this test is what makes an unset entry draw
    // nothing.
    if (drawer) drawer();
}

void drawPanel(const MenuPanels::AlphaDrawer& drawer, float alpha) {
    if (drawer) drawer(alpha);
}
