#pragma once
// A renderer for draw benchmarks: its textures have a size and nothing else, since the draws
// only read sizes.
#include <cstdio>
#include <filesystem>
#include <string>

#include "draw2d/BitmapFont.h"
#include "draw2d/Image.h"
#include "nullrender/NullRender.h"
#include "render/IRenderTexture.h"

namespace Tolm::Bench {

class SizeTexture final : public Tolm_render::IRenderTexture {
public:
    SizeTexture(int width, int height) : width_(width), height_(height) {}
    int32_t getWidth() const override { return width_; }
    int32_t getHeight() const override { return height_; }
    int32_t getFormat() const override { return 21; }
    int32_t getType() const override { return 1; }
    bool readPixels(void*) override { return false; }
    bool writePixels(const void*) override { return false; }
    int64_t managedMemorySize() const override { return 0; }
    int64_t memorySize() const override { return 0; }

private:
    int width_;
    int height_;
};

// Set as the renderer by its user.
class SizeRender final : public Tolm_render::NullRender {
public:
    SizeRender() : NullRender(NotInstalled{}) {}
    Tolm_render::IRenderTexture* createTextureFromFile(IFile*, int32_t) override { return new SizeTexture(256, 256); }
    Tolm_render::IRenderTexture* createTexture(const Tolm_render::TextureDesc& d) override {
        return new SizeTexture(d.width, d.height);
    }
};

// Loads a 95-glyph font on one 256 x 256 page, written into a scratch folder of that name, and
// the page as a plain image when one is given; true when all is ready. The renderer must be set.
inline bool loadSizeFont(BitmapFont& font, const std::string& folderName, Image* pageImage = nullptr) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / folderName;
    std::filesystem::create_directories(folder);
    const std::string description = (folder / "font.data").string();
    const std::string page = (folder / "font.png").string();
    if (FILE* file = std::fopen(description.c_str(), "w")) {
        std::fprintf(file, "v3 95 1 12 4 0 10 1 16\n");
        for (int c = 32; c < 127; ++c)
            std::fprintf(file, "%d 0 %d %d 10 16 %d -12 %d\n", c, (c - 32) % 16 * 16, (c - 32) / 16 * 16, c % 2,
                         9 + c % 3);
        std::fclose(file);
    }
    if (FILE* file = std::fopen(page.c_str(), "w")) {
        std::fputs("page", file);
        std::fclose(file);
    }
    bool ready = font.load(page.c_str(), description.c_str()) && font.pages()[0].isReady();
    if (pageImage != nullptr) ready = ready && pageImage->load(page.c_str(), 12) && pageImage->isReady();
    std::filesystem::remove_all(folder);
    return ready;
}

}  // namespace Tolm::Bench
