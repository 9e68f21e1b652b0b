// tolm-model dump of models behind a material head: the material records first, then the
// same callback lines as the bare model.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Fixture3DN.h"
#include "RunTool.h"
#include "XdnTestSupport.h"
#include "scene/MaterialFile.h"

namespace {

using Lines = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

// Builds a 12-byte tag, a 4-byte length, the material and then the model. The tag is eleven
// letters plus the terminating zero. n is written as given and is not checked against
// material.size(), which lets a test claim a length the file does not have.
Bytes withHead(std::uint32_t n, const Bytes& material, const Bytes& model) {
    // Sized once: GCC 12 misreads growing a 16-byte vector as a copy past its end.
    Bytes bytes(16 + material.size() + model.size());
    std::memcpy(bytes.data(), "3DNMatEmbed", 12);
    // Lowest byte first: a length of 300 becomes 44, 1, 0, 0.
    for (int i = 0; i < 4; ++i) bytes[12 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
    const auto afterMaterial = std::copy(material.begin(), material.end(), bytes.begin() + 16);
    std::copy(model.begin(), model.end(), afterMaterial);
    return bytes;
}

class ModelDump : public testing::Test {
protected:
    // Runs before each test. The process id in the name keeps test processes running at the same
    // time out of each other's folder.
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() / ("tolm-model-dump-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    // The stream is a temporary, so it is flushed and closed at the end of the statement and the
    // tool finds a complete file. Writing the same name again replaces the old content.
    std::string write(const char* name, const Bytes& bytes) const {
        const std::string file = (folder_ / name).string();
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return file;
    }
    // Returns only what the tool prints on standard output, since error text is thrown away.
    // status receives the wait status, from which WEXITSTATUS takes the exit code.
    Lines dump(const std::string& file, int& status) const {
        return XdnTest::runCommand(XdnTest::modelTool() + " dump " + file + " 2>/dev/null", status);
    }
    std::filesystem::path folder_;
};

// One material record and the lines its dump gives.
Bytes sampleMaterialFile() {
    using Tolm::SimpleScene_Internal::MaterialFileParam;
    using Tolm::SimpleScene_Internal::MaterialFileRecord;
    MaterialFileRecord record;
    record.name = "wood";
    record.version = 4;
    record.shader = "mat_Common.fx";
    record.properties = {{"blend", "ADD"}};
    MaterialFileParam colour;
    colour.name = "Colour";
    colour.value[0] = 0.5f;
    colour.value[3] = 1.0f;
    MaterialFileParam diffuse;
    diffuse.name = "Diffuse";
    // This type makes the dump say "texture"; colour keeps its default type and is listed as
    // "vector".
    diffuse.type = 2;
    diffuse.path = "crate.png";
    diffuse.frameCount = 3;
    diffuse.wrap = 1;
    record.params = {colour, diffuse};
    return Tolm::SimpleScene_Internal::writeMaterialFile({record});
}

// Follows sampleMaterialFile() in order: the record, its property, then the parameters. Change
// both together. Components of Colour left unset show as 0, and the number of lines here also
// decides where the conversion test splits its output.
const Lines kSampleMaterialLines = {
    "MATFILE material \"wood\" version 4 shader \"mat_Common.fx\"", "MATFILE property \"blend\" \"ADD\"",
    "MATFILE vector \"Colour\" 0.5 0 0 1", "MATFILE texture \"Diffuse\" \"crate.png\" flags 33 frames 3"};

TEST_F(ModelDump, HeadedModelsListTheirMaterialsThenTheBareModelsLines) {
    const Bytes material = sampleMaterialFile();

    struct Case {
        const char* name;
        Bytes model;
        Bytes material;
        Lines materialLines;
    };
    // The second case has an empty material, so its head claims 0 bytes, the model starts at byte
    // 16 and no material lines are expected.
    const Case cases[] = {
        {"3dn", XdnTest::sampleFile3DN(), material, kSampleMaterialLines},
        {"xdn", XdnTest::writeSampleScene(), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int status = 0;
        // The bare dump serves as the reference, so it must succeed and be non-empty first;
        // otherwise two failed dumps could compare equal.
        const Lines bare = dump(write("bare.model", c.model), status);
        ASSERT_EQ(status, 0);
        ASSERT_FALSE(bare.empty());
        Lines expected = c.materialLines;
        expected.insert(expected.end(), bare.begin(), bare.end());
        const Bytes headed = withHead(static_cast<std::uint32_t>(c.material.size()), c.material, c.model);
        EXPECT_EQ(dump(write("headed.model", headed), status), expected);
        EXPECT_EQ(status, 0);

        // A head whose length runs past the file.
        const Bytes broken = withHead(static_cast<std::uint32_t>(c.material.size()) + 100, {}, {});
        // The file is the 16-byte head alone while the head claims at least 100 bytes more.
        // Nothing may be printed before the tool gives up with exit code 1.
        EXPECT_TRUE(dump(write("cut.model", broken), status).empty());
        EXPECT_EQ(WEXITSTATUS(status), 1);
    }
}

// A converted model keeps its material head, plain or compressed: without it the game would
// look for the materials beside the file and draw the model without them.
TEST_F(ModelDump, ConvertingAHeadedModelKeepsItsMaterials) {
    const Bytes material = sampleMaterialFile();
    const std::string bare = write("bare.3dn", XdnTest::sampleFile3DN());
    const std::string headed =
        write("headed.3dn", withHead(static_cast<std::uint32_t>(material.size()), material, XdnTest::sampleFile3DN()));
    // The flag goes at the very end of the command, hence its leading space. Both rounds write to
    // the same output names.
    for (const char* flag : {"", " --cooc"}) {
        SCOPED_TRACE(flag);
        int status = 0;
        const std::string bareOut = (folder_ / "bare.xdn").string(), headedOut = (folder_ / "headed.xdn").string();
        XdnTest::runCommand(XdnTest::modelTool() + " convert " + bare + " " + bareOut + flag, status);
        ASSERT_EQ(status, 0);
        XdnTest::runCommand(XdnTest::modelTool() + " convert " + headed + " " + headedOut + flag, status);
        ASSERT_EQ(status, 0);
        const Lines model = dump(bareOut, status);
        ASSERT_FALSE(model.empty());
        const Lines got = dump(headedOut, status);
        EXPECT_EQ(status, 0);
        // Clamped so that a dump that is too short fails the comparison instead of moving the
        // iterator past the end: with two lines, materialEnd is got.end() and the model part is
        // empty.
        const auto materialEnd =
            got.begin() + static_cast<std::ptrdiff_t>(std::min(got.size(), kSampleMaterialLines.size()));
        EXPECT_EQ(Lines(got.begin(), materialEnd), kSampleMaterialLines);
        EXPECT_EQ(Lines(materialEnd, got.end()), model);
    }
}

}  // namespace
