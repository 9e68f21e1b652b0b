/*
 * Runs the texture map and the material texture loader on small text files in a temporary folder,
 * with fake textures in place of real ones. The map is given two callbacks: one turns an opened
 * file into a FakeTexture and notes the load flags, the other notes the texture's file name and
 * deletes it. The tests read those notes, the byte total and the captured log to tell a real load
 * or release from a shared reference. They also check which names are refused and how numbered
 * files become an animation.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <memory>
#include <vector>

#include "engine/files/IFile.h"
#include "render/materials/MaterialTextureLoader.h"
#include "render/materials/TextureMap.h"
#include "render/shaders/FakeTexture.h"
#include "render/shaders/LogCapture.h"

using namespace Tolm_render;
namespace fs = std::filesystem;

namespace {

// Texture files whose first line is their size in KB ("cube" after it makes a cube texture).
class TextureMapTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time apart. The folder is
        // cleared first in case an earlier process with the same id left one behind.
        root_ = fs::temp_directory_path() / ("tolm-texmap-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "data" / "textures");
        fs::create_directories(root_ / "Engine" / "textures");
        previous_ = fs::current_path();
        // The tests use relative names such as "data/textures/big.dds", which resolve against the
        // working folder.
        fs::current_path(root_);
    }
    void TearDown() override {
        // The process steps out of the folder before it is deleted.
        fs::current_path(previous_);
        fs::remove_all(root_);
    }
    // The temporary stream closes at the end of the statement, so the content is on disk before a
    // test loads it. The parent folder must exist already.
    void write(const std::string& path, const std::string& content) { std::ofstream(root_ / path) << content; }

    // Both callbacks capture this fixture, so a map must not outlive the test that made it.
    TextureMap makeMap() {
        return TextureMap(
            [this](Tolm::IFile* file, int32_t flags) -> IRenderTexture* {
                // One byte is held back for the terminator. atoll stops at the first character
                // that is not a digit, so "1 cube" gives 1 KB while the search still finds "cube".
                char text[32] = {};
                const auto count = file->read(text, sizeof(text) - 1);
                text[count] = '\0';
                loadFlags_.push_back(flags);
                const std::string content(text);
                return new FakeTexture(file->name(), std::atoll(text) * 1024,
                                       content.find("cube") != std::string::npos ? kTextureCube : kTexture2D);
            },
            [this](IRenderTexture* texture) {
                // The name is copied before the delete, as it is read from the texture.
                released_.push_back(static_cast<FakeTexture*>(texture)->file());
                delete texture;
            });
    }

    fs::path root_;
    fs::path previous_;
    std::vector<int32_t> loadFlags_;
    std::vector<std::string> released_;
};

}  // namespace

TEST_F(TextureMapTest, SharesTexturesByFullPathAndCountsReferences) {
    write("data/textures/big.dds", "300");
    write("data/textures/small.png", "1");
    TextureMap map = makeMap();
    map.setRootPath("data");  // no trailing "/": names join the root as they stand
    LogCapture log;
    IRenderTexture* big = map.getTexture("/textures/big.dds", 0);
    ASSERT_NE(big, nullptr);
    IRenderTexture* small = map.getTexture("/textures/small.png", 0);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(map.getTexture("[ABS]data/textures/big.dds", 8), big);  // same full path, flags ignored
    EXPECT_EQ(map.referenceCount(big), 2);
    // Two recorded loads for three requests show that the "[ABS]" request opened no file.
    EXPECT_EQ(loadFlags_, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(map.bytesLoaded(), 301u * 1024);

    // The small texture has one reference and goes at once. The big one has two, so its first
    // release just lowers the count and its 300 KB stay in the total until the second.
    map.releaseTexture(small);
    map.releaseTexture(big);
    EXPECT_EQ(map.bytesLoaded(), 300u * 1024);
    EXPECT_EQ(released_, (std::vector<std::string>{"data/textures/small.png"}));
    map.releaseTexture(big);
    EXPECT_EQ(map.bytesLoaded(), 0u);
    const std::string text = log.text();
    // The logged total already includes the change: 300 and 301 KB while loading, then 300 and 0
    // KB while releasing.
    EXPECT_NE(text.find("Loaded data/textures/big.dds (300KB, 300KB total)"), std::string::npos);
    EXPECT_NE(text.find("Loaded data/textures/small.png (1KB, 301KB total)"), std::string::npos);
    EXPECT_NE(text.find("Releasing data/textures/small.png (1KB, 300KB total)"), std::string::npos);
    EXPECT_NE(text.find("Releasing data/textures/big.dds (300KB, 0KB total)"), std::string::npos);
    EXPECT_EQ(map.getTexture("/textures/none.dds", 0), nullptr);
}

TEST_F(TextureMapTest, NamesOutsideTheDataFoldersAreRefused) {
    write("Engine/textures/missing.png", "2");
    write("data/textures/ok.dds", "1");
    // This file really exists above the data folder, so for a name like "data/../secret" a null
    // result cannot be put down to a missing file.
    write("secret", "1");
    struct Case {
        const char* root;
        const char* name;
        bool loads;
    };
    const Case cases[] = {
        {"data", "/textures/ok.dds", true},
        {"", "[ABS]Engine/textures/missing.png", true},
        {"data", "[ABS]Engine/textures/missing.png", true},
        {"data/", "../secret", false},
        {"data", "/textures/../../secret", false},
        {"data", "\\textures\\..\\..\\secret", false},
        {"data", "[ABS]../secret", false},
        {"data", "[ABS]/etc/hostname", false},
        {"", "/etc/hostname", false},
        {"data", "[ABS]C:/secret", false},
    };
    for (const Case& c : cases) {
        // A fresh map for each case keeps textures and root paths from carrying over.
        TextureMap map = makeMap();
        map.setRootPath(c.root);
        LogCapture log;
        IRenderTexture* texture = map.getTexture(c.name, 0);
        EXPECT_EQ(texture != nullptr, c.loads) << c.root << " + " << c.name;
        if (!c.loads) {
            // A missing file gives null as well, so the log line is what proves a refusal.
            EXPECT_NE(log.text().find("Texture name refused"), std::string::npos) << c.name;
        } else {
            map.releaseTexture(texture);
        }
    }
}

TEST_F(TextureMapTest, AnimatedSequencesLoadEveryNumberedFrame) {
    write("data/smoke_00.dds", "1");
    write("data/smoke_01.dds", "1");
    write("data/smoke_02.dds", "1");
    write("data/fire_00.dds", "1");
    write("data/sky.dds", "1 cube");
    TextureMap map = makeMap();
    map.setRootPath("data/");

    MaterialTexture smoke;
    // The extra low bit checks that loading a sequence leaves the other flags as they were.
    smoke.flags = kMaterialTextureAnimated | 1;
    smoke.framesPerSecond = 10;
    ASSERT_TRUE(loadMaterialTexture(smoke, "smoke_00.dds", 0, map));
    EXPECT_EQ(smoke.frameCount, 3);
    EXPECT_EQ(smoke.flags, kMaterialTextureAnimated | 1);
    // Time 0.25 at 10 frames per second is 2.5, so frame 2; 0.35 gives 3.5, and frame 3 of 3 is
    // frame 0 again.
    EXPECT_EQ(smoke.current(0.25f), smoke.frames[2]);
    EXPECT_EQ(smoke.current(0.35f), smoke.frames[0]);  // frame 3 wraps round

    // With a single numbered file there is no sequence: the animated flag is dropped and the
    // picture goes into texture instead of frames.
    MaterialTexture fire;
    fire.flags = kMaterialTextureAnimated;
    ASSERT_TRUE(loadMaterialTexture(fire, "fire_00.dds", 0, map));
    EXPECT_EQ(fire.frameCount, 0);
    EXPECT_EQ(fire.flags & kMaterialTextureAnimated, 0);
    EXPECT_NE(fire.texture, nullptr);

    // The cube flag is not set by the caller; it comes from the type of the loaded texture.
    MaterialTexture sky;
    ASSERT_TRUE(loadMaterialTexture(sky, "sky.dds", 0, map));
    EXPECT_NE(sky.flags & kMaterialTextureCube, 0);

    MaterialTexture none;
    none.flags = kMaterialTextureAnimated;
    EXPECT_FALSE(loadMaterialTexture(none, "none_00.dds", 0, map));

    // Each frame holds its own reference, so the total returns to zero only if the loader took no
    // more references than are given back here.
    for (IRenderTexture* frame : smoke.frames) map.releaseTexture(frame);
    map.releaseTexture(fire.texture);
    map.releaseTexture(sky.texture);
    EXPECT_EQ(map.bytesLoaded(), 0u);
}
