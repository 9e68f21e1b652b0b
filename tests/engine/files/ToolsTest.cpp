#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/files/Blob.h"
#include "engine/files/FolderSyncAnswers.h"
#include "engine/files/TempFolder.h"
#include "engine/files/TestPaths.h"

namespace {

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

// Runs a program (ours from the build's bin folder); the arguments must need no quoting.
// environment, when given, is set for the run ("NAME=value ...").
ToolRun runTool(const std::string& program, const std::string& arguments, const TempFolder& dir,
                const std::string& environment = "") {
    const std::string errPath = dir.file("stderr.txt");
    const std::string path = program.rfind("tolm-", 0) == 0 ? toolFolder() + "/" + program : program;
    const std::string command = environment + " " + path + " " + arguments + " 2>" + errPath;
    ToolRun run{-1, {}, {}};
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, got);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.err = dir.read("stderr.txt");
    return run;
}

std::string lastLine(const std::string& text) {
    const size_t end = text.find_last_not_of('\n');
    if (end == std::string::npos) return {};
    const size_t start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1, end + 1 - (start == std::string::npos ? 0 : start + 1));
}

}  // namespace

TEST(PackTool, CreatesArchivesWhoseDigestMatchesMd5sum) {
    TempFolder dir;
    dir.write("data/AI/A.txt", "first");
    dir.write("data/ai/Sub/b.TXT", "second\n");
    dir.write("data/ai/c.txt", "third");
    dir.write("data/empty.txt", "");
    const std::string archive = dir.file("ai.zip");
    const ToolRun created = runTool("tolm-pack", "create " + archive + " " + dir.file("data"), dir);
    ASSERT_EQ(created.status, 0) << created.err;
    EXPECT_NE(created.err.find("empty.txt"), std::string::npos) << "the skipped empty file is named";
    const std::string digest = lastLine(created.out);
    ASSERT_EQ(digest.size(), 32u);

    const ToolRun md5sum = runTool("md5sum", archive, dir);
    ASSERT_EQ(md5sum.status, 0);
    EXPECT_EQ(md5sum.out.substr(0, 32), digest);

    Blob blob(archive, digest.c_str());
    ASSERT_EQ(blob.status(), Blob::Status::Loaded);
    std::unique_ptr<Tolm::MemFile> entry(blob.open("AI\\SUB\\B.TXT"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->size(), 7);

    EXPECT_EQ(runTool("tolm-pack", "list " + archive, dir).out, "ai/a.txt\nai/c.txt\nai/sub/b.txt\n");
    // A folder is named with its slash or without, as a shell completes it or a player types it.
    for (const char* folder : {"ai/sub/", "ai/sub", "AI/Sub"})
        EXPECT_EQ(runTool("tolm-pack", "list " + archive + " " + folder, dir).out, "ai/sub/b.txt\n") << folder;
    EXPECT_EQ(runTool("tolm-pack", "list " + archive + " ai", dir).out, "ai/a.txt\nai/c.txt\nai/sub/b.txt\n");
    const ToolRun cat = runTool("tolm-pack", "cat " + archive + " ai/sub/b.txt", dir);
    EXPECT_EQ(cat.status, 0);
    EXPECT_EQ(cat.out, "second\n");
    const ToolRun missing = runTool("tolm-pack", "cat " + archive + " ai/none.txt", dir);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
}

// An archive built into the folder it packs, as a modder's build step may do, is the same
// archive however often the step runs: neither its last build nor a killed run's temporary
// file becomes an entry.
TEST(PackTool, AnArchiveInsideItsFolderGivesTheSameBytesOnEveryRun) {
    TempFolder dir;
    dir.write("data/a.txt", "first");
    dir.write("data/.ai.zip.Xy12Q9", "left by a killed run");
    const std::string archive = dir.file("data/ai.zip");
    const std::string arguments = "create " + archive + " " + dir.file("data");
    ASSERT_EQ(runTool("tolm-pack", arguments, dir).status, 0);
    const std::string first = dir.read("data/ai.zip");
    const ToolRun again = runTool("tolm-pack", arguments, dir);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(dir.read("data/ai.zip"), first);
    EXPECT_EQ(runTool("tolm-pack", "list " + archive, dir).out, "a.txt\n");
}

TEST(PackTool, BadArchivesGetOneLineAndStatusOne) {
    TempFolder dir;
    const std::string junk = dir.write("junk.zip", std::string(100, '\x7f'));
    for (const std::string& arguments : {"list " + junk, "cat " + junk + " a", "list " + dir.file("none.zip")}) {
        const ToolRun run = runTool("tolm-pack", arguments, dir);
        EXPECT_EQ(run.status, 1) << arguments;
        EXPECT_EQ(run.out, "") << arguments;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    EXPECT_EQ(runTool("tolm-pack", "unpack " + junk, dir).status, 2);
}

// A folder the archive has no entry under lists nothing: the run fails and says so, rather
// than pass for a folder that is there but empty.
TEST(PackTool, ListingAFolderWithoutEntriesFails) {
    TempFolder dir;
    dir.write("data/ai/a.txt", "first");
    const std::string archive = dir.file("ai.zip");
    ASSERT_EQ(runTool("tolm-pack", "create " + archive + " " + dir.file("data"), dir).status, 0);
    const struct {
        const char* what;
        const char* folder;
    } cases[] = {
        {"no such folder", "levels"},
        {"part of a folder's name", "a"},
        {"an entry, not a folder", "ai/a.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun run = runTool("tolm-pack", "list " + archive + " " + c.folder, dir);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "tolm-pack: " + archive + ": no entries under " + c.folder + "/\n");
    }
}

TEST(CoocTool, RoundTripsAndRefusesBrokenInput) {
    TempFolder dir;
    std::string content;
    for (int i = 0; i < 20000; ++i) content += "row " + std::to_string(i * 7919 % 1000) + "\n";
    const std::string in = dir.write("in.txt", content);
    ASSERT_EQ(runTool("tolm-cooc", "compress " + in + " " + dir.file("in.cooc") + " --level 9", dir).status, 0);
    const std::string packed = dir.read("in.cooc");
    EXPECT_EQ(packed.substr(0, 4), "CooC");
    EXPECT_LT(packed.size(), content.size() / 4);
    ASSERT_EQ(runTool("tolm-cooc", "decompress " + dir.file("in.cooc") + " " + dir.file("out.txt"), dir).status, 0);
    EXPECT_EQ(dir.read("out.txt"), content);

    dir.write("cut.cooc", packed.substr(0, packed.size() / 2));
    const ToolRun cut = runTool("tolm-cooc", "decompress " + dir.file("cut.cooc") + " " + dir.file("cut.txt"), dir);
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(std::count(cut.err.begin(), cut.err.end(), '\n'), 1) << cut.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("cut.txt"))) << "no partial output";
    EXPECT_EQ(runTool("tolm-cooc", "decompress " + in + " " + dir.file("x.txt"), dir).status, 1);
    EXPECT_EQ(runTool("tolm-cooc", "compress " + in + " " + dir.file("y.cooc") + " --level 12", dir).status, 2);
}

// A wrong level or option is named with what it may be, above the usage, and still a wrong
// command line (status 2) that writes nothing.
TEST(CoocTool, AWrongOptionIsNamedWithWhatItMayBe) {
    TempFolder dir;
    const std::string in = dir.write("in.txt", "some text\n");
    const struct {
        const char* option;
        const char* named;
    } cases[] = {
        {"--level 20", "--level 20: the level is a whole number from 0 to 9"},
        {"--level 10", "--level 10: the level is a whole number from 0 to 9"},
        {"--level -1", "--level -1: the level is a whole number from 0 to 9"},
        {"--level x", "--level x: the level is a whole number from 0 to 9"},
        {"--level", "--level needs a value, a whole number from 0 to 9"},
        {"--speed 3", "unknown option --speed (the one option is --level)"},
    };
    for (const auto& c : cases) {
        const ToolRun run = runTool("tolm-cooc", "compress " + in + " " + dir.file("out.cooc") + " " + c.option, dir);
        EXPECT_EQ(run.status, 2) << c.option;
        EXPECT_EQ(run.err, std::string("tolm-cooc: ") + c.named +
                               "\nusage: tolm-cooc compress IN OUT [--level N] | decompress IN OUT\n")
            << c.option;
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.cooc"))) << c.option;
    }
}

// A command the tool does not have, or an option given to decompress (a compress line copied
// and half edited), is named above the usage: a wrong command line, status 2, nothing written.
TEST(CoocTool, AWrongCommandIsNamed) {
    TempFolder dir;
    const std::string in = dir.write("in.txt", "some text\n");
    ASSERT_EQ(runTool("tolm-cooc", "compress " + in + " " + dir.file("in.cooc"), dir).status, 0);
    const std::string packed = dir.file("in.cooc"), out = dir.file("out.txt");
    const struct {
        std::string arguments;
        const char* named;
    } cases[] = {
        {"decompress " + packed + " " + out + " --level 9", "--level is an option of compress; decompress takes none"},
        {"decompress " + packed + " " + out + " --level", "--level is an option of compress; decompress takes none"},
        {"decompress " + packed + " " + out + " again.txt", "decompress takes IN and OUT only, not again.txt"},
        {"unpack " + packed + " " + out, "unknown command unpack (the commands are compress and decompress)"},
        {"Compress " + in + " " + out, "unknown command Compress (the commands are compress and decompress)"},
        {"list", "unknown command list (the commands are compress and decompress)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const ToolRun run = runTool("tolm-cooc", c.arguments, dir);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, std::string("tolm-cooc: ") + c.named +
                               "\nusage: tolm-cooc compress IN OUT [--level N] | decompress IN OUT\n");
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

// A source or output folder that cannot be read or made is one line and status 1, never an
// abort: a modder's first run often names a folder wrongly.
TEST(ShaderDbTool, FoldersItCannotUseGetOneLineAndStatusOne) {
    TempFolder dir;
    dir.write("shaders/Materials/.keep", "");
    const std::string notAFolder = dir.write("taken", "a file where the output folder should go");
    const std::string cases[] = {
        "--source " + dir.file("none") + " --output " + dir.file("out"),
        "--source " + dir.file("shaders") + " --output " + notAFolder + "/run",
    };
    for (const std::string& arguments : cases) {
        const ToolRun run = runTool("tolm-shaderdb", arguments, dir);
        EXPECT_EQ(run.status, 1) << arguments;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("out/shaders.cache")));
}

// The database is what a build waits for: when a material shader cannot be copied beside it
// the run fails without writing it, so the next build runs again rather than taking a database
// whose material files are missing or stale.
TEST(ShaderDbTool, AMaterialThatCannotBeCopiedLeavesNoDatabase) {
    TempFolder dir;
    std::filesystem::create_directories(dir.file("out/Engine/shaders/Materials/mat_Common.fx"));
    const ToolRun run = runTool("tolm-shaderdb",
                                std::string("--source ") + TOLM_SHADER_SOURCES + " --output " + dir.file("out") +
                                    " --validator true --jobs 2",
                                dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("mat_Common.fx"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("out/shaders.cache")));
}

// A mode the engine never runs in would give a database none of whose keys it asks for.
TEST(ShaderDbTool, OptionsOutOfRangeAreAWrongCommandLine) {
    TempFolder dir;
    dir.write("shaders/Materials/.keep", "");
    const std::string folders = "--source " + dir.file("shaders") + " --output " + dir.file("out");
    for (const std::string option : {"--hdr-mode 2", "--hdr-mode 4", "--hdr-mode x", "--srgb yes", "--jobs 0",
                                      "--jobs 100000000", "--jobs 2x"}) {
        EXPECT_EQ(runTool("tolm-shaderdb", folders + " " + option, dir).status, 2) << option;
    }
}

// Every subset of a declaration's template parameters becomes programs, twice as many with each
// one more: a declaration with too many for that is refused by name before anything is built.
TEST(ShaderDbTool, TooManyTemplateParametersGetOneLineAndStatusOne) {
    TempFolder dir;
    for (const int count : {32, 40, 17}) {
        std::string decl = "/*SHADER_DECL\n";
        for (int k = 0; k < count; ++k) decl += "texture Tex" + std::to_string(k) + " template\n";
        decl += "SHADER_DECL_END\n*/\n";
        dir.write("shaders/Materials/mat_Wide.fx", decl);
        const ToolRun run =
            runTool("tolm-shaderdb", "--source " + dir.file("shaders") + " --output " + dir.file("out"), dir);
        EXPECT_EQ(run.status, 1) << count;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find("mat_Wide.fx: " + std::to_string(count) + " template parameters"), std::string::npos)
            << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("out/shaders.cache")));
}

namespace {

// One way a tool can be asked to write: its arguments around the path it writes ("@" stands
// for it) and the files it reads, made beforehand in the test's folder.
struct OutputCase {
    std::string tool;
    std::string arguments;
    std::string target;  // the output path, relative to the folder
};

// The inputs every case reads: a folder to pack, a text to compress and its compressed form,
// a scene text and the model built from it, a picture recipe, a node list, a particle source
// with its picture (made from the recipe), which compiles in place.
void writeToolInputs(const TempFolder& dir) {
    dir.write("data/a.txt", "packed\n");
    dir.write("in.txt", "compressed text\n");
    dir.write("scene.txt", "node root 0 0 0\n");
    dir.write("recipe.tex", "size 4 4\nfill #FF0000\n");
    dir.write("nodes.txt", "omni lamp 1 2 3 0 1 0.9 0.8 40 2 ON\n");
    dir.write("particles/spark.par", "TRYB BLENDOWANIA: additive\n");
    ASSERT_EQ(runTool("tolm-cooc", "compress " + dir.file("in.txt") + " " + dir.file("in.cooc"), dir).status, 0);
    ASSERT_EQ(runTool("tolm-model", "build " + dir.file("scene.txt") + " " + dir.file("model.3dn"), dir).status, 0);
    ASSERT_EQ(runTool("tolm-tex", "build " + dir.file("recipe.tex") + " " + dir.file("particles/spark.png"), dir).status, 0);
}

std::vector<OutputCase> outputCases(const TempFolder& dir) {
    const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    return {
        {"tolm-pack", "create @ " + dir.file("data"), "out.zip"},
        {"tolm-cooc", "compress " + dir.file("in.txt") + " @", "out.cooc"},
        {"tolm-cooc", "decompress " + dir.file("in.cooc") + " @", "out.txt"},
        {"tolm-model", "build " + dir.file("scene.txt") + " @", "out.3dn"},
        {"tolm-model", "convert " + dir.file("model.3dn") + " @", "out.xdn"},
        {"tolm-model", "convert " + dir.file("model.3dn") + " @ --cooc", "out.cxdn"},
        {"tolm-tex", "build " + dir.file("recipe.tex") + " @", "out.png"},
        {"tolm-font", "devfont " + font + " @", "dev.png"},
        {"tolm-font", "make " + font + " 12 " + dir.file("face"), "face.png"},
        {"tolm-font", "make " + font + " 12 " + dir.file("face"), "face.data"},
        {"tolm-level", "map " + dir.file("nodes.txt") + " @", "out.zq3map"},
        {"tolm-particle", "compile " + dir.file("particles") + " " + dir.file("particles"), "particles/_particle"},
    };
}

std::string withTarget(const OutputCase& c, const std::string& path) {
    std::string arguments = c.arguments;
    const size_t at = arguments.find('@');
    if (at != std::string::npos) arguments.replace(at, 1, path);
    return arguments;
}

// The names in a folder, sorted, but the runs' error text.
std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename() != "stderr.txt") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// An output that names the tool's own input (a slip in a build script) would replace the
// input by what was made from it: the run is refused and the input kept.
TEST(ToolOutput, AnOutputOverItsOwnInputIsRefused) {
    TempFolder dir;
    std::ifstream face("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", std::ios::binary);
    const std::string faceBytes{std::istreambuf_iterator<char>(face), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(faceBytes.empty());
    const struct {
        std::string tool, input, bytes, arguments;
    } cases[] = {
        {"tolm-tex", "recipe.png", "size 4 4\nfill #FF0000\n", "build @ @"},
        {"tolm-font", "face.ttf", faceBytes, "devfont @ @"},
        {"tolm-font", "face.png", faceBytes, "make @ 12 " + dir.file("face")},
    };
    for (const auto& c : cases) {
        const std::string input = dir.write(c.input, c.bytes);
        std::string arguments = c.arguments;
        for (size_t at; (at = arguments.find('@')) != std::string::npos;) arguments.replace(at, 1, input);
        const ToolRun run = runTool(c.tool, arguments, dir);
        EXPECT_EQ(run.status, 1) << c.tool << " " << arguments;
        EXPECT_NE(run.err.find("would overwrite"), std::string::npos) << run.err;
        EXPECT_TRUE(dir.read(c.input) == c.bytes) << c.tool << " " << arguments << " replaced its input";
    }
}

// A listing, dump or report on standard output that cannot be written whole (a full disk
// behind a build script's redirection) fails the run, as a failed output file does.
TEST(ToolOutput, StandardOutputThatCannotBeWrittenFailsTheRun) {
    TempFolder dir;
    writeToolInputs(dir);
    const std::string archive = dir.file("data.zip");
    ASSERT_EQ(runTool("tolm-pack", "create " + archive + " " + dir.file("data"), dir).status, 0);
    const std::string nodes = dir.file("nodes.txt");
    ASSERT_EQ(runTool("tolm-level", "map " + nodes + " " + dir.file("x.zq3map"), dir).status, 0);
    const struct {
        std::string tool, arguments;
    } cases[] = {
        {"tolm-pack", "list " + archive},
        {"tolm-pack", "create " + dir.file("again.zip") + " " + dir.file("data")},
        {"tolm-model", "dump " + dir.file("model.3dn")},
        {"tolm-level", "check " + dir.file("x.zq3map")},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(runTool(c.tool, c.arguments + " >/dev/null", dir).status, 0) << c.tool << " " << c.arguments;
        const ToolRun run = runTool(c.tool, c.arguments + " >/dev/full", dir);
        EXPECT_EQ(run.status, 1) << c.tool << " " << c.arguments;
        EXPECT_NE(run.err.find("standard output"), std::string::npos) << run.err;
    }
}

// A tool's output named through a link to a device is written into the device: a full one
// (as a full disk is) fails the run, one that takes everything succeeds, and neither the
// link nor the device is replaced by a plain file.
TEST(ToolOutput, ADeviceIsWrittenInPlaceAndAFullOneFailsTheRun) {
    namespace fs = std::filesystem;
    TempFolder dir;
    writeToolInputs(dir);
    for (const OutputCase& c : outputCases(dir)) {
        const std::string target = dir.file(c.target);
        for (const char* device : {"/dev/full", "/dev/null"}) {
            fs::remove(target);
            fs::create_symlink(device, target);
            const ToolRun run = runTool(c.tool, withTarget(c, target), dir);
            const bool full = std::string(device) == "/dev/full";
            EXPECT_EQ(run.status, full ? 1 : 0) << c.tool << " " << c.arguments << " into " << device << ": " << run.err;
            if (full) {
                EXPECT_NE(run.err, "") << c.tool << " " << c.arguments;
            }
            EXPECT_TRUE(fs::is_symlink(target)) << c.tool << " " << c.arguments << " replaced the link to " << device;
            EXPECT_TRUE(fs::is_character_file(device));
        }
        fs::remove(target);
    }
}

// An output path that names a folder fails the run with a message, and leaves nothing beside
// the folder that a later build could take for an output.
TEST(ToolOutput, AFolderInTheOutputsPlaceFailsTheRunAndLeavesNothing) {
    namespace fs = std::filesystem;
    TempFolder dir;
    writeToolInputs(dir);
    for (const OutputCase& c : outputCases(dir)) {
        const std::string target = dir.file(c.target);
        fs::create_directories(target);
        const fs::path folder = fs::path(target).parent_path();
        std::vector<std::string> before;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename() != "stderr.txt") before.push_back(entry.path().filename().string());
        const ToolRun run = runTool(c.tool, withTarget(c, target), dir);
        EXPECT_EQ(run.status, 1) << c.tool << " " << c.arguments << ": " << run.err;
        EXPECT_NE(run.err, "") << c.tool << " " << c.arguments;
        std::vector<std::string> after;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename() != "stderr.txt") after.push_back(entry.path().filename().string());
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, before) << c.tool << " " << c.arguments;
        EXPECT_TRUE(fs::is_directory(target));
        fs::remove_all(target);
    }
}

// A disk that reports its write-back failure only when the file is synced (a full or failing
// disk under delayed allocation) fails the run: the old output stays as it was, and nothing
// that could pass for the output is left beside it.
TEST(ToolOutput, AFailedSyncFailsTheRunAndKeepsTheOldOutput) {
    namespace fs = std::filesystem;
    TempFolder dir;
    writeToolInputs(dir);
    const std::string failingSync = std::string("LD_PRELOAD=") + TOLM_FAILING_SYNC;
    for (const OutputCase& c : outputCases(dir)) {
        const std::string target = dir.file(c.target);
        dir.write(c.target, "old output");
        const std::vector<std::string> before = namesIn(fs::path(target).parent_path());
        const ToolRun run = runTool(c.tool, withTarget(c, target), dir, failingSync);
        EXPECT_EQ(run.status, 1) << c.tool << " " << c.arguments << " -> " << c.target << ": " << run.err;
        EXPECT_NE(run.err, "") << c.tool << " " << c.arguments;
        EXPECT_TRUE(dir.read(c.target) == "old output") << c.tool << " " << c.arguments << " -> " << c.target;
        EXPECT_EQ(namesIn(fs::path(target).parent_path()), before) << c.tool << " " << c.arguments;
        fs::remove(target);
    }
}

// Once a run has ended its output is on the disk for good: the content is synced before it is
// renamed into place, and the folder after, since the rename lives in the folder and a power
// cut before the folder reaches the disk can bring the old file back.
TEST(ToolOutput, TheOutputAndItsFolderAreSyncedAroundTheRename) {
    namespace fs = std::filesystem;
    TempFolder dir;
    writeToolInputs(dir);
    const std::string log = dir.file("sync.log");
    const std::string logged = "LD_PRELOAD=" + std::string(TOLM_SYNC_LOG_LIBRARY) + " TOLM_SYNC_LOG=" + log;
    for (const OutputCase& c : outputCases(dir)) {
        SCOPED_TRACE(c.tool + " " + c.arguments + " -> " + c.target);
        const std::string target = fs::canonical(dir.path()).string() + "/" + c.target;
        fs::remove(log);
        const ToolRun run = runTool(c.tool, withTarget(c, target), dir, logged);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string lines = dir.read("sync.log");
        const size_t rename = lines.find(" " + target + "\n");
        ASSERT_NE(rename, std::string::npos) << "no rename onto the output in:\n" << lines;
        const size_t lineStart = lines.rfind('\n', rename) == std::string::npos ? 0 : lines.rfind('\n', rename) + 1;
        ASSERT_EQ(lines.compare(lineStart, 7, "rename "), 0) << lines;
        const std::string temporary = lines.substr(lineStart + 7, rename - lineStart - 7);
        EXPECT_NE(lines.rfind("sync file " + temporary + "\n", lineStart), std::string::npos)
            << "the content was not synced before the rename:\n" << lines;
        EXPECT_NE(lines.find("sync folder " + fs::path(target).parent_path().string() + "\n", rename),
                  std::string::npos)
            << "the folder was not synced after the rename:\n" << lines;
    }
}

namespace {

// How often the text holds the part.
size_t countOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

}  // namespace

// Some file systems cannot sync a folder and answer EINVAL, ENOTSUP or EOPNOTSUPP (certain
// network, FUSE and cloud-backed mounts): there every output is written, and the run succeeds
// with the log telling once that folders are not synced. Any other failure of the folder's sync
// fails the run, but with its outputs in place: a tool that writes two files renames both first,
// never leaving a new one beside an old one.
TEST(ToolOutput, AFolderThatCannotBeSyncedStillTakesEveryOutput) {
    TempFolder dir;
    writeToolInputs(dir);
    dir.write("lit.txt", "material crate mat_Common.fx /textures/crate.png\nlayer all\nbox crate 0 0 0 1 1 1 crate\n");
    const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    const struct {
        std::string tool, arguments;
        std::vector<std::string> outputs;
    } runs[] = {
        {"tolm-pack", "create " + dir.file("out.zip") + " " + dir.file("data"), {"out.zip"}},
        {"tolm-font", "make " + font + " 12 " + dir.file("face"), {"face.png", "face.data"}},
        {"tolm-model", "build " + dir.file("lit.txt") + " " + dir.file("lit.3dn"), {"lit.3dnmat", "lit.3dn"}},
    };
    const std::string told = "does not sync folders";
    for (const FolderSyncAnswer& answer : kFolderSyncAnswers) {
        const std::string failing = "LD_PRELOAD=" + std::string(TOLM_FAILING_FOLDER_SYNC) +
                                    " TOLM_FOLDER_SYNC_ERRNO=" + std::to_string(answer.error);
        for (const auto& run : runs) {
            SCOPED_TRACE(std::string(answer.name) + ": " + run.tool + " " + run.arguments);
            for (const std::string& output : run.outputs) dir.write(output, "old output");
            const std::vector<std::string> before = namesIn(dir.path());
            const ToolRun ran = runTool(run.tool, run.arguments, dir, failing);
            if (answer.syncsNoFolders) {
                EXPECT_EQ(ran.status, 0) << ran.err;
                EXPECT_EQ(countOf(ran.out, told), 1u) << "the log tells once, for all outputs:\n" << ran.out;
            } else {
                EXPECT_EQ(ran.status, 1) << "a folder that may have lost the rename counts as written";
                EXPECT_NE(ran.err, "");
                EXPECT_EQ(countOf(ran.out, told), 0u) << ran.out;
            }
            for (const std::string& output : run.outputs)
                EXPECT_NE(dir.read(output), "old output") << output << " was not put in place";
            EXPECT_EQ(namesIn(dir.path()), before) << "a temporary file left beside the outputs";
        }
    }
}

// A run killed before its output was in place (Ctrl+C, a kill, a crash) leaves its temporary
// file beside the output; the next run of a tool onto that output removes it, so such files
// neither pile up nor end up packed into an archive of the folder.
TEST(ToolOutput, ARunRemovesWhatAKilledRunOntoItsOutputLeft) {
    namespace fs = std::filesystem;
    TempFolder dir;
    writeToolInputs(dir);
    for (const OutputCase& c : outputCases(dir)) {
        const fs::path target = dir.file(c.target);
        const fs::path leftover = target.parent_path() / ("." + target.filename().string() + ".k1LLd9");
        std::ofstream(leftover) << "left by a killed run";
        const ToolRun run = runTool(c.tool, withTarget(c, target.string()), dir);
        EXPECT_EQ(run.status, 0) << c.tool << " " << c.arguments << ": " << run.err;
        EXPECT_TRUE(fs::exists(target)) << c.tool << " " << c.arguments;
        EXPECT_FALSE(fs::exists(leftover)) << c.tool << " " << c.arguments << " left " << leftover;
    }
    // What a killed run left beside a folder's file is gone once that file is made again, so
    // the folder packs as if the run had never been killed.
    std::ofstream(dir.file("data/.b.cooc.Zq83mP")) << "left by a killed run";
    ASSERT_EQ(runTool("tolm-cooc", "compress " + dir.file("in.txt") + " " + dir.file("data/b.cooc"), dir).status, 0);
    ASSERT_EQ(runTool("tolm-pack", "create " + dir.file("data.zip") + " " + dir.file("data"), dir).status, 0);
    EXPECT_EQ(runTool("tolm-pack", "list " + dir.file("data.zip"), dir).out, "a.txt\nb.cooc\n");
}
