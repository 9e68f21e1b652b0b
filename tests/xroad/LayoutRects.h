#pragma once
// Where things lie on the screen: a layout's button, the rectangle of the "NORMAL" layer of its
// button group in a screen folder's "layers_JX.txt", placed as the game places layouts; and the
// part of the screen a level's world shows in.
#include <optional>
#include <string>

#include "engine/math/Screen.h"

namespace XRoad {

// The button's rectangle in screen space for a window of that aspect; none when the file or
// the button is missing.
std::optional<Tolm::Rect> buttonRect(const std::string& folder, const std::string& button, float windowAspect);

// Where a level's world shows in screen space for a window of that aspect: the 16:9 view the
// screens are laid out on, between black bands on a narrower window, widened to the window's
// sides on a wider one (the world fills them).
Tolm::Rect levelView(float windowAspect);

}  // namespace XRoad
