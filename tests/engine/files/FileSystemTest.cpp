/*
 * Checks the file classes behind the IFile interface, the path lookup and the folder listing
 * against real files in a TempFolder and against blocks of memory. Most tests write known bytes,
 * open them through FileSystem or build the file object directly, then compare counts, positions
 * and content after reads, seeks and writes. The flags given at opening decide whether a disk file
 * comes back buffered or cached, so several tests pick flags to reach one class. Each TempFolder
 * belongs to one test, so tests share no files on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/files/BufferedFile.h"
#include "engine/files/FileRegion.h"
#include "engine/files/FileSystem.h"
#include "engine/files/IndirectFile.h"
#include "engine/files/MemFile.h"
#include "engine/files/PathLookup.h"
#include "engine/files/RawFile.h"
#include "engine/files/TempFolder.h"

using namespace Tolm;

namespace {

using Buffered = BufferedFile<RawFile, 128>;
using Cached = IndirectFile<RawFile, FileCache>;

// The i / 251 term shifts the pattern so that it does not repeat every 256 bytes: byte 0 is 0,
// byte 256 is 1 and byte 1024 is 4. A read from a wrong block or offset therefore shows up as
// different content. The pattern repeats only after 251 * 256 = 64,256 bytes.
std::string bytesOf(size_t size) {
    std::string bytes(size, 0);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    return bytes;
}

// Takes ownership of what open returns, so the file is deleted with the pointer. A refused open
// arrives here as null, which callers must check before use.
std::unique_ptr<IFile> openFile(const std::string& path, uint32_t flags) {
    return std::unique_ptr<IFile>(FileSystem::instance().open(path, flags));
}

}  // namespace

// A mode needs "r" or "w": "C" alone and the empty string give null, and so does a letter that is
// not known, as in "rx". Added to "r", "C" sets 0x100 on top of 3, which makes 0x103.
TEST(FileSystem, OpenModeLettersGiveFlagsOrNull) {
    TempFolder dir;
    const std::string path = dir.write("m.bin", "abc");
    struct Case {
        const char* mode;
        uint32_t expected;  // 0: null
    } cases[] = {{"C", 0}, {"", 0}, {"rx", 0}, {"r", 3}, {"w", 7}, {"rC", 0x103}};
    for (const Case& c : cases) {
        // The pointer lives for one round of the loop, so each file is closed before the next mode
        // opens the same path.
        std::unique_ptr<IFile> file(FileSystem::instance().openMode(path, c.mode));
        if (c.expected == 0) {
            EXPECT_EQ(file, nullptr) << c.mode;
        } else {
            ASSERT_NE(file, nullptr) << c.mode;
            EXPECT_EQ(file->mode(), c.expected) << c.mode;
        }
    }
    EXPECT_EQ(dir.read("m.bin"), "abc") << "\"w\" keeps the content";
}

TEST(FileSystem, PicksBufferedOrCachedBySizeAndFlags) {
    TempFolder dir;
    // The two sizes sit on either side of the limit: 16,384 bytes with flags 3 stay buffered, and
    // one byte more makes the file cached.
    const std::string small = dir.write("small.bin", bytesOf(16384));
    const std::string large = dir.write("large.bin", bytesOf(16385));
    struct Case {
        const std::string* path;
        // 0x200 asks for the cache even for the small file, and 0x400 keeps the large one out of
        // it. With flags 2, where bit 1 is missing, size makes no difference and neither file is
        // cached.
        uint32_t flags;
        bool cached;
    } cases[] = {{&small, 3, false}, {&large, 3, true},      {&small, 2, false},     {&large, 2, false},
                 {&small, 0x203, true}, {&large, 0x203, true}, {&large, 0x403, false}, {&large, 0x402, false}};
    for (const Case& c : cases) {
        auto file = openFile(*c.path, c.flags);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(dynamic_cast<Cached*>(file.get()) != nullptr, c.cached) << *c.path << " flags " << c.flags;
        // The opened file reports bit 1 even when the caller left it out: flags 2 give mode 3, and
        // 0x402 gives 0x403.
        EXPECT_EQ(file->mode(), c.flags | 1u);
    }
}

TEST(FileSystem, MissingFilesAndFoldersGiveNull) {
    TempFolder dir;
    EXPECT_EQ(openFile(dir.file("none.bin"), 3), nullptr);
    // A folder exists on disk but must be refused like a missing file, so callers never get a file
    // object that stands for a folder.
    EXPECT_EQ(openFile(dir.path(), 3), nullptr);
    dir.write("x.bin", "x");
    EXPECT_EQ(openFile(dir.file("x.bin"), 1), nullptr) << "neither read nor write";
}

// The same three reads go to a buffered file, a cached file, a window and a memory block, because
// callers hold only an IFile and rely on one rule for the end.
TEST(FileSystem, ReadsStopAtTheEndOfEveryKind) {
    TempFolder dir;
    const std::string content = bytesOf(40000);
    const std::string path = dir.write("data.bin", content);
    std::vector<std::unique_ptr<IFile>> files;
    files.push_back(openFile(path, 0x402));
    files.push_back(openFile(path, 0x203));
    // The last argument hands the opened parent to the region. The window covers 300 bytes from
    // offset 100, so its end comes long before the parent's, and the reads must stop there.
    files.emplace_back(new FileRegion(FileSystem::instance().open(path, 3), 100, 300, true));
    std::string memory = content;
    files.emplace_back(new MemFile(memory.data(), static_cast<int32_t>(memory.size()), 2, "mem"));
    for (auto& file : files) {
        ASSERT_NE(file, nullptr);
        char buffer[10];
        file->seek(file->size() - 4);
        // Four bytes are left, so asking for 10 gives 4. The next read gives 0 rather than an
        // error, and a negative count also gives 0.
        EXPECT_EQ(file->read(buffer, 10), 4) << file->name();
        EXPECT_EQ(file->read(buffer, 10), 0) << file->name();
        EXPECT_EQ(file->read(buffer, -1), 0) << file->name();
    }
}

TEST(FileSystem, PathsAreFoundWithoutRegardToCaseOrSeparator) {
    TempFolder dir;
    dir.write("Data/Menu/Layers_JX.txt", "layout");
    // Both folder names, the file name and the separators differ from what is on disk, so opening
    // works only if each part of the path is matched without regard to case.
    auto file = openFile(dir.path() + "\\data\\MENU/layers_jx.TXT", 2);
    ASSERT_NE(file, nullptr);
    char buffer[16] = {};
    EXPECT_EQ(file->read(buffer, sizeof buffer), 6);
    EXPECT_STREQ(buffer, "layout");
    // The folders that exist take their spelling from the disk, while new.txt, which does not
    // exist, keeps the spelling asked for. A path for a new file thus lands in the existing folder
    // and not in a second one that differs by case.
    EXPECT_EQ(resolvePath(dir.path() + "/data/menu/new.txt"), dir.path() + "/Data/Menu/new.txt");
}

// Only a part that is exactly ".." is refused, so "..x" passes as an ordinary name. Both
// separators count, at the start of a path and between its parts, and a drive letter is refused as
// well.
TEST(FileSystem, DataPathsMustStayInsideTheDataFolders) {
    struct Case {
        const char* path;
        bool accepted;
    } cases[] = {{"data/ai.zip", true},   {"data\\levels\\a.txt", true}, {"data/..x/a", true},
                 {"/etc/passwd", false},  {"\\share\\x", false},         {"C:\\x", false},
                 {"data/../../x", false}, {"..", false},                 {"data\\..\\x", false}};
    for (const Case& c : cases) EXPECT_EQ(acceptDataPath(c.path), c.accepted) << c.path;
}

TEST(BufferedFile, ReadsBackWhatWaitsInTheBuffer) {
    TempFolder dir;
    // Flags 6 create the file when it is missing, which the test needs because nothing was written
    // to w.bin before.
    auto file = openFile(dir.file("w.bin"), 6);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->write("hello", 5), 5);
    EXPECT_EQ(file->size(), 0) << "the size is what the disk holds";
    file->seek(0);
    char buffer[8] = {};
    // Only five bytes exist although eight are asked for. They can be read at once because the
    // waiting bytes reach the disk first, which is why size() then says 5. The zeroed buffer ends
    // the string for the comparison below.
    EXPECT_EQ(file->read(buffer, 8), 5);
    EXPECT_STREQ(buffer, "hello");
    EXPECT_EQ(file->size(), 5);
}

TEST(BufferedFile, MixesSmallAndLargeTransfersAtAnyPosition) {
    TempFolder dir;
    const std::string content = bytesOf(600000);
    const std::string path = dir.write("mix.bin", content);
    auto file = openFile(path, 6);
    ASSERT_NE(file, nullptr);
    std::string got(content.size(), 0);
    // A small read fills the buffer, a seek inside it, then a read larger than the buffer.
    EXPECT_EQ(file->read(got.data(), 1000), 1000);
    file->seek(10);
    EXPECT_EQ(file->tell(), 10);
    // Reads on from inside the buffered bytes and far past them, so the result joins buffered
    // bytes with bytes from the disk. It writes again over most of what the first read put in got,
    // and the content must come out the same.
    EXPECT_EQ(file->read(got.data() + 10, 300000), 300000);
    // The position is 300,010, so of the 400,000 bytes asked for only 600,000 - 300,010 = 299,990
    // are left.
    EXPECT_EQ(file->read(got.data() + 300010, 400000), 299990);
    EXPECT_EQ(got, content);
    // Overwrite in the middle, then read across the seam.
    file->seek(131000);
    EXPECT_EQ(file->write("ABCDEFGH", 8), 8);
    file->seek(130996);
    char seam[16] = {};
    // Starts four bytes before the overwritten place: seam[0..3] are old bytes and seam[4..11] the
    // new ones. A buffer filled before the write must not hide it.
    EXPECT_EQ(file->read(seam, 16), 16);
    EXPECT_EQ(std::string(seam + 4, 8), "ABCDEFGH");
    EXPECT_EQ(std::string(seam, 4), content.substr(130996, 4));
    // The cast holds only while flags 6 open a Buffered. The result of close() matters here, since
    // bytes still waiting are written then and a failure would show nowhere else.
    EXPECT_TRUE(static_cast<Buffered*>(file.get())->close());
}

TEST(BufferedFile, ReadsTheRestOfTheFileDirectlyAndBuffersWhatFollows) {
    TempFolder dir;
    const std::string content = bytesOf(5000);
    const std::string path = dir.write("tail.bin", content);
    auto file = openFile(path, 6);
    ASSERT_NE(file, nullptr);
    std::string got(content.size() + 10, 0);
    // The whole file in one call, then a short read past the end.
    EXPECT_EQ(file->read(got.data(), static_cast<int32_t>(got.size())), 5000);
    EXPECT_EQ(got.substr(0, 5000), content);
    EXPECT_EQ(file->read(got.data(), 10), 0);
    // A small read in the middle, then the rest from inside the buffered bytes.
    file->seek(100);
    EXPECT_EQ(file->read(got.data(), 10), 10);
    EXPECT_EQ(got.substr(0, 10), content.substr(100, 10));
    // The small read left the position at 110, so 5,000 - 110 = 4,890 bytes remain, some of them
    // already in the buffer.
    EXPECT_EQ(file->read(got.data(), 5000), 4890);
    EXPECT_EQ(got.substr(0, 4890), content.substr(110));
    // A write after reads lands where it should.
    file->seek(4998);
    EXPECT_EQ(file->write("XYZ", 3), 3);
    file->seek(4996);
    char end[8] = {};
    // Writing three bytes at 4,998 makes the file 5,001 bytes long. From 4,996 on there are five:
    // two old ones and XYZ.
    EXPECT_EQ(file->read(end, 8), 5);
    EXPECT_EQ(std::string(end, 5), content.substr(4996, 2) + "XYZ");
    EXPECT_TRUE(static_cast<Buffered*>(file.get())->close());
}

TEST(BufferedFile, CloneOpensAgainAtTheSamePosition) {
    TempFolder dir;
    const std::string path = dir.write("c.bin", "0123456789");
    auto file = openFile(path, 2);
    file->seek(4);
    std::unique_ptr<IFile> copy(file->clone());
    ASSERT_NE(copy, nullptr);
    char buffer[3] = {};
    EXPECT_EQ(copy->read(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "456");
    // The copy has moved on to 7 by now. The original stays at 4, so the two do not share a
    // position.
    EXPECT_EQ(file->tell(), 4);
}

// A position before the start, which the disk file refuses, lands at the start, whether the
// read buffer held data or not: the position and the bytes read agree.
TEST(BufferedFile, APositionBeforeTheStartLandsAtTheStart) {
    TempFolder dir;
    const std::string content = bytesOf(5000);
    const std::string path = dir.write("neg.bin", content);
    // With 0 nothing has been read, so the buffer is empty at the seek. With 100 it holds data,
    // and the seek to -5 starts from there.
    for (const int64_t before : {0, 100}) {
        SCOPED_TRACE(before);
        auto file = openFile(path, 2);
        ASSERT_NE(file, nullptr);
        char skipped[100];
        EXPECT_EQ(file->read(skipped, static_cast<int32_t>(before)), before);
        file->seek(-5);
        EXPECT_EQ(file->tell(), 0);
        char got[8] = {};
        EXPECT_EQ(file->read(got, 8), 8);
        EXPECT_EQ(std::string(got, 8), content.substr(0, 8));
        EXPECT_EQ(file->tell(), 8);
        // A second seek, now to a valid place, shows that the refused one left no wrong offset
        // behind: the four bytes must be those from 2 to 5.
        file->seek(2);
        EXPECT_EQ(file->read(got, 4), 4);
        EXPECT_EQ(std::string(got, 4), content.substr(2, 4));
    }
}

TEST(BufferedFile, AFailedFlushIsReportedByClose) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // /dev/full is a Linux device that can be opened but answers each write with "no space left".
    // The error can therefore appear only when the buffer is flushed.
    Buffered file(RawFile("/dev/full", 4));
    ASSERT_NE(file.mode(), 0u);
    EXPECT_EQ(file.write("12345", 5), 5) << "the bytes only reach the buffer";
    EXPECT_FALSE(file.failed());
    EXPECT_FALSE(file.close());
    EXPECT_TRUE(file.failed());
    // Nothing new is written by this second call, yet it must not report success: a caller who
    // closes twice still learns that the bytes were lost.
    EXPECT_FALSE(file.close()) << "the error stays";
}

TEST(CachedFile, PositionsStayInsideTheFile) {
    TempFolder dir;
    const std::string path = dir.write("big.bin", bytesOf(20000));
    // 20,000 bytes with flags 3 are over the buffered limit, so this is a cached file. Its
    // positions are held between 0 and the size, and a write takes no bytes.
    auto file = openFile(path, 3);
    file->seek(25000);
    EXPECT_EQ(file->tell(), 20000);
    file->seek(-5);
    EXPECT_EQ(file->tell(), 0);
    char byte = 0;
    EXPECT_EQ(file->write(&byte, 1), 0);
}

TEST(FileCache, FilesNeverSeeEachOthersBlocksAndClosedFilesAreReusedFirst) {
    TempFolder dir;
    const std::string a = dir.write("a.bin", std::string(3000, 'a'));
    const std::string b = dir.write("b.bin", std::string(3000, 'b'));
    const std::string c = dir.write("c.bin", std::string(3000, 'c'));
    // The room is for two blocks while three files read one each, so one block has to give way.
    // The cache is declared before the files and so outlives them, as they keep a pointer to it.
    FileCache cache(2, 1024);
    auto fileA = std::make_unique<Cached>(RawFile(a, 3), &cache);
    Cached fileB(RawFile(b, 3), &cache);
    Cached fileC(RawFile(c, 3), &cache);
    char buffer[4] = {};
    fileA->seek(0);
    ASSERT_EQ(fileA->read(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "aaaa");
    fileB.seek(0);
    ASSERT_EQ(fileB.read(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "bbbb") << "same offset, other file";
    fileA->seek(0);
    ASSERT_EQ(fileA->read(buffer, 4), 4);  // A is now the most recent user
    // By age alone B's block would go next, because A was read last. Closing A must change that
    // order.
    fileA.reset();
    fileC.seek(0);
    ASSERT_EQ(fileC.read(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "cccc");
    const uint64_t disk = cache.diskBytes();
    fileB.seek(0);
    ASSERT_EQ(fileB.read(buffer, 4), 4);
    // Reading B again adds nothing to the count of bytes read from disk, so its block was still in
    // the cache.
    EXPECT_EQ(cache.diskBytes(), disk) << "B's block must survive: the closed file's block goes first";
}

TEST(FileCache, ReadsAcrossBlocksMatchTheFile) {
    TempFolder dir;
    const std::string content = bytesOf(300000);
    const std::string path = dir.write("blocks.bin", content);
    auto file = openFile(path, 0x203);
    std::string got(content.size(), 0);
    size_t at = 0;
    // The slices end at 1, 1,024, 263,168, 263,173 and 300,000, so they cover reads inside a
    // block, up to its edge, over many blocks and to the end of the file.
    for (int32_t slice : {1, 1023, 262144, 5, 36827}) {
        ASSERT_EQ(file->read(got.data() + at, slice), slice);
        at += static_cast<size_t>(slice);
    }
    EXPECT_EQ(got.substr(0, at), content.substr(0, at));
    std::unique_ptr<IFile> copy(file->clone());
    EXPECT_EQ(copy->tell(), file->tell());
}

TEST(FileRegion, ReadsAtItsOwnPlaceEvenWhenTheParentMoved) {
    std::string content = "0123456789abcdefghij";
    MemFile parent(content.data(), 20, 2, "a.bin");
    // The parent lives on the stack, so false keeps the region from deleting it. Both regions
    // share it and each read moves it, so a region has to go by its own position.
    FileRegion first(&parent, 2, 5, false);
    FileRegion second(&parent, 10, 100, false);
    EXPECT_STREQ(second.name(), "a.bin@10+100");
    char buffer[8] = {};
    EXPECT_EQ(first.read(buffer, 2), 2);
    EXPECT_EQ(second.read(buffer + 2, 3), 3);
    EXPECT_EQ(first.read(buffer + 5, 2), 2);
    EXPECT_EQ(std::string(buffer, 7), "23abc45");
    // The parent ends before the window does: the region advances by what it got.
    second.seek(5);
    // Position 5 of the window is byte 15 of the parent, which has 20, so five bytes come back and
    // tell() is 10, not 13.
    EXPECT_EQ(second.read(buffer, 8), 5);
    EXPECT_EQ(second.tell(), 10);
    second.seek(150);
    EXPECT_EQ(second.tell(), 100);
    EXPECT_EQ(second.write("x", 1), -1);
    std::unique_ptr<IFile> copy(first.clone());
    // The clone begins at the start of the window although first stands at 4, unlike the clone of
    // a buffered file, which keeps the position.
    EXPECT_EQ(copy->tell(), 0);
    EXPECT_EQ(copy->read(buffer, 8), 5);
    EXPECT_EQ(std::string(buffer, 5), "23456");
}

TEST(MemFile, WritesNeedTheWriteBitAndStayInsideTheBlock) {
    std::string block = "abcdef";
    MemFile readOnly(block.data(), 6, 2, "ro");
    EXPECT_EQ(readOnly.write("XY", 2), 0);
    EXPECT_EQ(block, "abcdef");
    MemFile writable(block.data(), 6, 6, "rw");
    writable.seek(4);
    // From position 4 only two of the block's six bytes are left, so Z is dropped and the count
    // says so. The block is the string's own memory, so the change shows in it directly.
    EXPECT_EQ(writable.write("XYZ", 3), 2);
    EXPECT_EQ(block, "abcdXY");
    writable.seek(-3);
    char byte;
    // A position before the start is not moved to 0 as for disk files: the read just gives
    // nothing.
    EXPECT_EQ(writable.read(&byte, 1), 0);
    // A position past 32 bits stays past the end, not 4 GiB back inside the block.
    writable.seek((int64_t{1} << 32) + 2);
    EXPECT_EQ(writable.tell(), (int64_t{1} << 32) + 2);
    EXPECT_EQ(writable.read(&byte, 1), 0);
    // Cut to 32 bits the position would be 2, and this write would replace the c.
    EXPECT_EQ(writable.write("Q", 1), 0);
    EXPECT_EQ(block, "abcdXY");
}

TEST(ListFiles, KeepsOnlyVisibleEntriesOfTheAskedKindAndSuffix) {
    TempFolder dir;
    dir.write("b.txt", "");
    dir.write("A.txt", "");
    dir.write(".txt", "");
    dir.write(".hidden.txt", "");
    dir.write("c.par", "");
    std::filesystem::create_directory(dir.file("a.txt.d"));
    std::filesystem::create_directory(dir.file("d.txt"));
    const std::string folder = dir.path() + "/";
    std::vector<std::string> out = {folder + "zz"};
    // The two switches ask for files and for folders, in that order. Names that begin with a dot
    // are left out, d.txt is left out as a folder, and the entry already in the list stays.
    listFiles(folder, &out, "*.txt", true, false);
    EXPECT_EQ(out, (std::vector<std::string>{folder + "A.txt", folder + "b.txt", folder + "zz"}));
    out.clear();
    listFiles(folder, &out, "*", false, true);
    EXPECT_EQ(out, (std::vector<std::string>{folder + "a.txt.d", folder + "d.txt"}));
    std::vector<FileSystem::DirEntry> entries;
    EXPECT_TRUE(FileSystem::instance().listDirectory(dir.path(), entries));
    // Five files, two folders and the two dot entries make nine: unlike listFiles, this call hides
    // nothing.
    EXPECT_EQ(entries.size(), 9u) << "\".\" and \"..\" are listed too";
    EXPECT_FALSE(FileSystem::instance().listDirectory(dir.file("none"), entries));
}
