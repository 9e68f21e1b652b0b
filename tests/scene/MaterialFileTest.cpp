/*
 * Builds material file images in memory, reads them back and applies them to a scene, with a null
 * renderer in place of a real device. The reader tests take the bytes from writeMaterialFile, cut
 * or patch them where needed, and let readAll drive a MaterialFileReader into a RecordingBuilder,
 * whose list of calls is then compared. The scene tests share a fixture that starts with one
 * material, "wood", holding one texture reference, and pass a file to applyMaterialFile. They
 * judge the result by the null material's description and by the reference counts of a fake
 * texture map.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/files/MemFile.h"
#include "nullrender/NullRender.h"
#include "render/materials/TextureMap.h"
#include "render/shaders/NamePool.h"
#include "scene/MaterialFile.h"
#include "scene/SimpleScene.h"

namespace {

using Tolm::SimpleScene_Internal::MaterialFileParam;
using Tolm::SimpleScene_Internal::MaterialFileReader;
using Tolm::SimpleScene_Internal::MaterialFileRecord;
using Tolm::SimpleScene_Internal::writeMaterialFile;

// Turns each builder call into one line of text in arrival order, so a whole read can be compared
// as a list, order included. The text pointers are joined to std::string and so must not be null;
// a record without a shader name has to arrive with an empty string.
class RecordingBuilder : public Tolm::SimpleScene_Internal::SimpleMaterialBuilder {
public:
    void begin(const char* name, const char* shader) override { calls.push_back("begin " + std::string(name) + " " + shader); }
    void setProperty(const char* key, const char* value) override { calls.push_back("property " + std::string(key) + "=" + value); }
    void addTexture(const char* name, const char* path, std::int32_t flags, std::int32_t frames) override {
        calls.push_back("texture " + std::string(name) + " " + path + " " + std::to_string(flags) + " " + std::to_string(frames));
    }
    // Logs only components 0 and 3, the two that the vector helper below sets. std::to_string
    // prints six decimals, so 0.5f appears as 0.500000 in the expected lists.
    void addVector(const char* name, const float v[4]) override {
        calls.push_back("vector " + std::string(name) + " " + std::to_string(v[0]) + " " + std::to_string(v[3]));
    }
    std::vector<std::string> calls;
};

// Reads every record of a material file image; returns the records read whole.
int readAll(std::vector<std::uint8_t> bytes, RecordingBuilder& builder) {
    Tolm::MemFile file(bytes.data(), static_cast<std::int32_t>(bytes.size()), Tolm::kFileRead, "test.3dnmat");
    MaterialFileReader reader(file);
    std::vector<std::string> names;
    reader.readHeader(names);
    int whole = 0;
    // Records follow one another in the file, so after one that fails the start of the next is
    // unknown and the loop ends. Calls that the failed record had already made stay in the
    // builder, though the record is not counted.
    for (const std::string& name : names) {
        if (!reader.readRecord(name, builder)) break;
        ++whole;
    }
    return whole;
}

// Fills in all the texture fields whatever version the record will have; the reader must pick
// those its version carries. Type 2 is what makes the reader report a texture.
MaterialFileParam texture(const char* name, const char* path, std::int32_t frames, std::int32_t flags,
                          std::int32_t wrap, std::uint8_t clamp) {
    MaterialFileParam p;
    p.name = name;
    p.type = 2;
    p.path = path;
    p.frameCount = frames;
    p.flags = flags;
    p.wrap = wrap;
    p.clamp = clamp;
    return p;
}

// Leaves the type at its default, which the reader reports as a vector, and does not set
// components 1 and 2.
MaterialFileParam vector(const char* name, float a, float d) {
    MaterialFileParam p;
    p.name = name;
    p.value[0] = a;
    p.value[3] = d;
    return p;
}

// One record of each version, each with the same texture fields written: what the reader
// gets depends on the version alone.
std::vector<MaterialFileRecord> everyVersion() {
    std::vector<MaterialFileRecord> records;
    for (std::int32_t version : {1, 3, 4, 5}) {
        MaterialFileRecord r;
        r.name = "m" + std::to_string(version);
        r.version = version;
        r.shader = "mat_Skin.fx";
        r.properties = {{"blend", "ADD ONE ONE"}};
        r.params = {vector("MatColor", 0.5f, 1.0f), texture("TexDiffuse", "a.png", 2, 7, 1, 1)};
        // A type that is neither vector nor texture. No call is expected for it, but the reader
        // must still get past it, or the following record would be read from the wrong place.
        MaterialFileParam other;
        other.name = "Odd";
        other.type = 9;
        r.params.push_back(other);
        records.push_back(r);
    }
    return records;
}

// Flags 7 were written into all four records but come through only in version 5. Versions 3 and 4
// build their flags from wrap and clamp, and only version 4 adds the 32 that goes with its two
// frames: 128 + 32 + 1 = 161 against 129.
TEST(MaterialFile, EachVersionReadsItsOwnFields) {
    RecordingBuilder builder;
    EXPECT_EQ(readAll(writeMaterialFile(everyVersion()), builder), 4);
    const std::vector<std::string> expected = {
        // Version 1: no shader name; textures take frame count 0 and flags 1.
        "begin m1 ", "property blend=ADD ONE ONE", "vector MatColor 0.500000 1.000000", "texture TexDiffuse a.png 1 0",
        // Version 3: wrap 1 and clamp byte 1 without frames: 128 | 1.
        "begin m3 mat_Skin.fx", "property blend=ADD ONE ONE", "vector MatColor 0.500000 1.000000",
        "texture TexDiffuse a.png 129 0",
        // Version 4: two frames, wrap 1, clamp 1: 128 | 32 | 1.
        "begin m4 mat_Skin.fx", "property blend=ADD ONE ONE", "vector MatColor 0.500000 1.000000",
        "texture TexDiffuse a.png 161 2",
        // Version 5: frames and flags as written.
        "begin m5 mat_Skin.fx", "property blend=ADD ONE ONE", "vector MatColor 0.500000 1.000000",
        "texture TexDiffuse a.png 7 2"};
    EXPECT_EQ(builder.calls, expected);
}

TEST(MaterialFile, CutFilesStopAtTheLastWholeRecord) {
    const std::vector<std::uint8_t> whole = writeMaterialFile(everyVersion());
    RecordingBuilder full;
    readAll(whole, full);
    // Cuts at each length from an empty file to one byte short, so the cut falls once at each byte
    // of the header and of the four records. The last record is never complete, hence fewer than
    // 4.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        RecordingBuilder builder;
        const int records = readAll({whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)}, builder);
        EXPECT_LT(records, 4) << length;
        // What was read is a prefix of the whole file's calls.
        ASSERT_LE(builder.calls.size(), full.calls.size());
        // This form of std::equal takes no end for the second range. The size check before it has
        // to abort the test, or the comparison could run past the end of full.calls.
        EXPECT_TRUE(std::equal(builder.calls.begin(), builder.calls.end(), full.calls.begin())) << length;
    }
}

TEST(MaterialFile, CountsAndLengthsBeyondTheFileStopTheReader) {
    std::vector<std::uint8_t> bytes = writeMaterialFile(everyVersion());
    // The header claims a million names.
    std::vector<std::uint8_t> manyNames = bytes;
    // The name count is the little-endian word at bytes 4 to 7. It held 4; with these two bytes
    // changed it reads 0x000F0040, which is 983104.
    manyNames[4] = 0x40;
    manyNames[6] = 0x0F;
    RecordingBuilder builder;
    EXPECT_EQ(readAll(manyNames, builder), 0);
    // The first name's length reaches past the end of the file.
    std::vector<std::uint8_t> longName = bytes;
    // Byte 11 is the top byte of the first name's length, the word after the count. With 0x7F
    // there the length exceeds two billion yet stays positive as a signed 32-bit number.
    longName[11] = 0x7F;
    EXPECT_EQ(readAll(longName, builder), 0);
    EXPECT_TRUE(builder.calls.empty());
}

// A texture map over a fixed set of names, counting references.
class FakeTextureMap final : public Tolm_render::ITextureMap {
public:
    // A name outside this set acts as a missing picture: getTexture returns null for it and counts
    // nothing.
    explicit FakeTextureMap(std::set<std::string> known) : known_(std::move(known)) {}
    ~FakeTextureMap() override {
        for (auto& [name, texture] : textures_) delete texture;
    }
    // The same name gives the same texture object each time, made on first use, and each
    // successful call adds one reference.
    Tolm_render::IRenderTexture* getTexture(const char* name, std::int32_t) override {
        if (!known_.count(name)) return nullptr;
        auto& texture = textures_[name];
        if (!texture) {
            texture = new Tolm_render::NullTexture();
            texture->fileName = name;
        }
        ++references[name];
        return texture;
    }
    // Finds the counter through the file name that getTexture stored in the texture. Reaching 0
    // deletes nothing; the objects live until the map's destructor, so tests can still inspect
    // them.
    void releaseTexture(Tolm_render::IRenderTexture* texture) override {
        --references[static_cast<Tolm_render::NullTexture*>(texture)->fileName];
    }
    std::map<std::string, int> references;

private:
    std::set<std::string> known_;
    std::map<std::string, Tolm_render::NullTexture*> textures_;
};

class ApplyMaterialFileTest : public ::testing::Test {
protected:
    // Leaves the scene with a material whose TexDiffuse holds the one reference to old.png. The
    // counts the tests expect start from that 1.
    void SetUp() override {
        entry = new Tolm::SceneMaterial();
        entry->name = "wood";
        Tolm_render::MaterialDesc desc;
        desc.properties = {{"shader", "mat_Common.fx"}};
        Tolm_render::MaterialParam diffuse;
        diffuse.name = Tolm_render::renderNamePool().intern("TexDiffuse");
        diffuse.type = Tolm_render::MaterialParam::kTexture;
        diffuse.texture.texture = map.getTexture("old.png", 0);
        desc.params.push_back(diffuse);
        entry->material = render.createMaterial(desc);
        // The texture is listed together with the map that lent it, so that it can be given back
        // there even when a later file is applied with another map.
        entry->textures.push_back({diffuse.texture.texture, &map});
        scene.materials.push_back(entry);
    }
    void apply(const std::vector<MaterialFileRecord>& records) {
        // No records means a file of zero bytes, not a header with a count of 0.
        std::vector<std::uint8_t> bytes = records.empty() ? std::vector<std::uint8_t>{} : writeMaterialFile(records);
        Tolm::MemFile file(bytes.data(), static_cast<std::int32_t>(bytes.size()), Tolm::kFileRead, "wood.3dnmat");
        scene.applyMaterialFile(&file, map);
    }
    const Tolm_render::MaterialDesc& desc() const { return static_cast<Tolm_render::NullMaterial*>(entry->material)->desc; }

    // Members are destroyed in reverse order, so the scene goes before the map that owns its
    // textures, and the map before the renderer.
    Tolm_render::NullRender render;
    FakeTextureMap map{{"old.png", "new.png", "[ABS]Engine/textures/missing.png"}};
    Tolm::SimpleScene scene;
    Tolm::SceneMaterial* entry = nullptr;
};

TEST_F(ApplyMaterialFileTest, EmptyFileChangesNothing) {
    apply({});
    // A count of 0 also rules out a rewrite with equal contents, which comparing the parameters
    // would not reveal.
    EXPECT_EQ(static_cast<Tolm_render::NullMaterial*>(entry->material)->setDescCount, 0);
    ASSERT_EQ(desc().params.size(), 1u);
}

// The header names "wood" and then a name whose length runs past the file, and a well-formed
// record for "wood" follows the broken length: where the records start is unknown, so none of
// them is applied.
TEST_F(ApplyMaterialFileTest, ABrokenHeaderAppliesNoRecord) {
    MaterialFileRecord stone;
    stone.name = "wood";
    stone.shader = "mat_Stone.fx";
    stone.properties = {{"shader", "mat_Stone.fx"}};
    const std::vector<std::uint8_t> whole = writeMaterialFile({stone});
    // skipped word, count 1, "wood": 4 + 4 + 4 + 5 bytes; the record follows.
    const std::size_t headerEnd = 17;
    // Keeps the header for "wood" and raises its count to 2, then adds the length 0x7FFFFFFF
    // (2147483647) as the start of a second name. The offset 17 depends on the four-letter name
    // and must change with it.
    std::vector<std::uint8_t> bytes(whole.begin(), whole.begin() + headerEnd);
    bytes[4] = 2;
    for (std::uint8_t b : {0xFF, 0xFF, 0xFF, 0x7F}) bytes.push_back(b);
    bytes.insert(bytes.end(), whole.begin() + headerEnd, whole.end());

    Tolm::MemFile file(bytes.data(), static_cast<std::int32_t>(bytes.size()), Tolm::kFileRead, "wood.3dnmat");
    scene.applyMaterialFile(&file, map);
    EXPECT_EQ(static_cast<Tolm_render::NullMaterial*>(entry->material)->setDescCount, 0);
    EXPECT_TRUE(entry->shaderName.empty());
    ASSERT_EQ(desc().params.size(), 1u);
    EXPECT_EQ(map.references["old.png"], 1);
}

TEST_F(ApplyMaterialFileTest, EmptyPathKeepsTheOldTextureAndUnknownNamesAreSkipped) {
    MaterialFileRecord stranger;
    stranger.name = "stone";
    stranger.params = {texture("TexDiffuse", "new.png", 0, 1, 0, 0)};
    MaterialFileRecord wood;
    wood.name = "wood";
    wood.shader = "mat_Wood.fx";
    wood.properties = {{"shader", "mat_Wood.fx"}};
    wood.params = {texture("TexDiffuse", "", 0, 1, 0, 0), vector("MatColor", 0.25f, 1.0f)};
    apply({stranger, wood});
    // The file's "stone" matches no material in the scene, so its picture must not even be
    // requested. Reading an absent key creates it with 0, so the check also holds for a name never
    // loaded.
    EXPECT_EQ(map.references["new.png"], 0);
    EXPECT_EQ(entry->shaderName, "mat_Wood.fx");
    ASSERT_EQ(desc().params.size(), 2u);
    EXPECT_EQ(static_cast<Tolm_render::NullTexture*>(desc().params[0].texture.texture)->fileName, "old.png");
    EXPECT_EQ(map.references["old.png"], 1);
    EXPECT_EQ(desc().params[1].vector[0], 0.25f);
    EXPECT_EQ(desc().properties, (std::vector<std::pair<std::string, std::string>>{{"shader", "mat_Wood.fx"}}));
}

TEST_F(ApplyMaterialFileTest, NewTexturesReplaceOldOnesAndMissingOnesFallBack) {
    MaterialFileRecord wood;
    wood.name = "wood";
    // gone.png is not among the fixture's known names, so this parameter must end up with the
    // missing-texture picture instead.
    wood.params = {texture("TexDiffuse", "new.png", 0, 1, 0, 0), texture("TexNormal", "gone.png", 0, 1, 0, 0)};
    apply({wood});
    ASSERT_EQ(desc().params.size(), 2u);
    EXPECT_EQ(map.references["old.png"], 0);
    EXPECT_EQ(map.references["new.png"], 1);
    EXPECT_EQ(static_cast<Tolm_render::NullTexture*>(desc().params[1].texture.texture)->fileName,
              "[ABS]Engine/textures/missing.png");

    // Without the missing-texture picture the parameter goes.
    FakeTextureMap bare{{}};
    std::vector<std::uint8_t> bytes = writeMaterialFile({wood});
    Tolm::MemFile file(bytes.data(), static_cast<std::int32_t>(bytes.size()), Tolm::kFileRead, "wood.3dnmat");
    scene.applyMaterialFile(&file, bare);
    // A path that cannot be loaded does not bring back the previous texture, unlike an empty path,
    // so TexDiffuse goes as well as TexNormal.
    EXPECT_TRUE(desc().params.empty());
    // Emptied here because the local map is destroyed when the test body ends, before the
    // fixture's scene.
    scene.destroy();
    EXPECT_EQ(map.references["new.png"], 0);
    EXPECT_EQ(map.references["[ABS]Engine/textures/missing.png"], 0);
}

TEST_F(ApplyMaterialFileTest, RenderModeFourKeepsOnlyWhatTheEmulationDraws) {
    render.params.renderMode = 4;
    MaterialFileRecord wood;
    wood.name = "wood";
    wood.properties = {{"shader", "mat_Wood.fx"}, {"blend", "ADD ONE ONE"}};
    // Two of the four parameters survive. TexSelf and TexNormal name the same picture, so the
    // count of 1 below shows that the dropped one keeps no reference.
    wood.params = {vector("MatColor", 0.5f, 1.0f), vector("MatParams", 1.0f, 1.0f),
                   texture("TexSelf", "new.png", 0, 1, 0, 0), texture("TexNormal", "new.png", 0, 1, 0, 0)};
    apply({wood});
    EXPECT_EQ(desc().properties, (std::vector<std::pair<std::string, std::string>>{
                                     {"shader", "tolm_3d_emu_3ds.fx"}, {"blend", "ADD ONE ONE"}}));
    ASSERT_EQ(desc().params.size(), 2u);
    EXPECT_STREQ(desc().params[0].name, "MatColor");
    EXPECT_STREQ(desc().params[1].name, "TexSelf");
    EXPECT_EQ(map.references["new.png"], 1);
}

}  // namespace
