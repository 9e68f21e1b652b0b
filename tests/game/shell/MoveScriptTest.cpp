// The move-script mode: time codes of a level script shifted in place, the file rewritten byte
// for byte as UTF-8 with its mark, lines joined by line feeds and none after the last.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShellFiles.h"
#include "game/shell/MoveScript.h"

namespace {

const std::string kMark = "\xEF\xBB\xBF";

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
        {"hundredths carry into seconds", "12.30.75x", "00.00.50", 0, -1, kMark + "12.31.25x"},
        {"seconds carry into minutes", "A 01.59.99 END", "00.00.01", 0, -1, kMark + "A 02.00.00 END"},
        {"a time before zero stays", "00.00.40", "-00.01.00", 0, -1, kMark + "00.00.40"},
        {"a negative shift borrows", "01.00.10 X", "-00.00.20", 0, -1, kMark + "00.59.90 X"},
        {"lines 3 to 5 only", "00.00.00\n00.00.01\n00.00.02\n00.00.03\n00.00.04\n00.00.05\n00.00.06\n00.00.07", "00.01.00",
         3, 5, kMark + "00.00.00\n00.00.01\n00.00.02\n00.01.03\n00.01.04\n00.01.05\n00.00.06\n00.00.07"},
        // Fields the shift leaves out are 0, never taken from the script's second line.
        {"a short shift", "line 0\n05.05.05 X\n00.00.10 Y", "01", 0, -1, kMark + "line 0\n06.05.05 X\n01.00.10 Y"},
        {"a short negative shift", "line 0\n05.05.05\n02.00.00", "-01", 2, 2, kMark + "line 0\n05.05.05\n01.00.00"},
        // A time code needs two characters before its first dot and after its second.
        {"short minutes stay", "5.10.20 A", "00.01.00", 0, -1, kMark + "5.10.20 A"},
        {"short hundredths stay", "00.10.2", "00.01.00", 0, -1, kMark + "00.10.2"},
        {"lines without a time stay", "END_LEVEL\n\nok", "00.01.00", 0, -1, kMark + "END_LEVEL\n\nok"},
        // Text around the time is kept whole, also outside Latin-1.
        {"wide text is kept", "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 00.10.20 g\xC4\x99\xC5\x9B", "00.00.85", 0, -1,
         kMark + "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 00.11.05 g\xC4\x99\xC5\x9B"},
    };
    for (const ShiftCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShellFolder shell;
        const std::string path = shell.folder.write("level.ls", c.script);
        shiftScriptTimes(Tolm::WString(std::u16string(c.shift, c.shift + std::char_traits<char>::length(c.shift))),
                         path, c.first, c.last);
        EXPECT_EQ(shell.folder.read("level.ls"), c.expected);
    }
}

TEST(MoveScript, ArgumentsFollowTheProgramPathAndItsOptions) {
    EXPECT_EQ(moveScriptArguments("/opt/tolm/tolm --mode movescript 5 -00.01.00 3 7"),
              (std::vector<std::string>{"5", "-00.01.00", "3", "7"}));
    EXPECT_EQ(moveScriptArguments("tolm  --frames 9 12   00.00.50 --editor-root /x"),
              (std::vector<std::string>{"12", "00.00.50"}));
    EXPECT_TRUE(moveScriptArguments("tolm --mode movescript").empty());
}

}  // namespace
