// The loader as the renderer's texture map: name joins and refusals, the placeholder handed
// out at once, failed loads, and models requesting textures while the main thread comes and
// goes (run under ThreadSanitizer too).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LoaderFixture.h"
#include "engine/core/Log.h"

using namespace TolmTest;

namespace {

// Makes the smallest file FakeRenderTexture::reload accepts. Each size is one byte, from 1 to 255;
// a zero would make the load fail.
std::vector<uint8_t> textureFile(uint8_t width, uint8_t height) { return {'T', 'E', 'X', width, height}; }

using LoaderTextureTest = LoaderFixture;

}  // namespace

TEST_F(LoaderTextureTest, NamesJoinTheDataRootOrStandAloneAndUnsafeNamesAreRefused) {
    // A join leaves one slash whichever side brings it: "data" with "/textures/a.dds", or
    // "data/_QUALITY_low/" with "textures/a.dds". The [ABS] mark is cut off and the root ignored,
    // but rooted paths, drive letters and ".." are refused even then. An empty root refuses a
    // plain name.
    const struct {
        const char* name;
        const char* root;
        const char* path;  // "" = refused
    } cases[] = {
        {"[ABS]textures/a.dds", "data", "textures/a.dds"},
        {"/textures/a.dds", "data", "data/textures/a.dds"},
        {"textures/a.dds", "data/_QUALITY_low/", "data/_QUALITY_low/textures/a.dds"},
        {"[ABS]Engine/Textures/white.png", "data", "Engine/Textures/white.png"},
        {"[ABS]/etc/passwd", "data", ""},
        {"[ABS]C:\\a.dds", "data", ""},
        {"[ABS]../a.dds", "data", ""},
        {"/textures/../../a.dds", "data", ""},
        {"/textures/a.dds", "", ""},
    };
    for (const auto& c : cases) {
        Tolm::setDataRoot(c.root);
        testing::internal::CaptureStdout();
        EXPECT_EQ(ZQ_BGLoader_tolm::texturePath(c.name), c.path) << c.name;
        // None of these files exist. The worker is paused, so an accepted name still yields its
        // placeholder, and only the name decides the outcome.
        Tolm_render::IRenderTexture* texture = loader.getTexture(c.name, 0);
        const std::string out = testing::internal::GetCapturedStdout();
        if (*c.path == '\0') {
            EXPECT_EQ(texture, nullptr) << c.name;
            EXPECT_NE(out.find(std::string("Texture name refused (outside the data folders): ") + c.name),
                      std::string::npos)
                << out;
        } else {
            EXPECT_NE(texture, nullptr) << c.name;
            loader.releaseTexture(texture);
        }
    }
    // Refused names must leave no resource behind, and each accepted one was released in its
    // round.
    EXPECT_EQ(loader.resourceCount(), 0u);
}

TEST_F(LoaderTextureTest, TextureIsItsPlaceholderAtOnceAndTheFilesPictureOnceLoaded) {
    writeFile("data/textures/a.tex", textureFile(16, 4));
    Tolm_render::IRenderTexture* texture = loader.getTexture("/textures/a.tex", Tolm_render::kTextureGammaCoded);
    ASSERT_NE(texture, nullptr);
    // The placeholder is 8 by 8 and the file says 16 by 4, so both sizes have to change for the
    // load to show.
    EXPECT_EQ(texture->getWidth(), 8);
    EXPECT_EQ(texture->getHeight(), 8);
    EXPECT_EQ(texture->getFormat(), 1);
    EXPECT_EQ(static_cast<FakeRenderTexture*>(texture)->flags(), Tolm_render::kTextureGammaCoded);
    // The second request asks for other flags and still gets the first one's texture; it adds a
    // hold.
    EXPECT_EQ(loader.getTexture("/textures/a.tex", 0), texture);
    EXPECT_FALSE(loader.payloadFinished(texture));

    loader.setPaused(false);
    ASSERT_TRUE(eventually([&] { return loader.payloadFinished(texture); }));
    EXPECT_FALSE(loader.payloadFailed(texture));
    // The same object now reports the file's size: loading fills the texture in place, so pointers
    // handed out earlier stay good.
    EXPECT_EQ(texture->getWidth(), 16);
    EXPECT_EQ(texture->getHeight(), 4);

    loader.releaseTexture(texture);
    // Two requests need two releases; the texture is destroyed only with the last.
    EXPECT_EQ(render.destroyed, 0);
    loader.releaseTexture(texture);
    EXPECT_EQ(render.destroyed, 1);
    EXPECT_EQ(loader.resourceCount(), 0u);
}

TEST_F(LoaderTextureTest, WithoutARendererThereIsNoTextureAndNothingHeld) {
    Tolm_render::setRender(nullptr);
    EXPECT_EQ(loader.getTexture("/textures/a.tex", 0), nullptr);
    EXPECT_EQ(loader.resourceCount(), 0u);
    // Puts back the fixture's renderer, which is meant to be installed for as long as it lives.
    Tolm_render::setRender(&render);
}

TEST_F(LoaderTextureTest, APathLoadingAsASoundIsNotHandedOutAsATexture) {
    writeFile("data/textures/a.tex", textureFile(2, 2));
    // This is the path "/textures/a.tex" joins to, so both requests meet on one resource. The file
    // is a valid texture, which leaves the kind as the only ground for refusal.
    Tolm::Sound_Buffer* sound = loader.loadSound("data/textures/a.tex", ZQ_BGLauncher::makeKey(9, 0));
    ASSERT_NE(sound, nullptr);
    testing::internal::CaptureStdout();
    EXPECT_EQ(loader.getTexture("/textures/a.tex", 0), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("already loading as another kind"), std::string::npos);
    loader.releaseSound(sound);
    EXPECT_EQ(loader.resourceCount(), 0u);
}

namespace {

// A model-like resource: its load asks the loader's texture face for its textures and it
// gives them back when it goes.
class ModelResource : public ZQ_BGLoader_base::Resource {
public:
    explicit ModelResource(Tolm_render::ITextureMap& textures) : textures_(textures) {}
    // Runs while the loader is getting rid of the model, so the loader has to accept a texture
    // release from inside a deletion.
    ~ModelResource() override {
        for (Tolm_render::IRenderTexture* texture : held_) textures_.releaseTexture(texture);
    }
    // Requests textures from within a load, so the loader must take new requests while one is
    // running. Only textures actually handed out are kept, so the destructor releases no null.
    bool load(Tolm::IFile*) override {
        for (const char* name : {"/t/0.tex", "/t/1.tex", "/t/2.tex"}) {
            if (Tolm_render::IRenderTexture* texture = textures_.getTexture(name, 0)) held_.push_back(texture);
        }
        return true;
    }
    const void* payload() const override { return this; }

private:
    // Used again by the destructor, so the map has to outlive the model.
    Tolm_render::ITextureMap& textures_;
    std::vector<Tolm_render::IRenderTexture*> held_;
};

class ModelFactory : public ZQ_BGLoader_base::ResourceFactory {
public:
    explicit ModelFactory(Tolm_render::ITextureMap& textures) : textures_(textures) {}
    ZQ_BGLoader_base::Resource* create() const override { return new ModelResource(textures_); }

private:
    Tolm_render::ITextureMap& textures_;
};

}  // namespace

TEST_F(LoaderTextureTest, MainThreadRequestsAndReleasesWhileModelsLoadTheirTextures) {
    for (int i = 0; i < 3; ++i) writeFile("data/t/" + std::to_string(i) + ".tex", textureFile(4, 4));
    loader.setPaused(false);
    for (int round = 0; round < 200; ++round) {
        // Seven names over 200 rounds: a name soon comes back, when its earlier model may be
        // queued, loading or gone.
        const std::string model = "model" + std::to_string(round % 7);
        ZQ_BGLoader_base::Resource* resource =
            loader.request(model, ZQ_BGLauncher::makeKey(7, 0), ModelFactory(loader));
        // Also one of the textures the models ask for, so both threads take and drop holds on the
        // same resource.
        Tolm_render::IRenderTexture* texture = loader.getTexture("/t/1.tex", 0);
        // Asks for the model just queued to be loaded at once, which must be finished on return.
        // As 3 and 7 share no factor, every name gets rounds with and without this.
        if (round % 3 == 0) {
            ZQ_BGLoader_base::Resource* now = loader.request(model, ZQ_BGLauncher::kLoadNow, ModelFactory(loader));
            EXPECT_TRUE(now->finished());
            loader.release(now);
        }
        loader.releaseTexture(texture);
        loader.release(resource);
    }
    // A model released in mid-load can go only after the worker is done with it, and its textures
    // go with it, so the count may reach zero a little late.
    ASSERT_TRUE(eventually([&] { return loader.resourceCount() == 0; })) << loader.resourceCount();
}

TEST_F(LoaderTextureTest, ALoaderDestroyedWithModelsHoldingTexturesFreesEachOnce) {
    for (int i = 0; i < 3; ++i) writeFile("data/t/" + std::to_string(i) + ".tex", textureFile(4, 4));
    const int before = render.destroyed;
    {
        // Has its own scope so that its destructor has run before the textures are counted.
        ZQ_BGLoader_tolm own;
        own.setPaused(false);
        ZQ_BGLoader_base::Resource* model = own.request("model", ZQ_BGLauncher::makeKey(7, 0), ModelFactory(own));
        ASSERT_TRUE(own.waitFor(model));
        // A texture is also held from outside, and one more model is still queued.
        ASSERT_NE(own.getTexture("/t/0.tex", 0), nullptr);
        // Paused before the second model is queued, so that model never loads and asks for no
        // textures.
        own.setPaused(true);
        own.request("queued model", ZQ_BGLauncher::makeKey(7, 0), ModelFactory(own));
        // Two models and three textures; the outside hold is on /t/0.tex, which the first model
        // already brought in.
        EXPECT_EQ(own.resourceCount(), 5u);
    }
    EXPECT_EQ(render.destroyed - before, 3);
}
