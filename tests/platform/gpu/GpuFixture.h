#pragma once
// A hidden window with a device on it, and read-back helpers. A failing picture is written as
// a PNG under the test's name into the pictures folder of the build tree.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/Device.h"

namespace Tolm::Gpu::Test {

// Pixels as ARGB words, top row first.
struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(uint32_t x, uint32_t y) const { return pixels[y * width + x]; }
};

class GpuTest : public ::testing::Test {
protected:
    static constexpr uint32_t kSize = 64;
    void SetUp() override;
    void TearDown() override;

    // Reads an A8R8G8B8 or X8R8G8B8 target (default: the back buffer).
    Picture readBack(Surface* target = nullptr);
    // Writes the picture to <test name>_<label>.png when the current test has failed.
    void keepIfFailed(const Picture& picture, const char* label);
    // Writes it there whether or not the test has failed.
    void keep(const Picture& picture, const char* label);

    VertexShader* vertexShader(const char* body);
    PixelShader* pixelShader(const char* body);

    // A vertex in pixel coordinates of the current viewport (x right, y down), with a colour
    // and one texture coordinate; drawn by the screen program below.
    struct ScreenVertex {
        float x, y, z;
        uint32_t color;
        float u, v;
    };
    // Binds the screen program (textured: colour times sampler 0) and its declaration.
    void useScreenProgram(bool textured);
    // Two triangles covering x0..x1, y0..y1 at depth z, clockwise on the target.
    void drawRect(float x0, float y0, float x1, float y1, float z, uint32_t color, float u0 = 0, float v0 = 0, float u1 = 1,
                  float v1 = 1);

    VertexShader* screenVs_ = nullptr;
    PixelShader* colorPs_ = nullptr;
    PixelShader* texturedPs_ = nullptr;
    VertexDeclaration* screenDecl_ = nullptr;

    SDL_Window* window_ = nullptr;
    Device* device_ = nullptr;
};

// Compares two ARGB colours channel by channel within a tolerance.
::testing::AssertionResult colorNear(uint32_t actual, uint32_t expected, int tolerance = 1);

}  // namespace Tolm::Gpu::Test
