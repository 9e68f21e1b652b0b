#pragma once
// A hidden window with a device on it, and read-back helpers. A failing picture is written as
// a PNG beside the test log (the working directory) under the test's name.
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

    VertexShader* vertexShader(const char* body);
    PixelShader* pixelShader(const char* body);

    SDL_Window* window_ = nullptr;
    Device* device_ = nullptr;
};

// Compares two ARGB colours channel by channel within a tolerance.
::testing::AssertionResult colorNear(uint32_t actual, uint32_t expected, int tolerance = 1);

}  // namespace Tolm::Gpu::Test
