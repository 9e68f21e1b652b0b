// Objects and images through the loader with stand-in types: the flags their loads get, the
// texture map an object loads its textures through, and one resource per image path.
#include <gtest/gtest.h>

#include <vector>

#include "LoaderFixture.h"

using namespace TolmTest;

namespace {

// Keeps the arguments its load got, so a test can read back what the loader passed on.
class StandInObject {
public:
    // Gives the texture back through the map it came from. An object loaded with a null map never
    // got one, so the map is not touched.
    ~StandInObject() {
        if (texture_ != nullptr) textures_->releaseTexture(texture_);
    }
    bool load(Tolm::IFile*, int32_t flags, Tolm_render::ITextureMap* textures) {
        flags_ = flags;
        textures_ = textures;
        if (textures != nullptr) texture_ = textures->getTexture("/t/skin.tex", 0);
        return true;
    }
    int32_t flags() const { return flags_; }
    Tolm_render::ITextureMap* textures() const { return textures_; }

private:
    // No case expects -1, so a load that never ran fails the flags check.
    int32_t flags_ = -1;
    Tolm_render::ITextureMap* textures_ = nullptr;
    Tolm_render::IRenderTexture* texture_ = nullptr;
};

class StandInImage {
public:
    bool loadFromFile(Tolm::IFile*, int32_t flags) {
        flags_ = flags;
        return true;
    }
    int32_t flags() const { return flags_; }

private:
    int32_t flags_ = -1;
};

using ObjectImageTest = LoaderFixture;

}  // namespace

TEST_F(ObjectImageTest, ObjectsGetTheirFlagsAndTheLoadersTextureMapUnlessLoadedAtOnce) {
    writeFile("data/t/skin.tex", {'T', 'E', 'X', 2, 2});
    const struct {
        const char* path;
        bool keepGeometry;
        bool loadNow;
        int32_t flags;
    } cases[] = {{"data/a.3dn", true, false, 5}, {"data/b.3dn", false, false, 4}, {"data/c.3dn", true, true, 5}};
    // Keeping the geometry adds 1 to the flags (5 against 4), and loading at once leaves them
    // alone: the first and last case both expect 5.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        writeFile(c.path, {0});
        const int64_t key = c.loadNow ? ZQ_BGLauncher::kLoadNow : ZQ_BGLauncher::makeKey(7, 0);
        StandInObject* object = loader.loadObjectAs<StandInObject>(c.path, c.keepGeometry, key);
        ASSERT_NE(object, nullptr);
        loader.setPaused(false);
        ASSERT_TRUE(eventually([&] { return loader.payloadFinished(object); }));
        EXPECT_EQ(object->flags(), c.flags);
        EXPECT_EQ(object->textures(), c.loadNow ? nullptr : static_cast<Tolm_render::ITextureMap*>(&loader));
        // Paused again so that the next path's keyed request is made to a held worker, as the
        // first one was.
        loader.setPaused(true);
        // The object's texture goes with it.
        loader.releasePayload(object);
        EXPECT_EQ(loader.resourceCount(), 0u);
    }
}

TEST_F(ObjectImageTest, ImagesLoadWithOneMipLevelOrTheirChainAndShareAPath) {
    writeFile("data/a.png", {0});
    writeFile("data/b.png", {0});
    StandInImage* image = loader.loadImageAs<StandInImage>("data/a.png", ZQ_BGLauncher::kLoadNow);
    StandInImage* mipmapped = loader.loadMipmapImageAs<StandInImage>("data/b.png", ZQ_BGLauncher::kLoadNow);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(mipmapped, nullptr);
    // 12 and 8 differ by the 4 that only the single-level load sets.
    EXPECT_EQ(image->flags(), 12);
    EXPECT_EQ(mipmapped->flags(), 8);
    // The path decides, not the call: the mipmap request gets the image already loaded from a.png
    // and adds a hold to it.
    EXPECT_EQ(loader.loadMipmapImageAs<StandInImage>("data/a.png", 0), image);
    // A path loading as another kind of resource is not handed out as an image.
    EXPECT_EQ(loader.loadObjectAs<StandInObject>("data/a.png", false, 0), nullptr);
    // One release for each successful request: a.png was handed out twice. The refused object
    // request took no hold, or the count would not reach zero.
    for (StandInImage* held : {image, image, mipmapped}) loader.releasePayload(held);
    EXPECT_EQ(loader.resourceCount(), 0u);
}
