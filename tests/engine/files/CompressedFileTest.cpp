/*
 * Tests compressed files made of a 16-byte header that starts with "CooC" and a zlib stream,
 * checked against Python's zlib in both directions. The content size stands in the header at byte
 * 4, or, when that field is zero, in the last four bytes of the file. CompressedFile works on top
 * of another file that the tests own and that has to outlive it. Bad headers make create return
 * null, while damage further in shows only through failed() after reading.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/files/BufferedFile.h"
#include "engine/files/CompressedFile.h"
#include "engine/files/FileSystem.h"
#include "engine/files/MemFile.h"
#include "engine/files/RawFile.h"
#include "engine/files/TempFolder.h"
#include "engine/files/TestPaths.h"

using namespace Tolm;

namespace {

std::string fixture(const std::string& name) { return testDataFolder() + "/files/" + name; }

// What make_cooc.py compresses.
std::string pythonContent() {
    // Must match the fixtures' content byte for byte. Each line has 51 characters besides its
    // number, and the numbers add 2890 digits, which gives the 53890 bytes expected below.
    std::string content;
    char line[96];
    for (int i = 0; i < 1000; ++i) {
        std::snprintf(line, sizeof line, "line %d: the quick brown fox jumps over the lazy dog\n", i);
        content += line;
    }
    return content;
}

// Stops at zero or a negative result alike, so a broken file merely looks short here. Callers that
// care check failed() afterwards.
std::string readAll(IFile& file, int32_t slice) {
    std::string out;
    std::vector<char> buffer(static_cast<size_t>(slice));
    for (;;) {
        const int64_t got = file.read(buffer.data(), slice);
        if (got <= 0) break;
        out.append(buffer.data(), static_cast<size_t>(got));
    }
    return out;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string fileBytes(const std::string& path) {
    std::unique_ptr<IFile> file(FileSystem::instance().open(path, 0x402));
    return file ? readAll(*file, 4096) : std::string();
}

// Reads lowest byte first by starting from the highest. The cast keeps bytes from 0x80 up from
// being sign-extended into the value.
uint32_t u32At(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    return value;
}

// Writes content through a writer over a plain disk file.
bool writeCooc(const std::string& path, const std::string& content, int level) {
    // Declared before the writer so that it is destroyed after it: the writer's destructor may
    // still write to this file.
    BufferedFile<RawFile, 128> out(RawFile(path, 4));
    std::unique_ptr<CompressedFile> writer(CompressedFile::create(&out, level));
    if (!writer) return false;
    // Feeds the writer in pieces: 53890 bytes make seven slices of 7000 and one of 4890. Empty
    // content skips the loop, and finish alone produces the file.
    for (size_t at = 0; at < content.size(); at += 7000) {
        const int32_t slice = static_cast<int32_t>(std::min<size_t>(7000, content.size() - at));
        if (writer->write(content.data() + at, slice) != slice) return false;
    }
    // The order matters: finish still writes to the file, so close has to come after it.
    return writer->finish() && out.close();
}

// Opens a compressed file held in memory. The member order is needed: inner points into bytes and
// file reads through inner, so destruction runs file, inner, bytes. file is null when create
// rejects the header.
struct Reader {
    std::string bytes;
    std::unique_ptr<MemFile> inner;
    std::unique_ptr<CompressedFile> file;
    explicit Reader(std::string data) : bytes(std::move(data)) {
        inner.reset(new MemFile(bytes.data(), static_cast<int32_t>(bytes.size()), 2, "mem.cooc"));
        file.reset(CompressedFile::create(inner.get(), 5));
    }
};

}  // namespace

TEST(CompressedFile, ReadsFilesMadeByPythonsZlibInBothForms) {
    for (const char* name : {"python_sized.cooc", "python_trailer.cooc"}) {
        std::unique_ptr<IFile> inner(FileSystem::instance().open(fixture(name), 3));
        ASSERT_NE(inner, nullptr) << name;
        std::unique_ptr<CompressedFile> file(CompressedFile::create(inner.get(), 5));
        ASSERT_NE(file, nullptr) << name;
        EXPECT_EQ(file->size(), 53890) << name;
        EXPECT_STREQ(file->name(), inner->name());
        EXPECT_EQ(readAll(*file, 1000), pythonContent()) << name;
        EXPECT_FALSE(file->failed()) << name;
        // The position counts inflated bytes and stays at the end of the content.
        file->seek(0);
        EXPECT_EQ(file->tell(), 53890) << "seek does nothing";
    }
}

TEST(CompressedFile, OurFilesInflateWithPythonsZlib) {
    if (std::system("python3 -c 'import zlib' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    TempFolder dir;
    const std::string content = pythonContent() + std::string(100000, 'z');
    ASSERT_TRUE(writeCooc(dir.file("ours.cooc"), content, 9));
    dir.write("expected.txt", content);
    // Skips the 16 header bytes and inflates the rest. eof shows that the stream was ended
    // properly, and empty unused_data that nothing follows it. The script uses only single quotes,
    // because the command wraps it in double ones.
    const std::string script =
        "import sys, zlib; d = open(sys.argv[1], 'rb').read(); o = zlib.decompressobj(); "
        "c = o.decompress(d[16:]); "
        "ok = d[:4] == b'CooC' and int.from_bytes(d[4:8], 'little') == len(c) and d[8:16] == bytes(8) "
        "and o.eof and o.unused_data == b'' and c == open(sys.argv[2], 'rb').read(); sys.exit(0 if ok else 1)";
    const std::string command = "python3 -c \"" + script + "\" " + dir.file("ours.cooc") + " " + dir.file("expected.txt");
    EXPECT_EQ(std::system(command.c_str()), 0) << "header carries the size, no trailer, same content";
}

TEST(CompressedFile, WriterOverAStreamWithoutTheDiskBitAppendsTheTrailer) {
    std::vector<char> block(1 << 16);
    MemFile out(block.data(), static_cast<int32_t>(block.size()), kFileRead | kFileWrite, "block");
    const std::string content = pythonContent();
    {
        // Level 42 lies outside zlib's range of levels, yet the writer must be created and its
        // output must read back.
        std::unique_ptr<CompressedFile> writer(CompressedFile::create(&out, 42));
        ASSERT_NE(writer, nullptr);
        EXPECT_EQ(writer->write(content.data(), static_cast<int32_t>(content.size())), 53890);
    }  // finished by the destructor
    // The position gives the length only once the writer is gone, since its destructor still adds
    // the end of the stream and the trailer.
    const std::string bytes(block.data(), static_cast<size_t>(out.tell()));
    EXPECT_EQ(u32At(bytes, 4), 0u);
    EXPECT_EQ(u32At(bytes, bytes.size() - 4), 53890u);
    Reader reader(bytes);
    ASSERT_NE(reader.file, nullptr);
    EXPECT_EQ(readAll(*reader.file, 4096), content);
    EXPECT_FALSE(reader.file->failed());
}

TEST(CompressedFile, EmptyContentWrittenToDiskReadsBackEmpty) {
    // A header size of 0 means "see the trailer", so an empty file must carry one.
    TempFolder dir;
    ASSERT_TRUE(writeCooc(dir.file("empty.cooc"), "", 5));
    Reader reader(fileBytes(dir.file("empty.cooc")));
    ASSERT_NE(reader.file, nullptr);
    EXPECT_EQ(reader.file->size(), 0);
    char byte;
    // Reading at the end returns 0 and does not count as a failure.
    EXPECT_EQ(reader.file->read(&byte, 1), 0);
    EXPECT_FALSE(reader.file->failed());
}

TEST(CompressedFile, RejectsBadHeadersBeforeReading) {
    const std::string good = fileBytes(fixture("python_sized.cooc"));
    std::string wrongMagic = good;
    wrongMagic[0] = 'Z';
    std::string hugeSize = good;
    hugeSize.replace(4, 4, "\xff\xff\xff\xff");  // 4 GB from 2.6 KB is beyond deflate's 1032:1
    // A bare header with size 0 points to a trailer that is not there.
    std::string noTrailer = good.substr(0, 16);
    noTrailer.replace(4, 4, std::string(4, '\0'));
    for (const std::string& bytes : {good.substr(0, 15), wrongMagic, hugeSize, noTrailer}) {
        Reader reader(bytes);
        EXPECT_EQ(reader.file, nullptr) << bytes.size();
    }
    EXPECT_EQ(CompressedFile::create(nullptr, 5), nullptr);
}

TEST(CompressedFile, BrokenStreamsAreReportedNotSilentlyShort) {
    const std::string good = fileBytes(fixture("python_sized.cooc"));
    std::string truncated = good.substr(0, good.size() - 100);
    std::string corrupted = good;
    corrupted[200] = static_cast<char>(corrupted[200] ^ 0x55);
    std::string badChecksum = good;
    // The last byte belongs to the checksum that closes a zlib stream: the content inflates
    // correctly and only the final check can fail.
    badChecksum.back() = static_cast<char>(badChecksum.back() ^ 1);
    std::string sizeTooLarge = good;
    // The size 53890 has the low byte 0x82, so adding or subtracting 1 needs no carry: the header
    // then claims 53891 or 53889.
    sizeTooLarge[4] = static_cast<char>(sizeTooLarge[4] + 1);
    std::string sizeTooSmall = good;
    sizeTooSmall[4] = static_cast<char>(sizeTooSmall[4] - 1);
    for (const std::string& bytes : {truncated, corrupted, badChecksum, sizeTooLarge, sizeTooSmall}) {
        Reader reader(bytes);
        ASSERT_NE(reader.file, nullptr);
        // The 100 spare bytes let a single read go past the claimed size, so it has to meet the
        // end of the stream. It still may not deliver more than size() promises.
        std::string out(static_cast<size_t>(reader.file->size()) + 100, 0);
        EXPECT_LE(reader.file->read(out.data(), static_cast<int32_t>(out.size())), reader.file->size());
        EXPECT_TRUE(reader.file->failed()) << &bytes;
    }
}
