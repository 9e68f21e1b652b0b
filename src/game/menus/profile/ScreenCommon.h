#pragma once
// The steps every profile screen shares with the other menu screens: registering its
// animators, sending them in or out, and the common tail of its update and render.
#include <initializer_list>

#include "engine/core/WideString.h"

class LayoutGUI;
class Modul;
namespace Tolm {
class Image;
}

namespace ProfileScreens {

// Slide records for the buttons and fade records for the canvases, each element first at
// alpha 0 with its offset kept; slide direction 0, fade direction -1 for every record.
void registerAnimators(Modul* screen, const LayoutGUI& layout, std::initializer_list<const char16_t*> slideButtons,
                       std::initializer_list<const char16_t*> fadeCanvases);
// Stagger, slide and fade (every record) directions.
void setAnimatorDirections(Modul* screen, int direction);
// Without a result: the layout's update and the animators' steps, input to this screen's
// slide buttons.
void updateLayoutAndAnimators(Modul* screen, LayoutGUI& layout);
// The render's tail after the screen's own panels: the black stripe and short statistics
// when asked, the stagger and slide animators, the black bars, the overlay and the cursor.
void drawScreenTail(Tolm::Image* cursor, bool stripe);

}  // namespace ProfileScreens
