#pragma once
// Looking up the elements a menu screen names in its layout. A name the layout lacks is
// logged once when the screen loads and then skipped: every lookup may answer null.
#include <string>
#include <vector>

#include "engine/core/WideString.h"
#include "game/gui/LayoutGUI.h"

class guiButton;
class guiCanvas;
class guiLabel;

// The offset argument that keeps an element's offset.
constexpr float kKeepOffset = -55.0f;

// Logs each name whose element the layout lacks (or holds as another kind).
void logMissingElements(const LayoutGUI& layout, const std::string& screen, const std::vector<Tolm::WString>& buttons,
                        const std::vector<Tolm::WString>& canvases, const std::vector<Tolm::WString>& labels);

guiButton* buttonIn(const LayoutGUI& layout, const Tolm::WString& name);
guiCanvas* canvasIn(const LayoutGUI& layout, const Tolm::WString& name);
guiLabel* labelIn(const LayoutGUI& layout, const Tolm::WString& name);

// Each does nothing for a missing element.
void setLabelText(const LayoutGUI& layout, const Tolm::WString& name, const Tolm::WString& text, int hAlign,
                  int vAlign, bool wrap);
void setButtonCaption(const LayoutGUI& layout, const Tolm::WString& name, const Tolm::WString& text, int hAlign,
                      int vAlign);
// Alpha with the offset kept, for a button, canvas or label.
void setElementAlpha(const LayoutGUI& layout, const Tolm::WString& name, float alpha);
// Alpha and offset, for a button, canvas or label.
void setElementAlphaAndOffset(const LayoutGUI& layout, const Tolm::WString& name, float alpha, float dx, float dy);
// Clicked in its last update.
bool buttonClicked(const LayoutGUI& layout, const Tolm::WString& name);

// The device type of the game state's main player.
int mainPlayerDeviceType();
// The main player's logical button went down since the last poll.
bool mainPlayerPressed(int button);
// The main player's device is bound to an input slot.
bool mainPlayerBound();
// The value moved towards the target by at most step.
float stepToward(float value, float target, float step);
