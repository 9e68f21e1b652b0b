// The move-script mode: time codes of a level script shifted in place; every other byte of the
// file is written back as it was read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ShellFiles.h"
#include "engine/files/KilledSave.h"
#include "game/shell/MoveScript.h"

namespace {

const std::string kMark = "\xEF\xBB\xBF";

// The text as UTF-16 little-endian behind its mark (ASCII and Latin-1 characters only).
std::string utf16(const std::string& latin1) {
    std::string bytes = "\xFF\xFE";
    for (const char c : latin1) bytes += std::string{c, '\0'};
    return bytes;
}

struct ShiftCase {
    const char* name;
    std::string script;
    const char* shift;
    int first;
    int last;
    std::string expected;
};

TEST(MoveScript, ShiftsTheTimeCodesOfTheChosenLines) {
    const ShiftCase cases[] = {
        {"hundredths carry into seconds", "12.30.75x", "00.00.50", 0, -1, "12.31.25x"},
        {"seconds carry into minutes", "A 01.59.99 END", "00.00.01", 0, -1, "A 02.00.00 END"},
        {"a time before zero stays", "00.00.40", "-00.01.00", 0, -1, "00.00.40"},
        {"a negative shift borrows", "01.00.10 X", "-00.00.20", 0, -1, "00.59.90 X"},
        {"lines 3 to 5 only", "00.00.00\n00.00.01\n00.00.02\n00.00.03\n00.00.04\n00.00.05\n00.00.06\n00.00.07", "00.01.00",
         3, 5, "00.00.00\n00.00.01\n00.00.02\n00.01.03\n00.01.04\n00.01.05\n00.00.06\n00.00.07"},
        // Fields the shift leaves out come from the script's line 1 (counted from 0), blanks
        // removed; "-" negates them too.
        {"a short shift", "line 0\n05.05.05 X\n00.00.10 Y", "01", 0, -1, "line 0\n06.10.10 X\n01.05.15 Y"},
        {"a short negative shift", "line 0\n05.05.05\n02.00.00", "-01", 2, 2, "line 0\n05.05.05\n00.54.95"},
        {"line 1 read without its blanks", "x\n 00. 02 .03\n00.00.00", "00", 2, 2, "x\n 00. 02 .03\n00.02.03"},
        {"line 1 without a time gives 0", "x\nno time\n00.00.10", "01", 0, -1, "x\nno time\n01.00.10"},
        {"no line 1", "00.00.10", "01.02", 0, -1, "01.02.10"},
        // A time code needs two characters before its first dot and after its second.
        {"short minutes stay", "5.10.20 A", "00.01.00", 0, -1, "5.10.20 A"},
        {"short hundredths stay", "00.10.2", "00.01.00", 0, -1, "00.10.2"},
        {"lines without a time stay", "END_LEVEL\n\nok", "00.01.00", 0, -1, "END_LEVEL\n\nok"},
        // Every byte but the time codes' is written back as it was read: no mark is added, a
        // mark, line breaks and text in any encoding are kept.
        {"UTF-8 text around the time", "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 00.10.20 g\xC4\x99\xC5\x9B", "00.00.85", 0, -1,
         "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 00.11.05 g\xC4\x99\xC5\x9B"},
        {"a code-page line outside the range", "Za\xBF\xF3\xB3\xE6 g\xEA\x9C\xE6 00.00.01\n00.00.10 \xB9", "00.00.05", 1, -1,
         "Za\xBF\xF3\xB3\xE6 g\xEA\x9C\xE6 00.00.01\n00.00.15 \xB9"},
        {"a code-page line inside the range", "\xA3\xF3" "d\xBC 00.00.01 \xE6\xFF\x80", "00.00.05", 0, -1,
         "\xA3\xF3" "d\xBC 00.00.06 \xE6\xFF\x80"},
        {"the mark and line breaks", kMark + "00.00.10\r\n\r\n00.00.20\n", "00.01.00", 0, -1,
         kMark + "00.01.10\r\n\r\n00.01.20\n"},
        {"UTF-16", utf16("\xF3 00.00.10\nx 00.00.20\n"), "00.01.00", 1, -1, utf16("\xF3 00.00.10\nx 00.01.20\n")},
        {"an empty script", "", "00.01.00", 0, -1, ""},
    };
    for (const ShiftCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShellFolder shell;
        const std::string path = shell.folder.write("level.ls", c.script);
        EXPECT_TRUE(shiftScriptTimes(Tolm::WString(std::u16string(c.shift, c.shift + std::char_traits<char>::length(c.shift))),
                                     path, c.first, c.last));
        EXPECT_EQ(shell.folder.read("level.ls"), c.expected);
    }
}

TEST(MoveScript, AKilledShiftLeavesTheScriptAndItsLeftoverGoesOnTheNextShift) {
    ShellFolder shell;
    const std::string path = shell.folder.write("level.ls", "00.00.10");
    ASSERT_TRUE(KilledSave::killDuring([&] { (void)shiftScriptTimes(u"00.01.00", path, 0, -1); }));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(shell.folder.path()), {}), 2) << "the temporary file";
    testing::internal::CaptureStdout();
    EXPECT_TRUE(shiftScriptTimes(u"00.01.00", path, 0, -1));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(shell.folder.read("level.ls"), "00.01.10");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(shell.folder.path()), {}), 1);
}

TEST(MoveScript, AScriptThatIsNotThereIsAnErrorAndIsNotMade) {
    ShellFolder shell;
    const std::string path = shell.folder.file("data/levels/level07/level07_00.ls");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(shiftScriptTimes(u"00.01.00", path, 0, -1));
    EXPECT_NE(testing::internal::GetCapturedStderr().find(path), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(MoveScript, ArgumentsFollowTheProgramPathAndItsOptions) {
    EXPECT_EQ(moveScriptArguments("/opt/tolm/tolm --mode movescript 5 -00.01.00 3 7"),
              (std::vector<std::string>{"5", "-00.01.00", "3", "7"}));
    EXPECT_EQ(moveScriptArguments("tolm  --frames 9 12   00.00.50 --editor-root /x"),
              (std::vector<std::string>{"12", "00.00.50"}));
    EXPECT_TRUE(moveScriptArguments("tolm --mode movescript").empty());
}

}  // namespace
