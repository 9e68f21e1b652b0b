#pragma once
// Named elements of a screen's layout, looked up once when the screen loads. A name that the
// layout file lacks is logged then and answers null, and the screen skips that element from
// then on.
#include "engine/core/Log.h"
#include "engine/core/WideString.h"
#include "engine/strings/WideNarrow.h"
#include "game/gui/LayoutGUI.h"

class guiCanvas;
class guiLabel;

template <class T>
T* layoutElement(const LayoutGUI& layout, Tolm::WStringView name, const char* screen) {
    auto* found = dynamic_cast<T*>(layout.element(name));
    if (found == nullptr)
        Tolm::logWarning(Tolm::engineLog, "%s: the layout has no element %s\n", screen, Tolm::narrow(Tolm::WString(name)).c_str());
    return found;
}

// Whether the layout holds the ten HELPER_ rectangles the shared frame moves to; each missing
// one is logged. A screen without them leaves the frame where it stands.
bool hasFrameHelpers(const LayoutGUI& layout, const char* screen);

// The element's alpha with its offset kept; nothing for a missing element.
void setAlphaKeepOffset(guiLabel* label, float alpha);
void setAlphaKeepOffset(guiCanvas* canvas, float alpha);
