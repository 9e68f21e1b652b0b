#pragma once
// The key-frame transform: translation, uniform scale and a rotation quaternion stored
// (w, x, y, z), the identity being (1, 0, 0, 0).
//
// Quaternion convention: the rotation part of toMatrix34() is the TRANSPOSE of the common
// column-vector rotation matrix of (w, x, y, z), i.e. the common rotation of the conjugate:
//
//   | w²+x²-y²-z²   2(xy+wz)      2(xz-wy)    |
//   | 2(xy-wz)      w²-x²+y²-z²   2(yz+wx)    |
//   | 2(xz+wy)      2(yz-wx)      w²-x²-y²+z² |
//
// Every quaternion kept in a Transform or in a loader record follows this convention, so
// a quaternion from another library must be conjugated before it is stored here.
#include <cmath>

#include "engine/math/Matrix34.h"
#include "engine/math/Vector.h"

namespace Tolm {

struct Quat {
    float w = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    float* data() { return &w; }
    const float* data() const { return &w; }

    friend bool operator==(const Quat&, const Quat&) = default;
};

struct Transform {
    Vec3 translation;
    float scale = 1.0f;
    Quat rotation;

    // Translation in the fourth column; the table above times the scale in the 3x3 part.
    Matrix34 toMatrix34() const {
        const float w = rotation.w, x = rotation.x, y = rotation.y, z = rotation.z;
        const float s = scale;
        return Matrix34((w * w + x * x - y * y - z * z) * s, 2.0f * (x * y + w * z) * s, 2.0f * (x * z - w * y) * s,
                        translation.x, 2.0f * (x * y - w * z) * s, (w * w - x * x + y * y - z * z) * s,
                        2.0f * (y * z + w * x) * s, translation.y, 2.0f * (x * z + w * y) * s,
                        2.0f * (y * z - w * x) * s, (w * w - x * x - y * y + z * z) * s, translation.z);
    }
    // Inverse of toMatrix34 for a rotation with uniform scale: the translation is the fourth
    // column, the scale the mean column length, the quaternion (normalised) taken from the
    // columns divided by their lengths. A zero-length column is left as it is (a node scaled
    // to nothing keeps a finite quaternion rather than NaNs).
    static Transform fromMatrix34(const Matrix34& m);

    friend bool operator==(const Transform&, const Transform&) = default;
};

static_assert(sizeof(Quat) == 16 && sizeof(Transform) == 32, "transforms are eight packed floats");

// Divides the four floats (w, x, y, z) by their length when it is greater than 0.00000001;
// a shorter quaternion is left unchanged.
inline void normalizeQuat(float* q) {
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (length > 0.00000001f) {
        for (int i = 0; i < 4; ++i) q[i] /= length;
    }
}
inline void normalizeQuat(Quat& q) { normalizeQuat(q.data()); }

}  // namespace Tolm
