/*
 * Checks the path from a shader's file, entry points, defines and binding names to a compiled
 * program in a database file. These parts are joined into one key, the key is hashed, and the hash
 * picks a table slot from which the search steps on until it meets the key or an empty slot.
 * Database images come from ShaderDatabaseWriter or, where the bytes must be odd or damaged, from
 * RawDatabase, and are mostly loaded from memory. Misses are part of the contract: lookup still
 * returns 0, leaves the outputs alone and remembers the key. The last test follows a miss up into
 * ShaderProgram.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

#include "engine/files/TempFolder.h"
#include "render/shaders/GlobalDefines.h"
#include "render/shaders/ShaderDatabase.h"
#include "render/shaders/ShaderDatabaseWriter.h"
#include "render/shaders/ShaderProgram.h"
#include "render/shaders/LogCapture.h"

using namespace Tolm_render;
namespace DbFormat = Tolm_render::ShaderDatabaseFormat;

namespace {

// A hand-made file: the header, the entries, blobs and names as given.
struct RawDatabase {
    // Kept apart from entries.size() so that a test can let the two disagree.
    std::int32_t tableSize = 1;
    std::vector<DbFormat::Entry> entries{DbFormat::Entry{}};
    std::vector<std::string> vertex, pixel, param, names;
    // The mark for "real count" is -2 because -1 is itself a bad count that a test has to write.
    std::int32_t counts[4] = {-2, -2, -2, -2};  // names, vertex, pixel, param; -2 = the real count
    // The text takes 16 characters, so index 15 is its last letter and index 16 its closing zero;
    // the rest of the 44 bytes is zero too.
    char format[44] = "ShaderDB 0000 PC";

    // Lays the file out as 44 format bytes, five 32-bit numbers, 24 bytes for each entry, then the
    // vertex, pixel and parameter blobs and the names, each after its 32-bit length. Numbers are
    // stored lowest byte first, whatever the machine's own order. The counts list names first,
    // although the names themselves come last.
    std::vector<std::uint8_t> bytes() const {
        std::vector<std::uint8_t> out(format, format + 44);
        auto put32 = [&](std::int64_t v) {
            // Going through uint32_t keeps the low 32 bits, so -1 is written as four 0xFF bytes.
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
        };
        auto count = [&](int i, std::size_t real) { return counts[i] == -2 ? static_cast<std::int64_t>(real) : counts[i]; };
        put32(tableSize);
        put32(count(0, names.size()));
        put32(count(1, vertex.size()));
        put32(count(2, pixel.size()));
        put32(count(3, param.size()));
        for (const DbFormat::Entry& e : entries) {
            put32(e.vertexBlob);
            put32(e.pixelBlob);
            put32(e.paramBlob);
            put32(e.name);
            for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(e.hash >> (8 * i)));
        }
        for (const auto* list : {&vertex, &pixel, &param, &names}) {
            for (const std::string& s : *list) {
                put32(static_cast<std::int64_t>(s.size()));
                out.insert(out.end(), s.begin(), s.end());
            }
        }
        return out;
    }
};

struct Found {
    VertexShaderObject* vs = nullptr;
    PixelShaderObject* ps = nullptr;
    const ShaderParamTable* params = nullptr;
};

// The return value is 0 for a hit and for a miss alike, so callers tell them apart by the
// pointers, which start as null and stay so on a miss.
Found lookupKey(ShaderDatabase& db, const std::string& file, const ShaderDefineList& defines = {}) {
    Found found;
    EXPECT_EQ(db.lookup(file, "VS", "PS", defines, nullptr, &found.vs, &found.ps, &found.params), 0);
    return found;
}

}  // namespace

TEST(ShaderKey, ControlBytesSeparateFileEntriesDefinesAndBindings) {
    EXPECT_EQ(makeShaderKey("a.fx", "VS", "PS", {}, nullptr), std::string("a.fx\x01VS\x02PS\x03", 11));

    const char* names[] = {"First", "Second"};
    ShaderBindingName nodes[2];
    // The chain starts with the last name, so its head has index 1 and the key below lists Second
    // before First.
    const ShaderBindingName* head = linkBindingNames(names, 2, nodes);
    EXPECT_EQ(head->index, 1);
    // The expected text is split after \x04 and \x06 because a hex escape takes in all hex digits
    // that follow: "\x041" would be the single character 'A', and "\x06F" would swallow the F of
    // First.
    EXPECT_EQ(makeShaderKey("b.fx", "V", "P", {{"_A", ""}, {"_PC", "1"}}, head),
              std::string("b.fx\x01V\x02P\x03_A\x04\x05_PC\x04" "1\x05Second\x06" "First\x06"));
}

TEST(ShaderKey, HashIsDjb2OverSignedBytes) {
    // 5381 * 33 + 97 = 177670, with 97 for 'a'. The first argument is the length of the key.
    EXPECT_EQ(hashShaderKey(1, "a"), 177670u);
    EXPECT_EQ(hashShaderKey(1, "\x01"), 177574u);
    // 0xE9 counts as -23: 5381 * 33 - 23.
    EXPECT_EQ(hashShaderKey(1, "\xE9"), 5381u * 33u - 23u);
    // Two different keys with one hash: 97 * 33 + 98 and 98 * 33 + 65 are both 3299. The test of
    // equal hashes below builds on this pair.
    EXPECT_EQ(hashShaderKey(2, "ab"), hashShaderKey(2, "bA"));
}

TEST(GlobalDefines, ByHdrModeInOrder) {
    struct Case {
        GlobalShaderSettings settings;
        ShaderDefineList expected;
    };
    const Case cases[] = {
        {{false, 0, 1.0f}, {{"_LIGHTBUFFER_RAW", "1"}}},
        {{true, 1, 32.0f},
         {{"_HW_SRGB", "1"}, {"_HDR", "1"}, {"_HDR_FRAMEBUFFER_FIXED", "1"}, {"FRAMEBUFFER_HDR_SCALING", "32.000000"},
          {"_LIGHTBUFFER_LINEAR", "1"}}},
        {{false, 3, 1.0f},
         {{"_HDR", "1"}, {"FRAMEBUFFER_HDR_SCALING", "1"}, {"_HDR_FRAMEBUFFER_FLOAT", "1"}, {"_LIGHTBUFFER_RAW", "1"}}},
    };
    // A locale with a decimal comma must not change the scale's text.
    const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
    for (const Case& c : cases) {
        // A define of the caller's stands first, to show that the global ones are appended after
        // it; hence the + 1 in the size and the index.
        ShaderDefineList defines{{"_MINE", ""}};
        addGlobalDefines(defines, c.settings);
        ASSERT_EQ(defines.size(), c.expected.size() + 1) << c.settings.hdrMode;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(defines[i + 1].name, c.expected[i].name);
            EXPECT_EQ(defines[i + 1].value, c.expected[i].value);
        }
    }
    // setlocale returns null where the German locale is not installed, and then nothing was
    // changed. Otherwise the locale must be put back, as it holds for the whole process and later
    // tests.
    if (german != nullptr) std::setlocale(LC_ALL, "C");
}

TEST(ShaderDatabase, WrittenProgramsAreFoundByTheirKeys) {
    ShaderDatabaseWriter writer;
    const std::string keyA = makeShaderKey("a.fx", "VS", "PS", {}, nullptr);
    const std::string keyB = makeShaderKey("b.fx", "VS", "PS", {{"_X", "1"}}, nullptr);
    // The rows of the parameter table are pairs of vertex and pixel register, with -1 for a stage
    // that does not use the parameter.
    ASSERT_TRUE(writer.add(keyA, "vertex a", "pixel a", {{0, -1}, {-1, 3}}));
    ASSERT_TRUE(writer.add(keyB, "vertex a", "pixel b", {{5, 5}}));
    // A key can be added once; the refused call leaves the first program in place, as the lookup
    // of a.fx below shows.
    EXPECT_FALSE(writer.add(keyA, "x", "y", {}));
    const auto bytes = writer.build();

    ShaderDatabase db("unused");
    LogCapture log;
    ASSERT_TRUE(db.loadFromMemory(bytes.data(), bytes.size()));
    // Two programs but one vertex blob: both were added with the text "vertex a", and the writer
    // stores equal blobs once.
    EXPECT_NE(log.text().find("loading shader database: 2/2/5 entries, 1 vertex, 2 pixel, 2 param\n"), std::string::npos);

    const Found a = lookupKey(db, "a.fx");
    ASSERT_NE(a.vs, nullptr);
    EXPECT_EQ(a.vs->text(), "vertex a");
    EXPECT_EQ(a.ps->text(), "pixel a");
    ASSERT_EQ(a.params->count(), 2);
    EXPECT_EQ(a.params->at(1).pixelRegister, 3);
    EXPECT_EQ(a.params->at(7).vertexRegister, -1);  // past the blob: unused, never an overrun
    // The define has to be given again, since it is part of the key.
    const Found b = lookupKey(db, "b.fx", {{"_X", "1"}});
    ASSERT_NE(b.vs, nullptr);
    EXPECT_EQ(b.vs, a.vs);  // one shared blob
    EXPECT_EQ(b.ps->text(), "pixel b");
    EXPECT_TRUE(db.missedKeys().empty());
}

TEST(ShaderDatabase, EqualHashesAreToldApartByStoredNames) {
    const std::uint64_t hash = hashShaderKey(2, "ab");
    RawDatabase raw;
    raw.tableSize = 3;
    raw.entries = {DbFormat::Entry{}, DbFormat::Entry{}, DbFormat::Entry{}};
    // The hash of "ab" is 5863208, and 5863208 % 3 = 2, so "ab" sits in the last slot and "bA" in
    // slot 0: the search has to wrap round the end of the table.
    raw.entries[hash % 3] = {0, 0, 0, 0, hash};        // "ab"
    raw.entries[(hash + 1) % 3] = {1, 1, 0, 1, hash};  // "bA", one step further
    raw.vertex = {"vs ab", "vs bA"};
    raw.pixel = {"ps ab", "ps bA"};
    raw.param = {""};
    raw.names = {"ab", "bA"};
    const auto bytes = raw.bytes();
    ShaderDatabase db("unused");
    ASSERT_TRUE(db.loadFromMemory(bytes.data(), bytes.size()));
    EXPECT_EQ(db.findSlot("ab", nullptr), static_cast<int>(hash % 3));
    EXPECT_EQ(db.findSlot("bA", nullptr), static_cast<int>((hash + 1) % 3));

    // Without a stored name, an equal hash is taken as found.
    raw.entries[hash % 3].name = -1;
    const auto unnamed = raw.bytes();
    // Loading again replaces the former table in the same object.
    ASSERT_TRUE(db.loadFromMemory(unnamed.data(), unnamed.size()));
    EXPECT_EQ(db.findSlot("bA", nullptr), static_cast<int>(hash % 3));
}

TEST(ShaderDatabase, LookupsMeetingNoEntryOfTheKeyFindNothing) {
    const struct {
        const char* what;
        std::vector<DbFormat::Entry> entries;
        int slot;  // where the probe for an absent key stops
    } cases[] = {
        {"full table: one pass ends the probe", {{0, 0, 0, -1, 1}, {0, 0, 0, -1, 2}}, -1},
        {"hash 0 is an empty slot, whatever indices it holds", {{0, 0, 0, -1, 0}}, 0},
    };
    for (const auto& c : cases) {
        RawDatabase raw;
        raw.tableSize = static_cast<std::int32_t>(c.entries.size());
        raw.entries = c.entries;
        raw.vertex = {"v"};
        raw.pixel = {"p"};
        raw.param = {""};
        const auto bytes = raw.bytes();
        ShaderDatabase db("unused");
        ASSERT_TRUE(db.loadFromMemory(bytes.data(), bytes.size())) << c.what;
        EXPECT_EQ(db.findSlot("not there", nullptr), c.slot) << c.what;
        LogCapture log;
        const Found found = lookupKey(db, "c.fx");
        EXPECT_EQ(found.vs, nullptr) << c.what;
        EXPECT_EQ(found.ps, nullptr) << c.what;
        EXPECT_EQ(found.params, nullptr) << c.what;
        // The count is one although two searches were made: lookup records misses, findSlot does
        // not.
        EXPECT_EQ(db.missedKeys().size(), 1u) << c.what;
    }
}

TEST(ShaderDatabase, RefusedFilesLeaveTheTableEmpty) {
    struct Case {
        const char* what;
        // Each row spoils one thing in a file that would otherwise load. The lambdas capture
        // nothing, so a plain function pointer can hold them.
        void (*damage)(RawDatabase&);
        const char* logLine;
        std::size_t cutBytes = 0;
    };
    const Case cases[] = {
        {"format text", [](RawDatabase& r) { r.format[15] = 'X'; }, "shader database format invalid, ignoring content.\n"},
        {"format without its zero", [](RawDatabase& r) { r.format[16] = '!'; }, "format invalid"},
        {"table size 0", [](RawDatabase& r) { r.tableSize = 0; r.entries.clear(); }, "table size"},
        {"negative table size", [](RawDatabase& r) { r.tableSize = -5; }, "table size"},
        {"table larger than the file", [](RawDatabase& r) { r.tableSize = 1000000; }, "entries"},
        {"negative count", [](RawDatabase& r) { r.counts[1] = -1; }, "counts"},
        {"blob index past the count", [](RawDatabase& r) { r.entries[0].pixelBlob = 1; }, "entry index"},
        {"name index past the count", [](RawDatabase& r) { r.entries[0].name = 4; }, "entry index"},
        {"index below -1", [](RawDatabase& r) { r.entries[0].vertexBlob = -7; }, "entry index"},
        {"more blobs than the file holds", [](RawDatabase& r) { r.counts[2] = 0x7fffffff; }, "blob counts"},
        {"blob past the end", [](RawDatabase& r) { r.entries[0].name = -1; r.names.clear(); }, "parameter blob", 2},
        {"name past the end", [](RawDatabase&) {}, "(name)", 1},
    };
    for (const Case& c : cases) {
        RawDatabase raw;
        // One program under the key "k", with all indices 0. As each list has one element, 0 is
        // the highest valid index; -1 is allowed and stands for none.
        raw.entries = {{0, 0, 0, 0, hashShaderKey(1, "k")}};
        raw.vertex = {"v"};
        raw.pixel = {"p"};
        raw.param = {""};
        raw.names = {"k"};
        c.damage(raw);
        auto bytes = raw.bytes();
        // The cut shortens the end of the file. With a cut of 1 the name "k" loses its only byte;
        // where the names were cleared first, the parameter blob comes last and a cut of 2 falls
        // into it.
        bytes.resize(bytes.size() - c.cutBytes);
        ShaderDatabase db("unused");
        LogCapture log;
        EXPECT_FALSE(db.loadFromMemory(bytes.data(), bytes.size())) << c.what;
        EXPECT_NE(log.text().find(c.logLine), std::string::npos) << c.what;
        // A refusal leaves no half-filled table behind, even when the fault shows up after the
        // entries were read.
        EXPECT_EQ(db.usedEntries(), 0) << c.what;
    }
}

TEST(ShaderDatabase, MissingFileMissesEveryKeyAndLogsEachOnce) {
    ShaderDatabase db("/nonexistent/folder/shaders");
    LogCapture log;
    for (int i = 0; i < 3; ++i) {
        // The pointer is a marker that is compared and not followed; it would reveal a lookup that
        // writes to its outputs on a miss.
        VertexShaderObject* vs = reinterpret_cast<VertexShaderObject*>(&db);  // a caller's value stays
        PixelShaderObject* ps = nullptr;
        const ShaderParamTable* params = nullptr;
        EXPECT_EQ(db.lookup("x.fx", "VShader", "PShader", {}, nullptr, &vs, &ps, &params), 0);
        EXPECT_EQ(vs, reinterpret_cast<VertexShaderObject*>(&db));
        (void)lookupKey(db, "y.fx");
    }
    const std::string text = log.text();
    // Three rounds over two keys leave two remembered misses. In this readable form the control
    // bytes of the key appear as "|".
    EXPECT_EQ(db.missedKeys(), (std::vector<std::string>{"x.fx|VShader|PShader|", "y.fx|VS|PS|"}));
    const std::string line = "shader database: no program for x.fx|VShader|PShader|";
    ASSERT_NE(text.find(line), std::string::npos);
    // Searching on from just behind the first hit finds no second line for the same key.
    EXPECT_EQ(text.find(line, text.find(line) + 1), std::string::npos);
}

// Material keys beginning with "#" add defines of any name, so a model's material file can make
// a new key for every record: the misses remembered and logged stop at a bound, with one line
// saying so, instead of growing with the file a thousandfold.
TEST(ShaderDatabase, MissesAreRememberedAndLoggedUpToABound) {
    ShaderDatabase db("/nonexistent/folder/shaders");
    LogCapture log;
    // The number in the define's name makes 5000 different keys, of which the first 1024, D0 to
    // D1023, are kept.
    for (int i = 0; i < 5000; ++i) (void)lookupKey(db, "m.fx", {{"D" + std::to_string(i), ""}, {"_PC", "1"}});
    const std::vector<std::string> missed = db.missedKeys();
    ASSERT_EQ(missed.size(), 1024u);
    EXPECT_NE(std::find(missed.begin(), missed.end(), "m.fx|VS|PS|D0||_PC|1|"), missed.end());
    EXPECT_NE(std::find(missed.begin(), missed.end(), "m.fx|VS|PS|D1023||_PC|1|"), missed.end());
    const std::string text = log.text();
    std::size_t lines = 0;
    // The closing line says "programs missing" and not "no program for", so it is not counted
    // here.
    for (std::size_t at = text.find("no program for"); at != std::string::npos; at = text.find("no program for", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 1024u);
    EXPECT_NE(text.find("shader database: 1024 programs missing; further ones are not logged"), std::string::npos);
}

// A database file without a used entry is read again at every lookup; as no program can hold a
// shader of it, reading it again must not send every program back to fetch its shaders, which
// made each draw of each material read the whole file once more.
TEST(ShaderDatabase, RereadingADatabaseThatFoundNothingKeepsThePrograms) {
    // The default entry gives a table of one slot that is not in use.
    RawDatabase raw;
    raw.vertex = {"v"};
    raw.pixel = {"p"};
    raw.param = {""};
    const auto bytes = raw.bytes();
    TempFolder dir;
    dir.write("shaders.cache", std::string(bytes.begin(), bytes.end()));
    // The database is given the path without ".cache" and adds the ending itself.
    ShaderDatabase db(dir.file("shaders"));
    LogCapture log;
    const int generation = shaderGeneration();
    for (int i = 0; i < 3; ++i) {
        const Found found = lookupKey(db, "a.fx");
        EXPECT_EQ(found.vs, nullptr);
    }
    // Shows that the file was found and loaded; had it not been read, the generation would stay
    // the same for the wrong reason.
    EXPECT_EQ(db.tableSize(), 1) << "the file was read";
    EXPECT_EQ(shaderGeneration(), generation);
}

TEST(ShaderProgram, MissingProgramKeepsNoShadersAndTheDefaultBindings) {
    ShaderProgram program;
    const char* names[] = {"A", "B"};
    ShaderBindingName nodes[2];
    LogCapture log;
    // request states what is wanted; the pointers are checked after resolve, which looks the
    // program up.
    program.request(linkBindingNames(names, 2, nodes), "no/such.fx", "VShader", "PShader", {{"_X", ""}});
    program.resolve();
    EXPECT_FALSE(program.isReady());
    EXPECT_EQ(program.vertexShader(), nullptr);
    // Compared by address: a program without shaders points to the shared default table and has no
    // copy of its own.
    EXPECT_EQ(program.bindings(), &defaultBindingTable());
    EXPECT_EQ(defaultBindingTable().count(), 128);
    EXPECT_EQ(program.binding(1).pixelRegister, -1);
    program.apply();  // changes nothing, and needs no device
    // The request carried the renderer-wide defines and "_PC" after the caller's.
    const std::string text = log.text();
    EXPECT_NE(text.find("no/such.fx|VShader|PShader|_X||"), std::string::npos) << text;
    EXPECT_NE(text.find("_PC|1|B|A|"), std::string::npos) << text;
}
