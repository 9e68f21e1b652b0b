// Writing callbacks as XDN and reading the file back gives the same callbacks, plain and
// inside a "CooC" compressed file.
#include <gtest/gtest.h>

#include <memory>

#include "XdnTestSupport.h"
#include "engine/files/CompressedFile.h"
#include "engine/files/MemFile.h"
#include "loader/report/CallbackPrinter.h"
#include "loader/xdn/LoaderXDN.h"
#include "loader/xdn/XdnWriter.h"

namespace {

using XdnTest::GrowingFile;

std::vector<std::string> readThroughFile(Tolm::IFile& file) {
    Loader::CallbackPrinter printer;
    Loader::LoaderXDN loader(&file);
    const bool ok = loader.load(&printer);
    std::vector<std::string> lines = printer.lines();
    lines.push_back(ok ? "ok" : "failed");
    return lines;
}

TEST(XdnRoundTrip, WrittenCallbacksReadBackIdentically) {
    const std::vector<std::uint8_t> bytes = XdnTest::writeSampleScene();
    ASSERT_FALSE(bytes.empty());
    GrowingFile file;
    file.bytes = bytes;
    EXPECT_EQ(readThroughFile(file), XdnTest::printSampleScene());
}

TEST(XdnRoundTrip, WrittenCallbacksReadBackIdenticallyInsideACompressedFile) {
    // Over a stream without the disk bit the size goes into a trailer; over a disk file into
    // the header. The reader takes both.
    for (std::uint32_t mode : {Tolm::kFileRead | Tolm::kFileWrite, Tolm::kFileDisk | Tolm::kFileRead | Tolm::kFileWrite}) {
        GrowingFile inner(mode);
        {
            std::unique_ptr<Tolm::CompressedFile> compressed(Tolm::CompressedFile::create(&inner, 5));
            ASSERT_TRUE(compressed);
            Loader::XdnWriter writer(compressed.get());
            XdnTest::playSampleScene(writer);
            ASSERT_TRUE(writer.finish());
            ASSERT_TRUE(compressed->finish());
        }
        ASSERT_EQ(std::string(inner.bytes.begin(), inner.bytes.begin() + 4), "CooC");
        Tolm::MemFile stored(inner.bytes.data(), static_cast<std::int32_t>(inner.bytes.size()), Tolm::kFileRead, "model");
        std::unique_ptr<Tolm::CompressedFile> reader(Tolm::CompressedFile::create(&stored, 5));
        ASSERT_TRUE(reader);
        EXPECT_EQ(readThroughFile(*reader), XdnTest::printSampleScene());
    }
}

TEST(XdnRoundTrip, AFileThatRefusesBytesMakesTheWriterFail) {
    Tolm::MemFile tooSmall(nullptr, 0, Tolm::kFileWrite, "full");
    Loader::XdnWriter writer(&tooSmall);
    XdnTest::playSampleScene(writer);
    EXPECT_FALSE(writer.finish());
}

}  // namespace
