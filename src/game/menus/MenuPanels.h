#pragma once
// The panels the menu screens fade and draw for one another. While a screen takes over it
// lowers the panel values of the screens it replaces and keeps drawing their panels until those
// reach 0, so panels cross-fade from one screen into the next. A screen reaches the others'
// values and drawers through this table rather than through their classes; each screen fills
// its own entries. An entry left empty (or answering null) is a panel that is not there: its
// value reads 0, lowering and setting it do nothing and its drawer draws nothing.
//
// Main thread only.
#include <functional>

class LayoutGUI;

struct MenuPanels {
    // The address of a screen's panel value (0..1), or null.
    using Value = std::function<float*()>;
    using Drawer = std::function<void()>;
    using AlphaDrawer = std::function<void(float alpha)>;

    // Main menu: the logo panel and its statistics panel; the black stripe and short statistics
    // that most screens draw.
    Value mainMenuVisibility;
    Value mainMenuStatistics;
    Drawer drawLogoPanel;
    AlphaDrawer drawBlackStripe;
    AlphaDrawer drawProfileShortStats;

    // Missions list: the list and its statistics panel, and its layout (the mission canvases
    // that the briefing fades).
    Value missionsListVisibility;
    Value missionsListStatistics;
    Drawer drawMissionTable;
    std::function<LayoutGUI*()> missionsListLayout;

    // Upgrade tree: its two panel values and its panel.
    Value upgradeTreePanel;
    Value upgradeTreeSecondPanel;
    Drawer drawUpgradePanel;

    // Briefing: the description panel.
    Value briefingVisibility;
    Drawer drawDescriptionPanel;

    // Mission summary: the player table.
    Value summaryVisibility;
    Drawer drawPlayerTable;

    // Hall of fame and ranks: the table of each.
    Value hallOfFameVisibility;
    Drawer drawHallOfFameTable;
    Value ranksVisibility;
    Drawer drawRankTable;

    // Options: the panel's position and the page's visibility, and the page.
    Value optionsPanelPosition;
    Value optionsPageVisibility;
    Drawer drawOptionsPage;
};

// The table the screens use.
MenuPanels& menuPanels();

// The value, 0 when the panel is not there.
float panelValue(const MenuPanels::Value& value);
// Lowers the value by step, not below 0; answers the value after the step.
float lowerPanel(const MenuPanels::Value& value, float step);
void setPanel(const MenuPanels::Value& value, float to);
void drawPanel(const MenuPanels::Drawer& drawer);
void drawPanel(const MenuPanels::AlphaDrawer& drawer, float alpha);
