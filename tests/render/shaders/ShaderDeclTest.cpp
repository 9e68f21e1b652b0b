/*
 * Checks the reading of shader declarations from the bottom up: text into tokens and lines, lines
 * into a ShaderDecl, and declarations by file name through ShaderDeclMap. LineTokenizer hands out
 * one line of tokens at a time, and ShaderDecl::parse reads each line as a keyword that either
 * declares a parameter or adds to the one declared before it. ShaderDeclMap loads a file on the
 * first request and keeps it once it has parsed. Messages are caught with LogCapture, because the
 * line number they carry is part of what is checked.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "render/shaders/LineTokenizer.h"
#include "render/shaders/NamePool.h"
#include "render/shaders/ShaderDecl.h"
#include "render/shaders/ShaderDeclMap.h"
#include "render/shaders/LogCapture.h"

using namespace Tolm_render;

namespace {

// Reads the text as one run of tokens until nextToken returns null. Each token is copied at once,
// so the result does not depend on the tokenizer's own storage.
std::vector<std::string> allTokens(const std::string& text) {
    LineTokenizer tokenizer;
    tokenizer.setText(text);
    std::vector<std::string> tokens;
    while (const char* token = tokenizer.nextToken(false)) tokens.emplace_back(token);
    return tokens;
}

std::vector<std::vector<std::string>> allLines(const std::string& text) {
    LineTokenizer tokenizer;
    tokenizer.setText(text);
    std::vector<std::vector<std::string>> lines;
    // setText already stands on the first line, so nextLine is skipped in the first round; calling
    // it there would lose that line.
    for (bool first = true;; first = false) {
        if (!first && tokenizer.nextLine() == nullptr) break;
        const int count = tokenizer.tokenizeLine();
        // A count of 0 means that no tokens are left, as in a text of comments alone, and keeps an
        // empty row out of the result.
        if (count == 0) break;
        std::vector<std::string> line;
        for (int i = 0; i < count; ++i) line.emplace_back(tokenizer.token(i));
        lines.push_back(line);
    }
    return lines;
}

std::string declText(const std::string& body) { return "/*SHADER_DECL\n" + body + "SHADER_DECL_END\n*/\nvoid main() {}\n"; }

}  // namespace

TEST(LineTokenizer, SplitsSeparatorsQuotesAndLongRuns) {
    EXPECT_EQ(allTokens("ed_x = Red 0 2"), (std::vector<std::string>{"ed_x", "=", "Red", "0", "2"}));
    EXPECT_EQ(allTokens("a;b:c,d=e(f){g}"),
              (std::vector<std::string>{"a", ";", "b", ":", "c", ",", "d", "=", "e", "(", "f", ")", "{", "g", "}"}));
    // Quotes keep blanks and separators inside one token, and a quote that is not closed runs to
    // the end of the text.
    EXPECT_EQ(allTokens("x \"a b;c\" y \"\" \"open"), (std::vector<std::string>{"x", "a b;c", "y", "", "open"}));
    // A long run is cut into pieces of at most 299 characters, and nothing is dropped: 299 + 299 +
    // 52 = 650.
    const std::vector<std::string> slices = allTokens(std::string(650, 'k'));
    ASSERT_EQ(slices.size(), 3u);
    EXPECT_EQ(slices[0].size(), 299u);
    EXPECT_EQ(slices[2].size(), 52u);
}

TEST(LineTokenizer, CommentsEndTheLineTheyAreOn) {
    // A comment after tokens joins the next line's tokens to that line.
    EXPECT_EQ(allLines("a b # note\nc d\n\n\ne\r\nf"),
              (std::vector<std::vector<std::string>>{{"a", "b", "c", "d"}, {"e"}, {"f"}}));
    EXPECT_EQ(allLines("# only comments\n  # more\n"), (std::vector<std::vector<std::string>>{}));
    LineTokenizer tokenizer;
    tokenizer.setText("one two");
    ASSERT_EQ(tokenizer.tokenizeLine(), 2);
    // An index past the tokens of the line gives an empty string, so a caller may ask for optional
    // tokens without checking the count.
    EXPECT_STREQ(tokenizer.token(5), "");
    EXPECT_TRUE(tokenizer.tokenEquals(1, "two"));
    // Token comparison minds case, unlike the lookup of shader names.
    EXPECT_FALSE(tokenizer.tokenEquals(1, "Two"));
    EXPECT_EQ(tokenizer.nextLine(), nullptr);
}

TEST(LineTokenizer, VerticalTabAndFormFeedAreBlanks) {
    for (const char* blank : {"\v", "\f", " \v\f\t"}) {
        const std::string b = blank;
        // The blank stands between tokens, before a line end and at the end of the text. Taken as
        // a letter, it would make one token of "float4" and "A".
        EXPECT_EQ(allLines("float4" + b + "A" + b + "\nB" + b), (std::vector<std::vector<std::string>>{{"float4", "A"}, {"B"}}))
            << "blank " << static_cast<int>(blank[0]);
    }
}

TEST(LineTokenizer, AtMostHundredTokensPerLine) {
    std::string line;
    for (int i = 0; i < 105; ++i) {
        line += 't';
        line += std::to_string(i);
        line += ' ';
    }
    const auto lines = allLines(line);
    // The five tokens past the limit are not lost: t100 to t104 come back as a line of their own.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 100u);
    EXPECT_EQ(lines[1].front(), "t100");
}

TEST(ShaderDecl, ParsesParametersEditorRecordsAndProperties) {
    ShaderDecl decl;
    // Lines after a parameter belong to it until the next one is declared: gamma_coded and
    // set_shader_property go to TexDiffuse, the default and ed_ lines to MatParams.
    // shader_property is the exception and belongs to the whole shader, although it stands after
    // MatParams.
    ASSERT_TRUE(decl.parse(declText("texture TexDiffuse template\n"
                                    "gamma_coded\n"
                                    "set_shader_property GlowPass 1\n"
                                    "float4 MatParams\n"
                                    "default = 1 0.5 0 1\n"
                                    "ed_x = Red 0 2\n"
                                    "ed_name = \"Material params\"\n"
                                    "ed_type : color\n"
                                    "shader_property Deferred 1\n"),
                           "Engine/shaders/Materials/x.fx"));
    ASSERT_EQ(decl.params.size(), 2u);
    EXPECT_EQ(decl.params[0].type, ShaderDeclParam::kTexture);
    EXPECT_EQ(decl.params[0].name, internName("TexDiffuse"));
    EXPECT_EQ(decl.params[0].flags, ShaderDeclParam::kTemplate | ShaderDeclParam::kGammaCoded);
    EXPECT_EQ(decl.params[1].type, ShaderDeclParam::kFloat4);
    EXPECT_EQ(decl.params[1].flags, 0);
    // editorInfo runs parallel to params, so index 1 is MatParams in both.
    const ShaderDeclEditorInfo& editor = decl.editorInfo[1];
    EXPECT_EQ(editor.name, "Material params");
    EXPECT_EQ(editor.type, "color");
    EXPECT_EQ(editor.componentNames[0], "Red");
    // ed_x changed the first component alone; the second keeps its standard name and range.
    EXPECT_EQ(editor.componentNames[1], "y");
    EXPECT_FLOAT_EQ(editor.ranges[0][1], 2.0f);
    EXPECT_FLOAT_EQ(editor.ranges[1][0], -1000.0f);
    EXPECT_FLOAT_EQ(editor.defaultValue[1], 0.5f);
    EXPECT_FLOAT_EQ(editor.defaultValue[3], 1.0f);
    // Without an ed_name line the parameter's own name is shown.
    EXPECT_EQ(decl.editorInfo[0].name, "TexDiffuse");
    EXPECT_EQ(decl.findParam(internName("MatParams")), 1);
    EXPECT_EQ(decl.findParam(internName("Nothing")), -1);

    // Whole-shader properties always count; a parameter's only when it is present.
    EXPECT_NE(decl.findProperty("Deferred", 0), nullptr);
    EXPECT_EQ(decl.findProperty("GlowPass", 0), nullptr);
    // The second argument is a mask of present parameters. Bit 0 is TexDiffuse, which owns
    // GlowPass; the mask 2 below names MatParams alone and does not bring the property in.
    EXPECT_NE(decl.findProperty("GlowPass", 1), nullptr);
    EXPECT_EQ(decl.findProperty("GlowPass", 2), nullptr);
}

TEST(ShaderDecl, LinesThatPassOrFail) {
    struct Case {
        const char* text;
        bool ok;
        const char* logged;
    };
    const Case cases[] = {
        {"float4 A\ndefault = 1, 2, 3, 4\n", true, nullptr},  // commas shift the numbers, still valid
        {"texture T\ndefault = 1 2 3 4\n", true, nullptr},     // ignored for a texture
        {"float4 A\nfloat3 B\n", false, "x.fx(3): unknown keyword \"float3\""},
        {"gamma_coded\n", false, "x.fx(2): no parameter declared before \"gamma_coded\""},
        {"float4 A\n\n  # a comment\n\nbogus 1\n", false, "x.fx(6): unknown keyword \"bogus\""},
    };
    for (const Case& c : cases) {
        ShaderDecl decl;
        LogCapture log;
        EXPECT_EQ(decl.parse(declText(c.text), "x.fx"), c.ok) << c.text;
        if (c.logged != nullptr) {
            EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
        }
    }
    ShaderDecl commas;
    ASSERT_TRUE(commas.parse(declText("float4 A\ndefault = 1, 2, 3, 4\n"), "x.fx"));
    EXPECT_FLOAT_EQ(commas.editorInfo[0].defaultValue[0], 1.0f);
    EXPECT_FLOAT_EQ(commas.editorInfo[0].defaultValue[1], 0.0f);  // token 3 is ","
    // The four values are read from tokens 2 to 5. With commas these are "1", ",", "2" and ",", so
    // the third value is 2 and not 3.
    EXPECT_FLOAT_EQ(commas.editorInfo[0].defaultValue[2], 2.0f);

    ShaderDecl unterminated;
    // The closing word is what parse insists on: this text lacks it and fails, while the next one
    // lacks the opening and passes.
    EXPECT_FALSE(unterminated.parse("/* SHADER_DECL\nfloat4 A\n", "x.fx"));
    ShaderDecl noOpening;  // without the opening the text is read from its start
    EXPECT_TRUE(noOpening.parse("float4 A\nSHADER_DECL_END", "x.fx"));
}

TEST(ShaderDecl, RefusesMoreThanSixtyFourParameters) {
    std::string body;
    for (int i = 0; i < 64; ++i) body += "float4 P" + std::to_string(i) + "\n";
    ShaderDecl decl;
    EXPECT_TRUE(decl.parse(declText(body), "x.fx"));
    EXPECT_EQ(decl.params.size(), 64u);
    LogCapture log;
    EXPECT_FALSE(decl.parse(declText(body + "texture OneTooMany\n"), "x.fx"));
    EXPECT_NE(log.text().find("x.fx(66): more than 64 parameters"), std::string::npos);
}

TEST(ShaderDeclMap, LooksUpWithoutRegardToCaseAndRetriesFailures) {
    const std::filesystem::path root = std::filesystem::temp_directory_path() / ("tolm-decl-map-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "Materials");
    std::ofstream(root / "Materials" / "Good.fx") << declText("float4 A\n");
    std::ofstream(root / "Materials" / "bad.fx") << declText("nonsense\n");

    // A map of its own, so neither the root nor the cached declarations touch the shared registry.
    ShaderDeclMap map;
    map.setRoot(root.string() + "/");
    ShaderDecl* good = map.get("Good.fx");
    ASSERT_NE(good, nullptr);
    // The file on disk keeps its capital G; the lower-cased name is the one stored and used as the
    // key.
    EXPECT_EQ(good->fileName, "good.fx");
    EXPECT_EQ(map.get("GOOD.FX"), good);  // cached under the lower-cased name
    {
        LogCapture log;
        // Two kinds of failure: this file exists but does not parse, the next one does not exist.
        EXPECT_EQ(map.get("bad.fx"), nullptr);
        EXPECT_EQ(map.get("missing.fx"), nullptr);
    }
    // Opening the file for writing empties it first, so the bad text is gone before the second
    // attempt.
    std::ofstream(root / "Materials" / "bad.fx") << declText("float4 B\n");
    EXPECT_NE(map.get("bad.fx"), nullptr);  // not cached while it failed
    std::filesystem::remove_all(root);
}

// Shader names come from material files: none may open a file outside the materials folder.
TEST(ShaderDeclMap, RefusesNamesThatLeaveTheMaterialsFolder) {
    const std::filesystem::path root = std::filesystem::temp_directory_path() / ("tolm-decl-out-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "Engine" / "Materials" / "sub");
    // The file outside exists and is valid, so a name that did reach it would return a declaration
    // and fail the test.
    std::ofstream(root / "outside.fx") << declText("float4 A\n");
    std::ofstream(root / "Engine" / "Materials" / "sub" / "inside.fx") << declText("float4 A\n");

    ShaderDeclMap map;
    map.setRoot((root / "Engine").string() + "/");
    // A subfolder is allowed, so a slash in the name is no reason for refusal by itself.
    EXPECT_NE(map.get("sub/inside.fx"), nullptr);
    // From Engine/Materials two steps up lead to the root; the second name first goes down into
    // "sub" and so needs three. The others try backslashes, a full path and a drive letter.
    const std::string refused[] = {"../../outside.fx", "sub/../../../outside.fx", "..\\..\\outside.fx",
                                   (root / "outside.fx").string(), "C:/outside.fx"};
    for (const std::string& name : refused) {
        LogCapture log;
        EXPECT_EQ(map.get(name), nullptr) << name;
        // The message matters as much as the null: a name that simply led to no file would return
        // null too, without having been refused.
        EXPECT_NE(log.text().find("Shader name refused"), std::string::npos) << name;
    }
    std::filesystem::remove_all(root);
}
