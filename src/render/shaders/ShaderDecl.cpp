/*
 * Parses a shader's declaration block one line at a time and answers lookups on the result. params
 * and editorInfo grow together, so one index serves both, and modifier lines change the last
 * element of each. Parsing succeeds only on reaching SHADER_DECL_END; every other way out logs an
 * error and returns false.
 */
#include "render/shaders/ShaderDecl.h"

#include <cstring>

#include "engine/core/Log.h"
#include "render/shaders/LineTokenizer.h"
#include "render/shaders/NamePool.h"
#include "engine/strings/NumberText.h"

namespace Tolm_render {

namespace {

// Where the block starts: after any run of blanks, "/" and "*", the word "SHADER_DECL" and a
// blank. Without that opening the whole text is read.
std::size_t blockStart(const std::string& text) {
    std::size_t pos = 0;
    while (pos < text.size() && std::strchr(" \t\r\n/*", text[pos]) != nullptr && text[pos] != '\0') ++pos;
    static constexpr char kOpening[] = "SHADER_DECL";
    const std::size_t length = sizeof(kOpening) - 1;
    if (text.compare(pos, length, kOpening) != 0) return 0;
    const std::size_t after = pos + length;
    // The word has to be followed by a blank, so a text starting with SHADER_DECL_END is not taken
    // for the opening.
    if (after >= text.size() || std::strchr(" \t\r\n", text[after]) == nullptr) return 0;
    return after + 1;
}

// The result indexes componentNames and ranges; -1 also tells parse() that the keyword is not a
// component.
int componentOf(const char* keyword) {
    if (std::strcmp(keyword, "ed_x") == 0) return 0;
    if (std::strcmp(keyword, "ed_y") == 0) return 1;
    if (std::strcmp(keyword, "ed_z") == 0) return 2;
    if (std::strcmp(keyword, "ed_w") == 0) return 3;
    return -1;
}

}  // namespace

// Clears earlier results first, so an object can be parsed into again. After a failure the entries
// read so far remain, so the caller has to go by the return value.
bool ShaderDecl::parse(const std::string& text, const std::string& name) {
    params.clear();
    editorInfo.clear();
    properties.clear();
    fileName = name;

    LineTokenizer tokenizer;
    tokenizer.setText(text);
    tokenizer.advance(blockStart(tokenizer.text()));

    // Prints token 0 of the current line, so it must be called before the tokenizer moves on.
    auto fail = [&](const char* why) {
        Tolm::logError(Tolm::engineLog, "%s(%d): %s \"%s\" in shader declaration\n", fileName.c_str(),
                       tokenizer.lineOfLastLine(), why, tokenizer.token(0));
        return false;
    };

    // The first pass reads from where advance() left the tokenizer; calling nextLine() there would
    // skip that text.
    for (bool first = true;; first = false) {
        if (!first && tokenizer.nextLine() == nullptr) break;
        // A line without tokens ends the loop as well and leads to the missing-end error below.
        if (tokenizer.tokenizeLine() == 0) break;
        const char* keyword = tokenizer.token(0);

        if (tokenizer.tokenEquals(0, "SHADER_DECL_END")) return true;

        if (tokenizer.tokenEquals(0, "texture") || tokenizer.tokenEquals(0, "float4")) {
            // Tested before adding, so the 64th parameter is accepted and the 65th fails.
            if (params.size() >= static_cast<std::size_t>(kMaxParams)) return fail("more than 64 parameters at");
            ShaderDeclParam param;
            param.type = tokenizer.tokenEquals(0, "texture") ? ShaderDeclParam::kTexture : ShaderDeclParam::kFloat4;
            // Interning is what lets findParam() compare pointers instead of text.
            param.name = internName(tokenizer.token(1));
            if (tokenizer.tokenEquals(2, "template")) param.flags |= ShaderDeclParam::kTemplate;
            ShaderDeclEditorInfo editor;
            // The parameter's own name stands in until an ed_name line replaces it.
            editor.name = param.name;
            params.push_back(std::move(param));
            editorInfo.push_back(std::move(editor));
            continue;
        }
        if (tokenizer.tokenEquals(0, "shader_property")) {
            // Handled before the check for a declared parameter, so a shader-wide property may
            // come first in the block.
            properties.push_back({tokenizer.token(1), Tolm::toFloatNarrow(tokenizer.token(2))});
            continue;
        }

        const bool modifier = tokenizer.tokenEquals(0, "gamma_coded") || tokenizer.tokenEquals(0, "ed_name") ||
                              tokenizer.tokenEquals(0, "ed_type") || componentOf(keyword) >= 0 ||
                              tokenizer.tokenEquals(0, "set_shader_property") || tokenizer.tokenEquals(0, "default");
        if (!modifier) return fail("unknown keyword");
        // Keeps the back() calls below from running on empty vectors.
        if (params.empty()) return fail("no parameter declared before");

        ShaderDeclParam& param = params.back();
        ShaderDeclEditorInfo& editor = editorInfo.back();
        if (tokenizer.tokenEquals(0, "gamma_coded")) {
            param.flags |= ShaderDeclParam::kGammaCoded;
        } else if (tokenizer.tokenEquals(0, "ed_name")) {
            // Token 1 is the "=" of the documented form, so the value starts at token 2.
            editor.name = tokenizer.token(2);
        } else if (tokenizer.tokenEquals(0, "ed_type")) {
            editor.type = tokenizer.token(2);
        } else if (const int component = componentOf(keyword); component >= 0) {
            editor.componentNames[component] = tokenizer.token(2);
            editor.ranges[component][0] = Tolm::toFloatNarrow(tokenizer.token(3));
            editor.ranges[component][1] = Tolm::toFloatNarrow(tokenizer.token(4));
        } else if (tokenizer.tokenEquals(0, "set_shader_property")) {
            param.properties.push_back({tokenizer.token(1), Tolm::toFloatNarrow(tokenizer.token(2))});
        } else if (param.type == ShaderDeclParam::kFloat4) {  // "default"; ignored for a texture
            for (int i = 0; i < 4; ++i) editor.defaultValue[i] = Tolm::toFloatNarrow(tokenizer.token(2 + i));
        }
    }
    Tolm::logError(Tolm::engineLog, "%s: shader declaration without SHADER_DECL_END\n", fileName.c_str());
    return false;
}

int ShaderDecl::findParam(const char* internedName) const {
    for (std::size_t i = 0; i < params.size(); ++i) {
        if (params[i].name == internedName) return static_cast<int>(i);
    }
    return -1;
}

// Names are compared as text here, so the argument need not be interned.
const ShaderProperty* ShaderDecl::findProperty(const char* name, std::uint64_t presentMask) const {
    for (const ShaderProperty& property : properties) {
        if (property.name == name) return &property;
    }
    // The bound of 64 keeps the shift defined. A mask of 5 searches parameters 0 and 2 in that
    // order and passes over 1.
    for (std::size_t k = 0; k < params.size() && k < 64; ++k) {
        if ((presentMask & (std::uint64_t{1} << k)) == 0) continue;
        for (const ShaderProperty& property : params[k].properties) {
            if (property.name == name) return &property;
        }
    }
    return nullptr;
}

}  // namespace Tolm_render
