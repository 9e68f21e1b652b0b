// The background loader's image resource over Tolm::Image: loaded pending with the loader's
// flags, ready at the first poll.
#include <gtest/gtest.h>

#include <vector>

#include "bgloading/ImageResource.h"
#include "draw2d/Draw2DFakes.h"
#include "draw2d/Image.h"
#include "engine/files/MemFile.h"

namespace Tolm::Test {
namespace {

using ImageResourceTest = Draw2DTest;

TEST_F(ImageResourceTest, LoadsPendingWithTheLoaderFlags) {
    std::vector<uint8_t> png = pngOf(3, 2, std::vector<uint32_t>(6, 0xFFFFFFFFu));
    for (const int flags : {kImageLoadFlags, kMipmapImageLoadFlags}) {
        ImageResource<Image> resource(flags);
        MemFile file(png.data(), static_cast<int32_t>(png.size()), kFileRead, "picture.png");
        ASSERT_TRUE(resource.load(&file));
        EXPECT_EQ(render_.lastFlags.load(), flags | 2);
        const auto* image = static_cast<const Image*>(resource.payload());
        EXPECT_EQ(image->texture(), nullptr);
        EXPECT_EQ(resource.image.width(), 3);
    }
    ImageResource<Image> resource(kImageLoadFlags);
    EXPECT_FALSE(resource.load(nullptr));
}

}  // namespace
}  // namespace Tolm::Test
