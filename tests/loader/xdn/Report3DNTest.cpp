// 3DN element reporting: the callbacks a prepared 3DN model makes, checked against a golden
// sequence, through an XDN round trip, and rule by rule.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Fixture3DN.h"
#include "XdnTestSupport.h"
#include "engine/files/CompressedFile.h"
#include "engine/files/MemFile.h"
#include "loader/report/CallbackPrinter.h"
#include "loader/tdn/Loader3DN.h"
#include "loader/xdn/LoaderXDN.h"
#include "loader/xdn/XdnWriter.h"
#include "engine/math/ColorPacking.h"

namespace {

using Lines = std::vector<std::string>;

// The bytes are copied because MemFile is given a non-const pointer. The copy, the file and the
// loader are gone on return, so a receiver has to copy whatever it wants to look at later.
bool load3DN(const std::vector<std::uint8_t>& bytes, Loader::ILoader::IOnLoad& receiver, bool loadTextures = true) {
    std::vector<std::uint8_t> copy = bytes;
    Tolm::MemFile file(copy.data(), static_cast<std::int32_t>(copy.size()), Tolm::kFileRead, "fixture.3DN");
    Loader::Loader3DN loader(&file, 1, loadTextures, nullptr);
    return loader.load(&receiver);
}

Lines print3DN(bool loadTextures = true) {
    Loader::CallbackPrinter printer;
    EXPECT_TRUE(load3DN(XdnTest::sampleFile3DN(), printer, loadTextures));
    return printer.lines();
}

bool startsWith(const std::string& line, const std::string& prefix) { return line.rfind(prefix, 0) == 0; }
bool contains(const std::string& line, const std::string& part) { return line.find(part) != std::string::npos; }

// The line of the element of that kind whose "name" property is name.
std::string lineOf(const Lines& lines, const std::string& kind, const std::string& name) {
    // The match includes the opening brace, so name must be the first property, and the closing
    // quote, so "parent" does not match a longer name. The first match wins; no match gives an
    // empty string, which tests use to show that an element is absent.
    for (const std::string& line : lines)
        if (startsWith(line, kind + " @") && contains(line, "{name=\"" + name + "\"")) return line;
    return {};
}

// "@N" of the element of that kind named name.
std::string elementOf(const Lines& lines, const std::string& kind, const std::string& name) {
    const std::string line = lineOf(lines, kind, name);
    if (line.empty()) return "(none)";
    const std::size_t at = line.find('@');
    return line.substr(at, line.find(' ', at) - at);
}

std::vector<std::string> animationsOf(const Lines& lines, const std::string& element) {
    std::vector<std::string> out;
    // The space after the element keeps @1 from matching @12.
    for (const std::string& line : lines)
        if (startsWith(line, "animation ") && contains(line, " target=" + element + " ")) out.push_back(line);
    return out;
}

// Log lines come from loading the 3DN and are not expected back from an XDN file, so they are
// dropped before the two are compared.
Lines withoutLogs(const Lines& lines) {
    Lines out;
    for (const std::string& line : lines)
        if (!startsWith(line, "log ")) out.push_back(line);
    return out;
}

TEST(Report3DN, CallbackSequenceMatchesTheGoldenOne) {
    const std::string path = std::string(TOLM_XDN_GOLDEN_DIR) + "/report3dn.txt";
    const Lines lines = print3DN();
    // With the variable set, to whatever value, the test rewrites the golden file and then
    // compares with what it wrote, so such a run accepts the current output. The stream closes
    // with this block, before the file is read again.
    if (std::getenv("TOLM_UPDATE_GOLDEN") != nullptr) {
        std::ofstream out(path);
        for (const std::string& line : lines) out << line << '\n';
    }
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    Lines golden;
    for (std::string line; std::getline(in, line);) golden.push_back(line);
    ASSERT_EQ(lines.size(), golden.size());
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], golden[i]) << "line " << i + 1;
}

TEST(Report3DN, AnXdnFileWrittenFromTheCallbacksReadsBackToTheSameSequence) {
    const Lines direct = withoutLogs(print3DN());
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "CooC" : "plain");
        XdnTest::GrowingFile stored;
        {
            // Declared before the writer so that it is destroyed after it. The block ends both
            // before the stored bytes are read.
            std::unique_ptr<Tolm::CompressedFile> packer;
            if (compressed) packer.reset(Tolm::CompressedFile::create(&stored, 5));
            Loader::XdnWriter writer(compressed ? static_cast<Tolm::IFile*>(packer.get()) : &stored);
            ASSERT_TRUE(load3DN(XdnTest::sampleFile3DN(), writer));
            // The writer finishes first, into the packer when there is one, and only then does the
            // packer finish into stored; the other way round, the writer could still have output
            // after the packed stream had ended.
            ASSERT_TRUE(writer.finish());
            if (packer) {
                ASSERT_TRUE(packer->finish());
            }
        }
        Tolm::MemFile file(stored.bytes.data(), static_cast<std::int32_t>(stored.bytes.size()), Tolm::kFileRead, "x");
        std::unique_ptr<Tolm::CompressedFile> unpacker;
        if (compressed) unpacker.reset(Tolm::CompressedFile::create(&file, 5));
        Loader::LoaderXDN loader(compressed ? static_cast<Tolm::IFile*>(unpacker.get()) : &file);
        Loader::CallbackPrinter printer;
        ASSERT_TRUE(loader.load(&printer));
        // The lines are not filtered here, so a log line from the XDN loader would also fail the
        // test.
        EXPECT_EQ(printer.lines(), direct);
    }
}

TEST(Report3DN, LightNameTagsMakeSunsAndEffects) {
    const Lines lines = print3DN();
    const std::string sun = lineOf(lines, "light", "!SUN_key");
    EXPECT_TRUE(contains(sun, " type=0 ") && contains(sun, " shadow=4 ") && contains(sun, " directional=1 ")) << sun;
    EXPECT_TRUE(contains(sun, " color=(2 1 0.5) intensity=2 ") && contains(sun, " range=250 ")) << sun;
    // The cone angles arrive in radians: 0.5236 is 30 degrees and 0.7854 is 45.
    EXPECT_TRUE(contains(sun, " cones=(0.52359879 0.785398185) attenuation=(0 0 1)")) << sun;

    // A light whose name carries !glo=0.5 comes out as an "Ambient" effect and not as a light.
    const std::string glow = lineOf(lines, "effect", "room!glo=0.5");
    EXPECT_TRUE(contains(glow, "fx_name=\"Ambient\", #color=f4:(1 1 1 1)}")) << glow;
    EXPECT_EQ(lineOf(lines, "light", "room!glo=0.5"), "");
    // The effect has no handle, so its child hangs from a plain node of the same name.
    const std::string holder = elementOf(lines, "node", "room!glo=0.5");
    EXPECT_TRUE(contains(lineOf(lines, "node", "under_glow"), "parent=" + holder + "}")) << holder;

    // With a glow of 0 the light stays a light.
    EXPECT_TRUE(contains(lineOf(lines, "light", "dim!glo=0"), " type=2 "));

    // The distances come out of the name: min=10 becomes the near value and max=200 the far one,
    // each in the first component.
    const std::string fog = lineOf(lines, "effect", "!fog min=10 max=200");
    EXPECT_TRUE(contains(fog, "fx_name=\"Fog\", #color=f4:(0.5 0.5 0.5 1), #distance.enabled=f4:(1 0 0 0), "
                              "#distance.near=f4:(10 0 0 0), #distance.far=f4:(200 0 0 0), #volume.enabled=f4:(0 0 0 0)}"))
        << fog;
}

TEST(Report3DN, LightColourKeysAreEachColourTimesItsIntensity) {
    const Lines lines = print3DN();
    const auto keys = animationsOf(lines, elementOf(lines, "light", "lamp"));
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_TRUE(startsWith(keys[0], "animation kind=5 "));
    EXPECT_TRUE(contains(keys[0], " color[3]")) << keys[0];
    EXPECT_TRUE(contains(keys[0], "(0.5 0 0)(0 0.5 0)(0 0 0.5)")) << keys[0];
    EXPECT_TRUE(animationsOf(lines, elementOf(lines, "light", "!SUN_key")).empty());
}

TEST(Report3DN, ALightWithoutColourOrIntensityIsWhiteAtOneAndLogged) {
    const Lines lines = print3DN();
    EXPECT_TRUE(contains(lineOf(lines, "light", "dark"), " color=(1 1 1) intensity=1 "));
    bool logged = false;
    // Only the name is looked for, so the wording of the message is free to change.
    for (const std::string& line : lines) logged = logged || (startsWith(line, "log ") && contains(line, "dark"));
    EXPECT_TRUE(logged);
}

TEST(Report3DN, CamerasCarryTheirFieldOfViewAndClipsWithDefaults) {
    const Lines lines = print3DN();
    EXPECT_TRUE(contains(lineOf(lines, "node", "Camera001"), "type=\"camera\", fovy=f:90, zfar=f:3500, znear=f:0.25}"));
    EXPECT_TRUE(animationsOf(lines, elementOf(lines, "node", "Camera001")).empty());
    EXPECT_TRUE(contains(lineOf(lines, "node", "Camera002"), "type=\"camera\", fovy=f:60, zfar=f:1000, znear=f:0.25}"));
    // Two field of view keys make a track, while the camera's own line holds the first of them,
    // 60. Camera001 shows 90 in its line and gets no track.
    const auto keys = animationsOf(lines, elementOf(lines, "node", "Camera002"));
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_TRUE(startsWith(keys[0], "animation kind=9 ") && contains(keys[0], " fov[2]#") && contains(keys[0], "(60)(70)"))
        << keys[0];
}

TEST(Report3DN, VisibilityKeysExceptASingleFullValue) {
    const Lines lines = print3DN();
    EXPECT_TRUE(animationsOf(lines, elementOf(lines, "object", "box")).empty());
    // A single key is left out only when it means fully visible; a lone 0.5 is constant too but
    // still has to be reported.
    const auto keys = animationsOf(lines, elementOf(lines, "object", "fading"));
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_TRUE(startsWith(keys[0], "animation kind=6 ") && contains(keys[0], " visibility[1]#") &&
                contains(keys[0], "(0.5)"))
        << keys[0];
}

TEST(Report3DN, NodesComeAfterTheirParentsAndEmptyMeshesLeaveAPlainNodeForTheirChildren) {
    const Lines lines = print3DN();
    const std::string parent = elementOf(lines, "node", "parent");
    const std::string child = lineOf(lines, "node", "child");
    EXPECT_TRUE(contains(child, "parent=" + parent + "}")) << child;
    // A lower number means reported earlier. The "@" is cut off and the rest compared as numbers,
    // because as text "@10" would sort before "@9".
    EXPECT_LT(std::stoi(parent.substr(1)), std::stoi(elementOf(lines, "node", "child").substr(1)));

    EXPECT_EQ(lineOf(lines, "object", "empty"), "");
    EXPECT_TRUE(contains(lineOf(lines, "node", "under_empty"), "parent=" + elementOf(lines, "node", "empty") + "}"));
}

TEST(Report3DN, WithoutTexturesEveryTexturedSlotIsLoggedAndSelfIlluminationStillBlends) {
    const Lines lines = print3DN(false);
    int missing = 0;
    for (const std::string& line : lines) {
        EXPECT_FALSE(startsWith(line, "texture ")) << line;
        if (line == "log \"MATERIAL: htex == NULL\"") ++missing;
    }
    EXPECT_EQ(missing, 2);
    // MatUV is the only entry left among the textures, and the additive blend must not depend on a
    // texture having been loaded.
    EXPECT_TRUE(contains(lineOf(lines, "material", "wood"), "{name=\"wood\", blend=\"ADD ONE ONE\"} textures={MatUV=f4:(0 0 1 1)}"));
}

// Keeps the texture channels of the first mesh it receives.
class MeshChannels final : public Loader::ILoader::IOnLoad {
public:
    // A non-null handle stands for each element that is reported; the class never reads one back,
    // so its own address serves for all of them.
    Loader::Handle onTexture(const Loader::TextureInfo*) override { return this; }
    Loader::Handle onMaterial(const Loader::MaterialInfo*) override { return this; }
    Loader::Handle onMesh(const Loader::MeshInfo* info) override {
        if (!captured) {
            captured = true;
            for (int c = 0; c < 4; ++c) {
                present[c] = info->data.uv[c] != nullptr;
                // A null pointer means that the mesh lacks this channel. A present one holds
                // vertexCount entries, copied here because load3DN destroys the loader before the
                // test reads them.
                if (present[c]) uv[c].assign(info->data.uv[c], info->data.uv[c] + info->data.vertexCount);
            }
            if (info->data.colors) colors.assign(info->data.colors, info->data.colors + info->data.vertexCount);
        }
        return this;
    }
    void onAnimation(const Loader::AnimationInfo*) override {}
    void onGroup(const Loader::GroupInfo*) override {}
    Loader::Handle onLight(const Loader::LightInfo*) override { return this; }
    Loader::Handle onObject(const Loader::ObjectInfo*) override { return this; }
    Loader::Handle onBone(const Loader::BoneInfo*) override { return this; }
    Loader::Handle onNode(const Loader::NodeInfo*) override { return this; }
    Loader::Handle onEffect(const Loader::PropertyList*) override { return this; }
    Loader::Handle onLayer(const Loader::LayerInfo*) override { return this; }

    bool captured = false;
    bool present[4] = {};
    std::vector<Tolm::Vec2> uv[4];
    std::vector<std::uint32_t> colors;
};

TEST(Report3DN, TextureChannelsArriveWithVFlippedAndColoursPacked) {
    MeshChannels mesh;
    ASSERT_TRUE(load3DN(XdnTest::sampleFile3DN(), mesh));
    ASSERT_TRUE(mesh.captured);
    EXPECT_TRUE(mesh.present[0] && mesh.present[1] && mesh.present[2]);
    EXPECT_FALSE(mesh.present[3]);
    // The fixture's v is 0.25 at y = 0 and 0.75 at y = 1.
    for (int c = 0; c < 3; ++c) {
        ASSERT_FALSE(mesh.uv[c].empty());
        // The flip is 1 - v, so 0.25 arrives as 0.75 and 0.75 as 0.25. Both are exact in binary,
        // which is why == can be used.
        for (const Tolm::Vec2& uv : mesh.uv[c]) EXPECT_TRUE(uv.y == 0.75f || uv.y == 0.25f) << uv.y;
    }
    std::size_t flippedLow = 0;
    for (const Tolm::Vec2& uv : mesh.uv[0]) flippedLow += uv.x == 0.0f && uv.y == 0.75f;
    EXPECT_GT(flippedLow, 0u) << "the corner (0, 0) had v = 0.25";
    ASSERT_FALSE(mesh.colors.empty());
    for (std::uint32_t color : mesh.colors) EXPECT_EQ(color, 0xFFFF7F3Fu);
}

TEST(ColorPacking, ComponentsAreClampedScaledAndTruncated) {
    struct Case {
        float r, g, b, a;
        std::uint32_t packed;
    };
    // Components are scaled by 255 and cut, not rounded: 0.5 gives 127.5 and so 7F, 0.25 gives
    // 63.75 and so 3F, 0.999 gives 254.7 and so FE. A 2 is clamped to FF, a -1 to 0, and NaN
    // becomes 0. The bytes run alpha, red, green, blue from the top.
    const Case cases[] = {
        {1, 0.5f, 0.25f, 1, 0xFFFF7F3F},
        {2, -1, 0, 0.999f, 0xFEFF0000},
        {0, 0, 1.0f / 255.0f, 0.5f, 0x7F000001},
        {std::nanf(""), 0, 0, 1, 0xFF000000},
    };
    for (const Case& c : cases) EXPECT_EQ(Tolm::packColor(c.r, c.g, c.b, c.a), c.packed);
}

}  // namespace
