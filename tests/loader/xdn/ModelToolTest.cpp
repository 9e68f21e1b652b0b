// tolm-model: converting a 3DN file to XDN (plain and "CooC") and dumping any of them gives
// the callbacks the 3DN loader makes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Fixture3DN.h"
#include "RunTool.h"
#include "engine/files/MemFile.h"
#include "loader/report/CallbackPrinter.h"
#include "loader/tdn/Loader3DN.h"

namespace {

using Lines = std::vector<std::string>;

std::string tool() { return XdnTest::modelTool(); }

Lines run(const std::string& command, int& status) { return XdnTest::runCommand(command, status); }

class ModelTool : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test runs going on at the same time out of each other's folder.
        folder_ = std::filesystem::temp_directory_path() / ("tolm-model-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
        const std::vector<std::uint8_t> bytes = XdnTest::sampleFile3DN();
        // The stream is a temporary that closes at the end of this statement, so the whole file is
        // written before the tool is started.
        std::ofstream(path("scene.3DN"), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                 static_cast<std::streamsize>(bytes.size()));
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string path(const char* name) const { return (folder_ / name).string(); }

    std::filesystem::path folder_;
};

// The reference for the tool's output: the same 3DN bytes loaded in this process. Log lines can be
// left out because the dump of a converted file is expected to have none.
Lines expectedCallbacks(bool withLogs) {
    std::vector<std::uint8_t> bytes = XdnTest::sampleFile3DN();
    Tolm::MemFile file(bytes.data(), static_cast<std::int32_t>(bytes.size()), Tolm::kFileRead, "scene.3DN");
    Loader::Loader3DN loader(&file, 1, true, nullptr);
    Loader::CallbackPrinter printer;
    EXPECT_TRUE(loader.load(&printer));
    Lines out;
    for (const std::string& line : printer.lines())
        if (withLogs || line.rfind("log ", 0) != 0) out.push_back(line);
    return out;
}

TEST_F(ModelTool, ConvertedFilesDumpTheSameCallbacksAsTheirSource) {
    int status = 0;
    EXPECT_EQ(run(tool() + " dump " + path("scene.3DN"), status), expectedCallbacks(true));
    EXPECT_EQ(status, 0);
    // The flag is appended straight after the path, hence its leading space. The second pass
    // writes over the XDN file of the first.
    for (const char* flag : {"", " --cooc"}) {
        run(tool() + " convert " + path("scene.3DN") + " " + path("scene.xdn") + flag, status);
        ASSERT_EQ(status, 0) << flag;
        EXPECT_EQ(run(tool() + " dump " + path("scene.xdn"), status), expectedCallbacks(false)) << flag;
        EXPECT_EQ(status, 0);
    }
}

TEST_F(ModelTool, ABrokenModelFailsAndLeavesNoOutput) {
    // The length is given because the bytes contain a zero, at which a plain string would end
    // after three of the six.
    std::ofstream(path("cut.xdn"), std::ios::binary).write("\xEE\x3D\x0E\x00\x01\x53", 6);
    int status = 0;
    run(tool() + " dump " + path("cut.xdn") + " 2>/dev/null", status);
    EXPECT_NE(status, 0);
    run(tool() + " convert " + path("cut.xdn") + " " + path("out.xdn") + " 2>/dev/null", status);
    EXPECT_NE(status, 0);
    EXPECT_FALSE(std::filesystem::exists(path("out.xdn")));
    run(tool() + " convert " + path("scene.3DN") + " 2>/dev/null", status);
    // The output path is missing here. The status is in the form that wait() gives, where exit
    // code 2 is stored as 512 on Linux, so the code must be extracted before it is compared.
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

}  // namespace
