#include <gtest/gtest.h>

#include <string>

#include "ProgramBuilder.h"
#include "engine/files/TempFolder.h"

namespace {

// The program of Prog.fx with its entries VShader and PShader, binding Tint and TexColor.
ShaderDb::ProgramRequest progRequest() {
    ShaderDb::ProgramRequest request;
    request.keyFile = request.sourceFile = "Prog.fx";
    request.vertexEntry = "VShader";
    request.pixelEntry = "PShader";
    request.bindingNames = {"Tint", "TexColor"};
    return request;
}

const char kProgram[] =
    "#include \"A.fxh\"\n"
    "#ifdef TOLM_VERTEX\n"
    "void VShader() { gl_Position = Tint; }\n"
    "#endif\n"
    "#ifdef TOLM_PIXEL\n"
    "void PShader() { colour = texture(TexColor, vec2(0.0)); }\n"
    "#endif\n";
const char kProgramNamingItself[] =
    "// #include \"Prog.fx\"\n"
    "#include \"A.fxh\"\n"
    "#ifdef TOLM_VERTEX\n"
    "void VShader() { gl_Position = Tint; }\n"
    "#endif\n"
    "#ifdef TOLM_PIXEL\n"
    "void PShader() { colour = texture(TexColor, vec2(0.0)); }\n"
    "#endif\n";

}  // namespace

// Headers that include each other under include guards, or a file that names itself in a
// commented-out include, are read once each: the parameter kinds come from every file reached.
TEST(ProgramBuilder, IncludeCyclesAreReadOnce) {
    const struct {
        const char* what;
        const char* program;
        const char* a;
        const char* b;  // none when null
    } cases[] = {
        {"guarded headers including each other", kProgram,
         "#ifndef A_FXH\n#define A_FXH\n#include \"B.fxh\"\n//@param vec4 Tint\n#endif\n",
         "#ifndef B_FXH\n#define B_FXH\n#include \"A.fxh\"\n//@param tex2d TexColor\n#endif\n"},
        {"a header naming itself in a comment", kProgram,
         "// was: #include \"A.fxh\"\n//@param vec4 Tint\n//@param tex2d TexColor\n", nullptr},
        {"a program naming itself in a comment", kProgramNamingItself, "//@param vec4 Tint\n//@param tex2d TexColor\n", nullptr},
    };
    for (const auto& c : cases) {
        TempFolder dir;
        dir.write("Prog.fx", c.program);
        dir.write("A.fxh", c.a);
        if (c.b != nullptr) dir.write("B.fxh", c.b);
        ShaderDb::ProgramBuilder builder(dir.path());
        ShaderDb::BuiltProgram program;
        std::string error;
        ASSERT_TRUE(builder.build(progRequest(), program, error)) << c.what << ": " << error;
        ASSERT_EQ(program.params.size(), 2u) << c.what;
        EXPECT_EQ(program.params[0].vertexRegister, 0) << c.what;
        EXPECT_EQ(program.params[0].pixelRegister, -1) << c.what;
        EXPECT_EQ(program.params[1].vertexRegister, -1) << c.what;
        EXPECT_EQ(program.params[1].pixelRegister, 0) << c.what;
        EXPECT_NE(program.vertexText.find("#define Tint vc[0]"), std::string::npos) << program.vertexText;
        EXPECT_NE(program.pixelText.find("#define TexColor s2d0"), std::string::npos) << program.pixelText;
    }
}

// An array parameter too large for any stage's registers is refused where it is placed, not
// given registers counted past the integer range.
TEST(ProgramBuilder, ArraysBeyondTheRegistersAreRefused) {
    for (const char* count : {"array2147483647", "array4294967297", "array99999999999999999999", "array257"}) {
        TempFolder dir;
        dir.write("Prog.fx", std::string("//@param vec4 Tint\n//@param ") + count +
                                 " Big\n//@param tex2d TexColor\n"
                                 "void VShader() { gl_Position = Tint + Big[0]; }\n"
                                 "void PShader() { colour = texture(TexColor, vec2(0.0)); }\n");
        ShaderDb::ProgramBuilder builder(dir.path());
        ShaderDb::ProgramRequest request = progRequest();
        request.bindingNames = {"Tint", "Big", "TexColor"};
        ShaderDb::BuiltProgram program;
        std::string error;
        EXPECT_FALSE(builder.build(request, program, error)) << count;
        EXPECT_FALSE(error.empty()) << count;
    }
}

// #if expressions nested past any shader's need, or naming a number past the integer range,
// are a bad expression with the file and line, never a crash or a guess.
TEST(GlslPreprocessor, OverdeepOrOutOfRangeExpressionsAreRefused) {
    const std::string deep(1000000, '(');
    const std::string cases[] = {
        "#if " + deep + "1" + std::string(1000000, ')') + "\n#endif\n",
        "#if " + std::string(1000000, '!') + "1\n#endif\n",
        "#if 99999999999999999999999\n#endif\n",
        "#if 9223372036854775808\n#endif\n",
    };
    for (const std::string& text : cases) {
        TempFolder dir;
        dir.write("Prog.fx", "void main0() {}\n" + text);
        ShaderDb::GlslPreprocessor preprocessor(dir.path());
        std::string out;
        std::string error;
        EXPECT_FALSE(preprocessor.run("Prog.fx", {}, out, error)) << text.substr(0, 40);
        EXPECT_NE(error.find("Prog.fx(2): bad #if expression"), std::string::npos) << error.substr(0, 80);
    }
    // Nesting and numbers a shader uses stay as they were.
    TempFolder dir;
    dir.write("Prog.fx", "#if ((!(A) && (1)) || defined(B)) && 2147483647 && 9223372036854775807\nkept\n#endif\n");
    ShaderDb::GlslPreprocessor preprocessor(dir.path());
    std::string out;
    std::string error;
    ASSERT_TRUE(preprocessor.run("Prog.fx", {}, out, error)) << error;
    EXPECT_EQ(out, "kept\n");
}

// An include that names a folder (or nothing, which names the source folder itself) has no text
// to read: it is a missing file, not an empty one.
TEST(GlslPreprocessor, IncludesOfFoldersAreNotRead) {
    for (const char* include : {"Sub", "", "Sub/"}) {
        TempFolder dir;
        dir.write("Sub/Other.fxh", "//@param vec4 Tint\n");
        dir.write("Prog.fx", std::string("#include \"") + include + "\"\nvoid main0() {}\n");
        ShaderDb::GlslPreprocessor preprocessor(dir.path());
        std::string out;
        std::string error;
        EXPECT_FALSE(preprocessor.run("Prog.fx", {}, out, error)) << include;
        EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
        std::string text;
        EXPECT_FALSE(preprocessor.source(include, text)) << include;
    }
}
