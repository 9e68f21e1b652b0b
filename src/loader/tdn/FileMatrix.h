#pragma once
// 3DN files store matrices for row vectors (translation in elements 12 to 14); the engine
// multiplies column vectors. These convert between the two by transposing.
#include "engine/math/Matrix34.h"
#include "engine/math/Matrix44.h"

namespace Loader {

// The engine's column-vector form of a file matrix.
inline Tolm::Matrix44 columnForm(const Tolm::Matrix44& file) {
    Tolm::Matrix44 m = file;
    m.transpose();
    return m;
}

// The affine part (top three rows) of the column-vector form of a file matrix.
inline Tolm::Matrix34 affineColumnForm(const Tolm::Matrix44& file) {
    Tolm::Matrix34 m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            m.m[i][j] = file.m[j][i];
    return m;
}

// Back to the file's order from a column-vector 4x4 matrix.
inline Tolm::Matrix44 fileForm(const Tolm::Matrix44& column) {
    Tolm::Matrix44 m = column;
    m.transpose();
    return m;
}

}  // namespace Loader
