#pragma once
// Where a layout's button lies on the screen: the rectangle of the "NORMAL" layer of its
// button group in a screen folder's "layers_JX.txt", placed as the game places layouts.
#include <optional>
#include <string>

#include "engine/math/Screen.h"

namespace XRoad {

// The button's rectangle in screen space for a window of that aspect; none when the file or
// the button is missing.
std::optional<Tolm::Rect> buttonRect(const std::string& folder, const std::string& button, float windowAspect);

}  // namespace XRoad
