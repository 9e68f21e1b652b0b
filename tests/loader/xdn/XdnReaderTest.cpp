// The XDN reader: record layouts, element numbers, and malformed files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "XdnTestSupport.h"
#include "loader/xdn/LoaderXDN.h"

namespace {

using XdnTest::Builder;
using XdnTest::printXdn;

using Lines = std::vector<std::string>;

// Keeps copies of the scene-info properties it receives.
class SceneInfoCopy final : public Loader::ILoader::IOnLoad {
public:
    // The test reads the properties after loadBytes has returned, so this stores Property objects
    // of its own instead of the list pointer.
    void onSceneInfo(const Loader::PropertyList* list) override { properties.assign(list->begin(), list->end()); }
    Loader::Handle onTexture(const Loader::TextureInfo*) override { return nullptr; }
    Loader::Handle onMaterial(const Loader::MaterialInfo*) override { return nullptr; }
    Loader::Handle onMesh(const Loader::MeshInfo*) override { return nullptr; }
    void onAnimation(const Loader::AnimationInfo*) override {}
    void onGroup(const Loader::GroupInfo*) override {}
    Loader::Handle onLight(const Loader::LightInfo*) override { return nullptr; }
    Loader::Handle onObject(const Loader::ObjectInfo*) override { return nullptr; }
    Loader::Handle onBone(const Loader::BoneInfo*) override { return nullptr; }
    Loader::Handle onNode(const Loader::NodeInfo*) override { return nullptr; }
    Loader::Handle onEffect(const Loader::PropertyList*) override { return nullptr; }
    Loader::Handle onLayer(const Loader::LayerInfo*) override { return nullptr; }

    std::vector<Loader::Property> properties;
};

// The Builder constructor writes the magic, so the file here is just two 32-bit words; the "ok"
// line comes from printXdn itself, not from a callback.
TEST(XdnReader, MagicAndEndTagAloneLoadWithoutCallbacks) {
    EXPECT_EQ(printXdn(Builder().end().bytes()), Lines{"ok"});
}

TEST(XdnReader, TextureWithoutDataIsANullElementThatReferencesCarry) {
    Builder b;
    b.i32(Loader::Xdn::kTexture).i32(1).i32(0).i32(0);
    // The texture is element 1 with data size 0 and produces no line, yet its number stays valid
    // and resolves to null, shown as @0. The material is element 2 in the file but @1 in the
    // output, because the printer numbers handles on its own.
    b.i32(Loader::Xdn::kMaterial).i32(2).i32(0).i32(1).property(10, "TexDiffuse").i32(1);
    EXPECT_EQ(printXdn(b.end().bytes()), (Lines{"material @1 {} textures={TexDiffuse=@0}", "ok"}));
}

TEST(XdnReader, UnknownPropertyTypeHasNoValueBytesAndAZeroedValue) {
    Builder b;
    // Nothing stands between the name "odd" and the next property's type 2. A reader that skipped
    // value bytes for type 42 would misread "next" and its 7.
    b.i32(Loader::Xdn::kSceneInfo).i32(2).property(42, "odd").property(2, "next").i32(7).end();
    SceneInfoCopy copy;
    ASSERT_TRUE(Loader::LoaderXDN::loadBytes(b.bytes().data(), b.bytes().size(), &copy));
    ASSERT_EQ(copy.properties.size(), 2u);
    EXPECT_EQ(static_cast<int>(copy.properties[0].type), 42);
    EXPECT_STREQ(copy.properties[0].name, "odd");
    for (unsigned char byte : copy.properties[0].value) ASSERT_EQ(byte, 0);
    EXPECT_STREQ(copy.properties[1].name, "next");
    EXPECT_EQ(copy.properties[1].intValue(), 7);
}

TEST(XdnReader, NamesAndTextsLongerThanTheirFieldsAreReadInFullAndCut) {
    const std::string longName(40, 'n'), longText(400, 't');
    Builder b;
    // The reader has to advance by the stored lengths, 40 and 400, while keeping 31 and 299
    // characters; "after" reads correctly only if the surplus bytes were consumed.
    b.i32(Loader::Xdn::kSceneInfo).i32(2).property(9, longName).text(longText).property(3, "after").f32(1.5f);
    const Lines lines = printXdn(b.end().bytes());
    EXPECT_EQ(lines, (Lines{"sceneInfo {" + std::string(31, 'n') + "=\"" + std::string(299, 't') + "\", after=f:1.5}",
                            "ok"}));
}

TEST(XdnReader, MeshWithoutStreamsCarriesPartsDecodeBoundsAndBones) {
    Builder b;
    b.i32(Loader::Xdn::kBone).i32(1).identityNode().floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
    b.i32(Loader::Xdn::kMesh).i32(2).i32(0);
    b.i32(1).i32(3).i32(4).i32(0);             // flags, vertices, bones per vertex, mask
    // With mask 0 no stream data stands between the mask and the part count.
    b.i32(1).i32(3).i32(0).i32(1).i32(2);      // one part of three indices
    b.floats({2, 0, 0, 1, 0, 2, 0, 2, 0, 0, 2, 3});
    b.floats({-1, -1, -1, 1, 1, 1}).i32(1);    // box
    // The four sphere floats are present even when the flag after them is 0, so they must be
    // consumed to reach the bone count.
    b.floats({0, 0, 0, 2}).i32(0);             // sphere, not set
    b.i32(2).i32(1).i32(0);                    // bones: element 1 and null
    const Lines lines = printXdn(b.end().bytes());
    ASSERT_EQ(lines.size(), 3u);
    // The eight characters after "3#" are taken from the actual line, so the comparison covers
    // everything except them.
    EXPECT_EQ(lines[1],
              "mesh @2 {} flags=1 decode=(2 0 0 1 0 2 0 2 0 0 2 3) box=(-1 -1 -1)(1 1 1) sphere=none vertices=3 "
              "bonesPerVertex=4 positions=-- normals=-- tangents=-- uv0=-- uv1=-- uv2=-- uv3=-- colors=-- "
              "boneIndices=-- boneWeights=-- parts=[3#" +
                  lines[1].substr(lines[1].find("parts=[3#") + 9, 8) + "] bones=[@1 @0]");
    EXPECT_EQ(lines[2], "ok");
}

TEST(XdnReader, CountsOfZeroOrLessReadNothing) {
    Builder b;
    b.i32(Loader::Xdn::kAnimation).i32(-4).i32(6).i32(0).f32(30.0f);
    // Five of the ten array counts are 0 and five are -7, each followed directly by the next
    // count; the group line shows that none of them moved the read position. Here a negative count
    // means empty, whereas negative name, text and texture sizes fail the load in
    // MalformedRecordsFailTheLoad.
    for (int array = 0; array < 10; ++array) b.i32(array % 2 == 0 ? 0 : -7);
    b.i32(Loader::Xdn::kGroup).i32(0).i32(-1).i32(0);
    const Lines lines = printXdn(b.end().bytes());
    EXPECT_EQ(lines, (Lines{"animation kind=6 target=@0 fps=30 {}", "group {} objects=[] bones=[]", "ok"}));
}

TEST(XdnReader, ElementNumbersMapToTheHandlesOfTheirOwnRecords) {
    // Numbers need not be dense or in order; a gap below the highest number is null, and a
    // number used twice names its latest record.
    Builder b;
    b.i32(Loader::Xdn::kLayer).i32(9).i32(0);
    b.i32(Loader::Xdn::kNode).i32(4).identityNode();
    b.i32(Loader::Xdn::kNode).i32(4).identityNode();
    // The four object references are 9, the layer @1; 4, the second node @3; 5, a gap; and 0, the
    // null reference.
    b.i32(Loader::Xdn::kGroup).i32(0).i32(4).i32(9).i32(4).i32(5).i32(0).i32(0);
    EXPECT_EQ(printXdn(b.end().bytes()),
              (Lines{"layer @1 {}", "node @2 {} t=(0 0 0) s=1 r=(1 0 0 0)", "node @3 {} t=(0 0 0) s=1 r=(1 0 0 0)",
                     "group {} objects=[@1 @3 @0 @0] bones=[]", "ok"}));
}

struct Malformed {
    const char* name;
    // The chained Builder calls return a reference to a temporary, so each case copies the builder
    // here before that temporary is destroyed.
    Builder file;
};

// Apart from "no end tag" and "light cut short", the cases keep their end tag, so the bad value
// and not a missing end causes the failure. Only the last line is compared, since records before
// the bad one may already have printed theirs.
TEST(XdnReader, MalformedRecordsFailTheLoad) {
    const std::string big(64, 'x');
    std::vector<Malformed> cases;
    cases.push_back({"unknown tag", Builder().i32(0x12345678).end()});
    cases.push_back({"no end tag", Builder()});
    cases.push_back({"element number 0", Builder().i32(Loader::Xdn::kLayer).i32(0).i32(0).end()});
    cases.push_back({"negative element number", Builder().i32(Loader::Xdn::kLayer).i32(-3).i32(0).end()});
    // The highest element number is 1, so reference 2 fails the load instead of reading as null
    // the way a gap does.
    cases.push_back({"reference beyond the table",
                     Builder().i32(Loader::Xdn::kLayer).i32(1).i32(0).i32(Loader::Xdn::kGroup).i32(0).i32(1).i32(2).i32(0).end()});
    cases.push_back({"negative reference", Builder().i32(Loader::Xdn::kGroup).i32(0).i32(1).i32(-1).i32(0).end()});
    cases.push_back({"negative name length", Builder().i32(Loader::Xdn::kSceneInfo).i32(1).i32(2).i32(-1).i32(0).end()});
    cases.push_back({"name past the end", Builder().i32(Loader::Xdn::kSceneInfo).i32(1).i32(2).i32(1000).end()});
    cases.push_back({"negative text length", Builder().i32(Loader::Xdn::kSceneInfo).i32(1).property(9, "t").i32(-5).end()});
    cases.push_back({"property count beyond the file", Builder().i32(Loader::Xdn::kSceneInfo).i32(0x7FFFFFFF).end()});
    cases.push_back({"array count beyond the file",
                     Builder().i32(Loader::Xdn::kAnimation).i32(0).i32(8).i32(0).f32(1).i32(0x10000000).end()});
    cases.push_back({"negative texture size", Builder().i32(Loader::Xdn::kTexture).i32(1).i32(0).i32(-1).end()});
    cases.push_back({"negative vertex count", Builder().i32(Loader::Xdn::kMesh).i32(1).i32(0).i32(0).i32(-2).i32(4).i32(1).end()});
    // 65,536 vertices times 65,536 bones per vertex is 2^32, which would wrap to 0 in 32-bit
    // arithmetic and look like an empty stream.
    cases.push_back({"bone values beyond the file",
                     Builder().i32(Loader::Xdn::kMesh).i32(1).i32(0).i32(0).i32(0x10000).i32(0x10000).i32(0x300).end()});
    cases.push_back({"light cut short", Builder().i32(Loader::Xdn::kLight).i32(1).identityNode().i32(2).floats({0, 0, 0})});
    for (const Malformed& c : cases) EXPECT_EQ(printXdn(c.file.bytes()).back(), "failed") << c.name;
}

TEST(XdnReader, EveryTruncationOfAValidFileFailsCleanly) {
    const std::vector<std::uint8_t> full = XdnTest::writeSampleScene();
    // writeSampleScene returns an empty vector when the writer fails; without this check the loop
    // below would then run zero times and pass.
    ASSERT_EQ(printXdn(full).back(), "ok");
    // The longest prefix lacks just the last byte of the end tag, so even that tag has to be
    // complete.
    for (std::size_t size = 0; size < full.size(); ++size) {
        const std::vector<std::uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size));
        ASSERT_EQ(printXdn(cut).back(), "failed") << "cut at " << size;
    }
}

TEST(XdnReader, KeyTracksWhoseFramesDoNotMatchTheirKeysAreDroppedWithAMessage) {
    struct Case {
        const char* name;
        int keys;
        std::vector<int> frames;
        bool kept;
    };
    // A track is kept when its frame list is empty or holds one strictly increasing frame per key:
    // {0, 4, 9} fits three keys, {0, 4, 4} does not because a frame repeats.
    const Case cases[] = {
        {"frames for every key", 3, {0, 4, 9}, true},
        {"one key per frame, no list", 3, {}, true},
        {"fewer frames than keys", 3, {0, 4}, false},
        {"more frames than keys", 2, {0, 4, 9}, false},
        {"frames not increasing", 3, {0, 4, 4}, false},
        {"frames going back", 3, {0, 9, 4}, false},
    };
    for (const Case& c : cases) {
        Builder b;
        b.i32(Loader::Xdn::kAnimation).i32(0).i32(8).i32(0).f32(30.0f);
        // A track's keys and frames are not neighbours in the record: the translation keys are the
        // second of its ten arrays, their frames the sixth.
        b.i32(0).i32(c.keys);
        for (int k = 0; k < c.keys; ++k) b.floats({static_cast<float>(k), 0, 0});
        b.i32(0).i32(0).i32(0);  // scale keys, scale frames, rotation frames
        std::vector<std::uint16_t> frames(c.frames.begin(), c.frames.end());
        b.i32(static_cast<int>(frames.size()));
        b.out.writeBytes(frames.data(), frames.size() * 2);
        // Four zero words are the counts of the remaining arrays; with fewer, the end tag would be
        // taken for a count.
        b.zeros(4).end();
        const Lines lines = printXdn(b.bytes());
        SCOPED_TRACE(c.name);
        // A dropped track does not fail the load: the animation still arrives, only without that
        // track.
        ASSERT_EQ(lines.back(), "ok");
        if (c.kept) {
            ASSERT_EQ(lines.size(), 2u);
            EXPECT_NE(lines[0].find(" translation[" + std::to_string(c.keys) + "]"), std::string::npos) << lines[0];
        } else {
            ASSERT_EQ(lines.size(), 3u);
            // Searching backwards from position 0 can match only at the start of the line, so the
            // rest of the message is free to change.
            EXPECT_EQ(lines[0].rfind("log \"XDN: translation track dropped", 0), 0u) << lines[0];
            EXPECT_EQ(lines[1], "animation kind=8 target=@0 fps=30 {}");
        }
    }
}

}  // namespace
