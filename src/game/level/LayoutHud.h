#pragma once
// The level's HUD over its layout: element names address the layout's canvases and labels,
// helper names its rectangles. A name the layout lacks is passed over (the helper rectangle
// is then zero), so that a layout without an element draws without it.
#include "game/gui/LayoutGUI.h"
#include "game/level/LevelServices.h"

namespace Level {

class LayoutHud : public LevelHud {
public:
    explicit LayoutHud(LayoutGUI& layout) : layout_(layout) {}

    void resetAll() override { layout_.resetAll(); }
    void hideAll() override { layout_.hideAll(0); }
    void showAllExcept(const std::vector<Tolm::WString>& except) override { layout_.showAllExcept(0, except); }
    void showNow(const Tolm::WString& name) override;
    void hideNow(const Tolm::WString& name) override;
    void setCanvasOffset(const Tolm::WString& name, float dx, float dy) override;
    void updateAll() override { layout_.updateAll(); }
    void drawAll() override { layout_.drawAll(); }
    void helperRect(const Tolm::WString& name, float out[4]) override;
    bool hasHelper(const Tolm::WString& name) override { return layout_.hasHelper(name); }
    std::string layerImagePath(const Tolm::WString& name) override { return layout_.layerImagePath(name); }
    void setLabelText(const Tolm::WString& name, const Tolm::WString& text, int alignX, int alignY,
                      bool wrap) override;

private:
    LayoutGUI& layout_;
};

}  // namespace Level
