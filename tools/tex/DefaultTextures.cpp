/*
 * Computes lookup pictures texel by texel, with no input but a size and, for the random ones, a
 * seed. Every builder gets a one-mip image from the same helper, then writes four bytes per texel
 * straight into its storage. The random builders reseed the engine's generator first, so their
 * result does not depend on what was built before; the order of draws within a picture is
 * therefore part of its content.
 */
#include "DefaultTextures.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Random.h"

namespace TolmTex {

using Tolm_render::Format;
using Tolm_render::Image;
using Tolm_render::ImageKind;

namespace {

constexpr float kPi = 3.14159265358979f;

// The fields must be set before layoutImage, which works from them; callers write into the image's
// bytes as soon as this returns.
Image newImage(ImageKind kind, Format format, int width, int height) {
    Image image;
    image.kind = kind;
    image.format = format;
    image.width = width;
    image.height = height;
    image.faces = kind == ImageKind::Cube ? 6 : 1;
    image.mipLevels = 1;
    (void)Tolm_render::layoutImage(image);
    return image;
}

// Maps -1 to 0 and 1 to 255. Zero falls on 127.5, which lround takes away from zero to 128. The
// clamp keeps a slight rounding excess from wrapping in the byte.
uint8_t unitToByte(float value) { return static_cast<uint8_t>(std::lround(std::clamp(value, -1.0f, 1.0f) * 127.5f + 127.5f)); }

// A8R8G8B8 keeps B, G, R, A in memory.
void putArgb(uint8_t* p, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    p[0] = b;
    p[1] = g;
    p[2] = r;
    p[3] = a;
}

float random01() { return static_cast<float>(Tolm::randomInt()) / 32767.0f; }

}  // namespace

Image makeShadowRotations(int size, unsigned seed) {
    Tolm::seedRandom(seed);
    Image image = newImage(ImageKind::Texture2D, Format::A8R8G8B8, size, size);
    for (int i = 0; i < size * size; ++i) {
        const float angle = random01() * 2.0f * kPi;
        const float c = std::cos(angle), s = std::sin(angle);
        // One draw per texel gives all four entries: an angle of 0 is stored as 255, 128, 128,
        // 255.
        putArgb(image.bytes.data() + i * 4, unitToByte(c), unitToByte(s), unitToByte(-s), unitToByte(c));
    }
    return image;
}

Image makeRandomVectors(int size, unsigned seed) {
    Tolm::seedRandom(seed);
    Image image = newImage(ImageKind::Texture2D, Format::A8R8G8B8, size, size);
    for (int i = 0; i < size * size; ++i) {
        float x, y, z, length;
        do {  // uniform over the sphere: pick inside the ball, then normalise
            x = random01() * 2.0f - 1.0f;
            y = random01() * 2.0f - 1.0f;
            z = random01() * 2.0f - 1.0f;
            // Points outside the ball are drawn again, as keeping them would crowd directions
            // towards the cube's corners. Very short vectors go too, since the division below
            // would magnify their error or divide by zero. A retry uses three more draws, so it
            // shifts every later texel.
            length = std::sqrt(x * x + y * y + z * z);
        } while (length > 1.0f || length < 1e-3f);
        putArgb(image.bytes.data() + i * 4, unitToByte(x / length), unitToByte(y / length), unitToByte(z / length), 255);
    }
    return image;
}

// Tries all 255 non-zero lengths for each texel and keeps the one whose quantised vector points
// closest to the true normal.
Image makeNormalFit(int size) {
    Image image = newImage(ImageKind::Texture2D, Format::A8R8G8B8, size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Minor components a >= b of a unit normal whose major component is m.
            const double a = (x + 0.5) / size, b = a * (y + 0.5) / size;
            // Follows from unit length: m squared is what a and b leave of 1.
            double m2 = 1.0 - a * a - b * b;
            // Stays 255 where no such normal exists. With size 2, texel (1, 1) has a = 0.75 and b
            // = 0.5625, leaving m2 near 0.121, below a squared, so the search is skipped.
            uint8_t best = 255;
            if (m2 >= a * a) {  // a real normal with the major axis still the largest
                const double m = std::sqrt(m2);
                const double n[3] = {m, a, b};
                double bestError = 2.0;
                for (int step = 1; step < 256; ++step) {
                    const double t = step / 255.0;
                    double q[3], length = 0.0, dot = 0.0;
                    for (int k = 0; k < 3; ++k) {
                        // Dividing by m makes the major component exactly t before rounding to a
                        // byte. Taking 127.5 off again leaves every component a half-integer, so
                        // the length is never zero.
                        q[k] = std::round(n[k] / m * t * 127.5 + 127.5) - 127.5;
                        length += q[k] * q[k];
                    }
                    length = std::sqrt(length);
                    for (int k = 0; k < 3; ++k) dot += q[k] / length * n[k];
                    // One minus the cosine of the angle between the two. The strict comparison
                    // keeps the smallest step among equal errors.
                    const double error = 1.0 - dot;
                    if (error < bestError) {
                        bestError = error;
                        best = static_cast<uint8_t>(step);
                    }
                }
            }
            uint8_t* p = image.bytes.data() + (static_cast<size_t>(y) * size + x) * 4;
            putArgb(p, best, best, best, best);
        }
    }
    return image;
}

Image makeCubeIndirection(int edge) {
    Image image = newImage(ImageKind::Cube, Format::G16R16, edge, edge);
    // Forward, up and right of each face's view, as the point-light shadow pass sets them.
    const float views[6][3][3] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}},  {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 0}, {0, 0, -1}, {1, 0, 0}},
        {{0, -1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}},  {{0, 0, -1}, {0, 1, 0}, {-1, 0, 0}},
    };
    constexpr float kGuard = 0.984375f;  // the shadow projection's shrink that leaves a border
    for (int face = 0; face < 6; ++face) {
        uint8_t* out = image.data(face, 0);
        for (int t = 0; t < edge; ++t) {
            for (int s = 0; s < edge; ++s) {
                // Texel centres on a -1..1 scale: an edge of 2 gives -0.5 and 0.5.
                const float sc = 2.0f * (s + 0.5f) / edge - 1.0f, tc = 2.0f * (t + 0.5f) / edge - 1.0f;
                float d[3];
                switch (face) {  // the direction of cube texel (s, t) on each face
                    case 0: d[0] = 1; d[1] = -tc; d[2] = -sc; break;
                    case 1: d[0] = -1; d[1] = -tc; d[2] = sc; break;
                    case 2: d[0] = sc; d[1] = 1; d[2] = tc; break;
                    case 3: d[0] = sc; d[1] = -1; d[2] = -tc; break;
                    case 4: d[0] = sc; d[1] = -tc; d[2] = 1; break;
                    default: d[0] = -sc; d[1] = -tc; d[2] = -1; break;
                }
                const float(&v)[3][3] = views[face];
                auto dot = [&d](const float* axis) { return d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2]; };
                // Comes to 1 for every texel, because each face's forward axis is the one its
                // direction holds at 1 or -1. The order of views must match the cases above.
                const float depth = dot(v[0]);
                // The right axis is negated, so x runs against it: on face 0, sc = 1 gives xNdc =
                // -0.984375.
                const float xNdc = -dot(v[2]) * kGuard / depth, yNdc = dot(v[1]) * kGuard / depth;
                const float u = (face / 2 + (xNdc * 0.5f + 0.5f)) / 3.0f;
                // Rows grow downwards while yNdc grows upwards, hence the subtraction. The centre
                // of face 3 lands at u = (1 + 0.5) / 3 = 0.5 and w = (1 + 0.5) / 2 = 0.75.
                const float w = (face % 2 + (0.5f - yNdc * 0.5f)) / 2.0f;
                const auto r = static_cast<uint16_t>(std::lround(std::clamp(u, 0.0f, 1.0f) * 65535.0f));
                const auto g = static_cast<uint16_t>(std::lround(std::clamp(w, 0.0f, 1.0f) * 65535.0f));
                uint8_t* p = out + (static_cast<size_t>(t) * edge + s) * 4;
                // Both 16-bit values are stored low byte first, R before G.
                p[0] = static_cast<uint8_t>(r);
                p[1] = static_cast<uint8_t>(r >> 8);
                p[2] = static_cast<uint8_t>(g);
                p[3] = static_cast<uint8_t>(g >> 8);
            }
        }
    }
    return image;
}

Image makeMissingPicture(int size) {
    Image image = newImage(ImageKind::Texture2D, Format::X8R8G8B8, size, size);
    for (int i = 0; i < size * size; ++i) putArgb(image.bytes.data() + static_cast<size_t>(i) * 4, 0xFF, 0, 0xFF, 0xFF);
    return image;
}

}  // namespace TolmTex
