#pragma once
// What the menu screens share beyond the element lookups (game/gui/ElementAccess.h): the log of
// the elements a screen's layout lacks, read when the screen loads (each is skipped from then
// on), and the main player's input.
#include <string>
#include <vector>

#include "engine/core/WideString.h"
#include "game/gui/LayoutGUI.h"

// Logs each name whose element the layout lacks (or holds as another kind).
void logMissingElements(const LayoutGUI& layout, const std::string& screen, const std::vector<Tolm::WString>& buttons,
                        const std::vector<Tolm::WString>& canvases, const std::vector<Tolm::WString>& labels);

// The device type of the game state's main player.
int mainPlayerDeviceType();
// The main player's logical button went down since the last poll.
bool mainPlayerPressed(int button);
// The main player's device is bound to an input slot.
bool mainPlayerBound();
// The value moved towards the target by at most step.
float stepToward(float value, float target, float step);
