#pragma once
// A device context on a hidden window, with an engine folder of its own in a temporary folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render/DX9Context.h"
#include "render/RenderParams.h"
#include "render/image/Image.h"

namespace Tolm_render::Test {

class RenderTest : public ::testing::Test {
protected:
    static constexpr int32_t kSize = 64;
    void SetUp() override;
    void TearDown() override;

    // Writes a file into the engine folder's Textures folder before the context is made.
    virtual void prepareEngineFolder() {}
    // Adjusts the start-up parameters before the context is made.
    virtual void prepareParams(Tolm::RenderParams&) {}
    void writeTextureFile(const std::string& name, const std::vector<uint8_t>& bytes);

    // ARGB of a 2D A8R8G8B8 / X8R8G8B8 surface, top row first.
    std::vector<uint32_t> readSurface(Tolm::Gpu::Surface* surface);
    // Writes ARGB pixels, top row first, to <test name>_<label>.png in the program's picture
    // folder under the build tree.
    void keepPicture(const std::vector<uint32_t>& pixels, uint32_t width, uint32_t height, const char* label);

    std::string engineFolder_;
    Tolm::RenderParams params_;
    SDL_Window* window_ = nullptr;
    Tolm::Gpu::Device* device_ = nullptr;
};

// An image of the given kind with every byte made from its position.
Image patternImage(ImageKind kind, Tolm::Gpu::Format format, int size, int depth, int mips);

std::vector<uint8_t> readFixture(const std::string& name);

}  // namespace Tolm_render::Test
