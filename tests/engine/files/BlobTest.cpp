/*
 * Tests the MD5 code, the archive writer and the archive reader. One small archive laid out by
 * hand serves as the common reference: the writer must reproduce it byte for byte, and the reader
 * must open and list it. The damaged archives are mostly copies of it with a field or a label
 * overwritten at a fixed offset. A change to its layout therefore means changing those offsets
 * too.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/files/Blob.h"
#include "engine/files/BlobWriter.h"
#include "engine/files/Md5.h"
#include "engine/files/TempFolder.h"

namespace {

// Appends the lowest byte first. The cast to unsigned makes the shift of a negative value plain
// bit movement: -1 becomes four 0xff bytes.
void putI32(std::vector<uint8_t>& bytes, int32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
}

// A node is six 32-bit fields, 24 bytes: its size at 0, entry size at 4, entry offset at 8, two
// zeros, and the child count at 20. The tests below patch fields by these offsets.
void putNode(std::vector<uint8_t>& bytes, int32_t nodeSize, int32_t entrySize, int32_t entryOffset, int32_t children) {
    for (int32_t field : {nodeSize, entrySize, entryOffset, 0, 0, children}) putI32(bytes, field);
}

// Pads with zeros to a multiple of four and leaves room for at least one terminator: 3 characters
// take 4 bytes, but 4 characters take 8.
void putLabel(std::vector<uint8_t>& bytes, const std::string& label) {
    bytes.insert(bytes.end(), label.begin(), label.end());
    bytes.resize(bytes.size() + ((label.size() + 4) & ~size_t(3)) - label.size(), 0);
}

// The archive holding ai/a.txt ("A") and ai/b.txt ("B"), laid out by hand.
std::vector<uint8_t> handLaidArchive() {
    std::vector<uint8_t> bytes;
    // A node's size covers its own fields and every label and node beneath it, so the root's size
    // is also where the data area begins. Entry offsets count from there.
    putNode(bytes, 116, 0, 0, 1);  // root: 24 + label 4 + node ai/ 88
    putLabel(bytes, "ai/");        // 3 characters + terminator: 4 bytes
    putNode(bytes, 88, 0, 0, 2);   // ai/: 24 + (8 + 24) * 2
    putLabel(bytes, "a.txt");      // 5 characters + terminator, padded to 8
    putNode(bytes, 24, 1, 0, 0);   // entry at data offset 0, 1 byte
    putLabel(bytes, "b.txt");
    putNode(bytes, 24, 1, 1, 0);   // entry at data offset 1, 1 byte
    bytes.push_back('A');          // the data area begins at 116
    bytes.push_back('B');
    return bytes;
}

// Expects one read to deliver the whole file. A short read fails the test, and the rest of the
// returned string stays zero.
std::string contentOf(Tolm::IFile* file) {
    std::string out(static_cast<size_t>(file->size()), 0);
    EXPECT_EQ(file->read(out.data(), static_cast<int32_t>(out.size())), file->size());
    return out;
}

std::vector<uint8_t> bytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

}  // namespace

TEST(Md5, MatchesTheReferenceDigests) {
    const std::pair<std::string, const char*> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"}};
    for (const auto& [text, digest] : cases) EXPECT_EQ(Tolm::md5Hex(text.data(), text.size()), digest) << text;
}

TEST(Md5, SplitUpdatesGiveTheOneShotDigest) {
    std::string text(1000, 0);
    // As 31 is odd, the low byte runs through all 256 values before it repeats.
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i * 31);
    // The sizes lie around MD5's 64-byte block: 64 feeds whole blocks, 63 and 65 shift the block
    // boundary from call to call, and 129 spans more than two blocks at once. The text stays 1000
    // bytes long, so only the buffering between updates differs.
    for (size_t slice : {1, 3, 55, 56, 63, 64, 65, 129}) {
        Tolm::Md5Context context;
        Tolm::md5Init(context);
        // The last slice may be shorter: with 129, seven full slices cover 903 bytes and 97
        // remain.
        for (size_t at = 0; at < text.size(); at += slice)
            Tolm::md5Update(context, text.data() + at, std::min(slice, text.size() - at));
        uint8_t digest[16];
        Tolm::md5Final(context, digest);
        char hex[33];
        // Each call writes two digits and a terminator, which the next pair overwrites. The last
        // terminator lands at index 32, hence the 33 characters.
        for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
        EXPECT_EQ(hex, Tolm::md5Hex(text.data(), text.size())) << slice;
    }
}

TEST(BlobWriter, LaysOutTheIndexAsTheReaderExpects) {
    BlobWriter writer;
    // Added in reverse order, with capitals and a backslash. The built archive must still match
    // the hand-laid one, so the writer has to normalise names and sort siblings.
    ASSERT_TRUE(writer.add("AI\\B.txt", bytesOf("B")));
    ASSERT_TRUE(writer.add("ai/a.txt", bytesOf("A")));
    EXPECT_EQ(writer.build(), handLaidArchive());
    EXPECT_FALSE(writer.add("Ai/A.TXT", bytesOf("x"))) << "same name in another case";
    // Refusing empty content fits the reader, which cannot find an entry of size zero.
    EXPECT_FALSE(writer.add("empty.txt", {}));
    EXPECT_FALSE(writer.add("", bytesOf("x")));
}

TEST(Blob, OpensAndListsEntriesByNormalisedName) {
    Blob blob("ai.zip", handLaidArchive(), nullptr);
    ASSERT_EQ(blob.status(), Blob::Status::Loaded);
    // The caller owns the file that open returns, so each result goes into a unique_ptr, even
    // where null is expected.
    std::unique_ptr<Tolm::MemFile> file(blob.open("AI\\A.TXT"));
    ASSERT_NE(file, nullptr);
    // The lookup ignores case and slash direction, but the file keeps the name as it was asked
    // for.
    EXPECT_STREQ(file->name(), "AI\\A.TXT");
    EXPECT_EQ(file->mode(), 2u);
    EXPECT_EQ(contentOf(file.get()), "A");
    EXPECT_EQ(file->write("x", 1), 0);
    // Folders, names cut short and names with something appended must all miss: only a full path
    // to an entry opens.
    for (const char* missing : {"ai/", "ai/c.txt", "ai", "a", "", "ai/a.txt2", "ai/a.tx"})
        EXPECT_EQ(std::unique_ptr<Tolm::MemFile>(blob.open(missing)), nullptr) << missing;

    // A folder matches only when it ends where a label ends. "ai/b" stops inside "b.txt" and "a"
    // inside "ai/", so both list nothing.
    const std::pair<const char*, std::vector<std::string>> listings[] = {
        {"ai/", {"ai/a.txt", "ai/b.txt"}}, {"", {"ai/a.txt", "ai/b.txt"}}, {"AI\\", {"ai/a.txt", "ai/b.txt"}},
        {"ai/b", {}} /* ends inside a label */, {"x/", {}}, {"a", {}}};
    for (const auto& [folder, expected] : listings) {
        // The entry already present shows that list appends to the vector and does not clear it.
        std::vector<std::string> names = {"kept"};
        blob.list(folder, names);
        std::vector<std::string> wanted = {"kept"};
        wanted.insert(wanted.end(), expected.begin(), expected.end());
        EXPECT_EQ(names, wanted) << folder;
    }
}

TEST(Blob, EntriesOfSizeZeroCannotBeFound) {
    std::vector<uint8_t> bytes = handLaidArchive();
    // The offset comes to 64: a.txt's node starts at 60 and its entry size lies 4 bytes in. The
    // size is 1, so clearing the low byte makes it zero.
    bytes[4 + 24 + 4 + 24 + 8] = 0;  // a.txt's entry size
    Blob blob("ai.zip", bytes, nullptr);
    EXPECT_EQ(std::unique_ptr<Tolm::MemFile>(blob.open("ai/a.txt")), nullptr);
    std::vector<std::string> names;
    blob.list("", names);
    EXPECT_EQ(names, std::vector<std::string>{"ai/b.txt"});
}

TEST(Blob, ChecksTheDigestExactlyAndSaysWhyItIsEmpty) {
    TempFolder dir;
    const std::vector<uint8_t> bytes = handLaidArchive();
    const std::string path = dir.write("ai.zip", std::string(bytes.begin(), bytes.end()));
    const std::string digest = Tolm::md5Hex(bytes.data(), bytes.size());

    Blob good(path, digest.c_str());
    EXPECT_EQ(good.status(), Blob::Status::Loaded);
    EXPECT_NE(std::unique_ptr<Tolm::MemFile>(good.open("ai/b.txt")), nullptr);

    std::string upper = digest;
    // The same digest in capitals must fail, because the comparison is by character and not by
    // value.
    for (char& c : upper) c = static_cast<char>(std::toupper(c));
    testing::internal::CaptureStdout();
    Blob shouted(path, upper.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Blob " + path + " MD5 mismatch, current hash: " + digest + "\n");
    EXPECT_EQ(shouted.status(), Blob::Status::DigestMismatch);
    EXPECT_EQ(std::unique_ptr<Tolm::MemFile>(shouted.open("ai/a.txt")), nullptr);
    std::vector<std::string> names;
    shouted.list("", names);
    EXPECT_TRUE(names.empty());

    std::vector<uint8_t> changed = bytes;
    // The last byte is b.txt's content, so the index stays well formed and only the digest can
    // tell the change.
    changed.back() = 'C';
    dir.write("ai.zip", std::string(changed.begin(), changed.end()));
    Blob tampered(path, digest.c_str());
    EXPECT_EQ(tampered.status(), Blob::Status::DigestMismatch);
    EXPECT_EQ(std::unique_ptr<Tolm::MemFile>(tampered.open("ai/b.txt")), nullptr);

    Blob missing(dir.file("none.zip"), nullptr);
    EXPECT_EQ(missing.status(), Blob::Status::Missing);
    EXPECT_TRUE(missing.empty());
}

TEST(Blob, MalformedIndexesLeaveAnEmptyArchive) {
    const std::vector<uint8_t> good = handLaidArchive();
    // Copies the good archive and overwrites one 32-bit field, lowest byte first, so that each
    // case built with it has a single fault.
    auto with = [&](size_t at, int32_t value) {
        std::vector<uint8_t> bytes = good;
        for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
        return bytes;
    };
    // The root's 24 bytes and its 4-byte label put ai/ at 28. Its own 24 bytes put a.txt's label
    // at 52, and the 8 bytes of that label put the node at 60.
    const size_t aiNode = 28, aLabel = 52, aNode = 60;
    std::vector<uint8_t> unterminated = good;
    for (size_t i = aLabel; i < 116; ++i) unterminated[i] = 'x';  // a.txt's label runs to the end of the index
    std::vector<uint8_t> emptyLabel = good;
    emptyLabel[aLabel] = 0;
    std::vector<uint8_t> sameFirst = good;
    sameFirst[aLabel] = 'b';  // "b.txt" twice: lookups could never reach the second
    // A chain of nested one-character folders deep enough to exhaust a recursive walk.
    std::vector<uint8_t> deep;
    const int depth = 5000;
    for (int i = 0; i < depth; ++i) {
        // Each level below adds a 4-byte label and a 24-byte node. The outermost size is 24 + 4999
        // * 28 = 139996 and the innermost 24, so all sizes agree and only the depth is at fault.
        putNode(deep, 24 + (depth - 1 - i) * 28, 0, 0, i + 1 < depth ? 1 : 0);
        if (i + 1 < depth) putLabel(deep, "a");
    }
    // Several values sit just past their limit: the file has 118 bytes, so a root of 119 is too
    // large; ai/ has room for 88, so 89 is; and the data area holds 2 bytes, so an entry of 3 is.
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"empty file", {}},
        {"shorter than a node", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"root size past the file", with(0, 119)},
        {"root size below a node", with(0, 8)},
        {"child node past its parent", with(aiNode, 89)},
        {"child count past the span", with(aiNode + 20, 3)},
        {"huge child count", with(aiNode + 20, INT32_MAX)},
        {"negative child count", with(20, -1)},
        {"entry past the data area", with(aNode + 4, 3)},
        {"entry offset negative", with(aNode + 8, -1)},
        {"entry offset past the data", with(aNode + 8, 2)},
        {"label without terminator", unterminated},
        {"empty label", emptyLabel},
        {"siblings with one first character", sameFirst},
        {"nesting too deep", deep},
    };
    // One bad field empties the whole archive: a.txt must not open even where its own node is
    // intact.
    for (const auto& [what, bytes] : cases) {
        Blob blob("bad.zip", bytes, nullptr);
        EXPECT_EQ(blob.status(), Blob::Status::Malformed) << what;
        EXPECT_EQ(std::unique_ptr<Tolm::MemFile>(blob.open("ai/a.txt")), nullptr) << what;
    }
}
