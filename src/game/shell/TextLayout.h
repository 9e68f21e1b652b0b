#pragma once
// Word wrapping of the texts the screens draw. Words are separated by spaces; "|" forces a
// line break and is not drawn. A line is ended before the word that would make it wider than
// the rectangle; a word wider than the rectangle stands on a line of its own, unbroken.
// Every line begins with a space (the separator before its first word).
#include <functional>
#include <vector>

#include "engine/core/WideString.h"
#include "engine/math/Screen.h"

namespace Tolm {

struct PlacedLine {
    WString text;
    float x = 0.0f;
    float y = 0.0f;  // the line's top
};

// The width a text takes when drawn at the line height.
using MeasureText = std::function<float(const WString&)>;

std::vector<WString> wrapText(const WString& text, float width, const MeasureText& measure);

// The wrapped lines placed in the rectangle, each lineHeight below the one before: hAlign 1
// left-aligned, 0 centred, -1 right-aligned; vCentre centres the block vertically, else the
// first line starts at the rectangle's top.
std::vector<PlacedLine> layoutText(const WString& text, const Rect& rect, int hAlign, bool vCentre, float lineHeight,
                                   const MeasureText& measure);

}  // namespace Tolm
