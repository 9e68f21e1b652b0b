#pragma once
// How far a placement stretches a bounding sphere.
#include <algorithm>

#include "engine/math/Matrix34.h"

namespace Tolm {

// The largest of the 3x3 part's column lengths: the most it stretches any length, so a sphere's
// radius times it covers the placed points under unequal scales too.
inline float longestColumnLength(const Matrix34& m) {
    return std::max({m.columnLength(0), m.columnLength(1), m.columnLength(2)});
}

}  // namespace Tolm
