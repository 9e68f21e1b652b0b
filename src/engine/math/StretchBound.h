#pragma once
// How far a placement stretches a bounding sphere.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/math/Matrix34.h"

namespace Tolm {

// At least the most the 3x3 part lengthens any vector, so a sphere's radius times it covers the
// placed points. Columns at right angles (scales followed by any turn) give the longest column's
// length. A sheared part (a node turned under a parent scaled unequally) stretches some direction
// further than any column is long; the square root of the largest row sum of the columns'
// absolute dot products, which holds the largest eigenvalue of their Gram matrix, covers it.
// Summed in double, so that columns longer than 1e19 do not overflow.
inline float stretchBound(const Matrix34& m) {
    double most = 0.0;
    for (int i = 0; i < 3; ++i) {
        double sum = 0.0;
        for (int j = 0; j < 3; ++j) {
            double product = 0.0;
            for (int row = 0; row < 3; ++row) product += static_cast<double>(m.m[row][i]) * m.m[row][j];
            sum += std::fabs(product);
        }
        most = std::max(most, sum);
    }
    const double root = std::sqrt(most);
    const float sheared = root > std::numeric_limits<float>::max() ? std::numeric_limits<float>::infinity()
                                                                    : static_cast<float>(root);
    return std::max({m.columnLength(0), m.columnLength(1), m.columnLength(2), sheared});
}

}  // namespace Tolm
