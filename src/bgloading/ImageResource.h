#pragma once
// A 2D image loaded on the loader's thread with fixed texture flags: 12 (one mip level,
// gamma-coded) for images, 8 (gamma-coded, full mip chain) for mipmapped images. A path asked
// for both ways is one resource, loaded the way it was first asked for. The image type is a
// parameter: it loads with loadFromFile(IFile*, int flags) -> bool and publishes its texture
// itself, so pollers ask the image whether it is ready.
#include <cstdint>

#include "engine/bgloader/ZQ_BGLoader_base.h"

constexpr int32_t kImageLoadFlags = 12;
constexpr int32_t kMipmapImageLoadFlags = 8;

template <class Image>
class ImageResource : public ZQ_BGLoader_base::Resource {
public:
    explicit ImageResource(int32_t flags) : flags(flags) {}

    [[nodiscard]] bool load(Tolm::IFile* file) override { return file != nullptr && image.loadFromFile(file, flags); }
    const void* payload() const override { return &image; }

    Image image;
    const int32_t flags;
};

template <class Image>
class ImageFactory : public ZQ_BGLoader_base::ResourceFactory {
public:
    explicit ImageFactory(int32_t flags) : flags_(flags) {}
    ZQ_BGLoader_base::Resource* create() const override { return new ImageResource<Image>(flags_); }

private:
    int32_t flags_;
};
