/*
 * Builds the vertex and pixel text of a program by putting generated #define lines before the
 * preprocessed source and a main after it. build first gathers the parameter kinds from the raw
 * source files, then has preprocessStage produce each stage's body and identifier set, and hands
 * out registers and samplers to the bindings that set contains. Kinds and stage bodies are cached
 * in the builder, because many requests share them; the header is made anew for each request. A
 * last step compares the interfaces of the two finished texts.
 */
#include "ProgramBuilder.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace ShaderDb {

namespace {

// Limits per stage, checked in build. registersOfKind clamps array sizes just past
// kVertexRegisters, which relies on that being the larger of the two register limits.
constexpr int kVertexRegisters = 256;
constexpr int kPixelRegisters = 224;
constexpr int kVertexSamplers = 4;
constexpr int kPixelSamplers = 16;

// Zero means the kind takes no constant registers, which holds for textures and for unknown words;
// collectKinds tells these apart with isTextureKind. "array12" gives 12, while "array" without a
// number gives 0 and so is refused there.
int registersOfKind(const std::string& kind) {
    if (kind == "vec4") return 1;
    if (kind == "mat3") return 3;
    if (kind == "mat4") return 4;
    if (kind.rfind("array", 0) == 0) {
        // Any count past the registers of every stage is too large alike; held just past them,
        // it fails where it is placed, and the register sums stay in range.
        const long count = std::strtol(kind.c_str() + 5, nullptr, 10);
        return static_cast<int>(std::clamp<long>(count, 0, kVertexRegisters + 1));
    }
    return 0;
}

bool isTextureKind(const std::string& kind) {
    return kind == "tex2d" || kind == "texcube" || kind == "tex3d" || kind == "tex2dshadow";
}

// The prelude's sampler name part of a texture kind.
const char* samplerTypeOf(const std::string& kind) {
    if (kind == "tex2d") return "2d";
    if (kind == "texcube") return "cube";
    if (kind == "tex2dshadow") return "2dshadow";
    // Whatever is left counts as tex3d, so the caller must have checked isTextureKind first.
    return "3d";
}

// The stage interface of a program body: "<qualifier> <type> <name>;" lines at the start of a
// line, as name -> type.
std::map<std::string, std::string> interfaceOf(const std::string& body, const std::string& qualifier) {
    std::map<std::string, std::string> out;
    std::istringstream lines(body);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string first, type, name;
        words >> first >> type >> name;
        // The third word must carry the semicolon: "in vec2 uv;" gives uv -> vec2. A declaration
        // in another form, such as one led by a different qualifier, is not collected and takes no
        // part in the stage comparison.
        if (first != qualifier || name.empty() || name.back() != ';') continue;
        out[name.substr(0, name.size() - 1)] = type;
    }
    return out;
}

}  // namespace

bool ProgramBuilder::kinds(const std::string& file, std::map<std::string, std::string>& out, std::string& error) {
    const auto found = kinds_.find(file);
    if (found != kinds_.end()) {
        // insert keeps entries the caller already has in out.
        out.insert(found->second.begin(), found->second.end());
        return true;
    }
    // Only a whole walk is kept: a file met inside another's walk may lack the kinds of the
    // files that walk reached before it.
    std::set<std::string> reached;
    std::map<std::string, std::string> all;
    if (!collectKinds(file, reached, all, error)) return false;
    // Reached after a complete walk, so a failed one is tried again on the next request.
    kinds_[file] = all;
    out.insert(all.begin(), all.end());
    return true;
}

bool ProgramBuilder::collectKinds(const std::string& file, std::set<std::string>& reached,
                                  std::map<std::string, std::string>& out, std::string& error) {
    // Everything a file reached before gave is already in the walk's result, or is being
    // gathered by a file that includes this one.
    if (!reached.insert(file).second) return true;
    std::string text;
    // The raw text is needed here, as the preprocessor's output has lost the comments that hold
    // the parameter lines. No conditional is evaluated, so one result per file serves every set of
    // defines, and a file named by an inactive include must still be readable.
    if (!preprocessor_.source(file, text)) {
        error = "cannot read " + file;
        return false;
    }
    std::map<std::string, std::string> own;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t at = line.find("//@param");
        if (at != std::string::npos) {
            // 8 is the length of "//@param", and 10 below that of the include text up to its
            // opening quote.
            std::istringstream words(line.substr(at + 8));
            std::string kind, name;
            words >> kind >> name;
            // An empty name also covers a line with no kind, since name is read last.
            if (name.empty() || (registersOfKind(kind) <= 0 && !isTextureKind(kind))) {
                error = file + ": bad parameter line: " + line;
                return false;
            }
            // Assignment replaces a kind that an earlier include gave, while the insert at the end
            // of an included file's walk leaves existing names alone. Together they let this
            // file's lines win wherever they stand.
            own[name] = kind;
        }
        const std::size_t include = line.find("#include \"");
        if (include != std::string::npos) {
            const std::size_t end = line.find('"', include + 10);
            if (end != std::string::npos &&
                !collectKinds(line.substr(include + 10, end - include - 10), reached, own, error)) {
                return false;
            }
        }
    }
    out.insert(own.begin(), own.end());
    return true;
}

// The result points into stages_. Later insertions do not move a std::map's elements, so it stays
// valid as long as the builder.
bool ProgramBuilder::preprocessStage(const ProgramRequest& request, bool vertex, const Stage** result, std::string& error) {
    std::set<std::string> defined;
    // Define values are part of the key, though the body depends on the names alone; build writes
    // the values into the header. Binding names are left out because they do not affect the body.
    std::string cacheKey = request.sourceFile + (vertex ? "|V|" : "|P|");
    for (const auto& define : request.defines) {
        defined.insert(define.name);
        cacheKey += define.name + "=" + define.value + ",";
    }
    defined.insert(vertex ? "TOLM_VERTEX" : "TOLM_PIXEL");
    // Files whose entries read different parameters keep each entry's code under its own
    // TOLM_ENTRY_<name>, so a program's text uses only the parameters it binds.
    const std::string& entry = vertex ? request.vertexEntry : request.pixelEntry;
    defined.insert("TOLM_ENTRY_" + entry);
    cacheKey += "|" + entry;
    const auto found = stages_.find(cacheKey);
    if (found != stages_.end()) {
        *result = &found->second;
        return true;
    }
    Stage stage;
    if (!preprocessor_.run(request.sourceFile, defined, stage.body, error)) return false;
    // Taken after the conditionals are resolved, so a parameter used just in another variant's
    // code counts as unused here.
    stage.identifiers = identifiersOf(stage.body);
    *result = &stages_.emplace(cacheKey, std::move(stage)).first->second;
    return true;
}

// On failure error is set and program may be partly filled.
bool ProgramBuilder::build(const ProgramRequest& request, BuiltProgram& program, std::string& error) {
    std::map<std::string, std::string> kindOf = request.extraKinds;
    std::map<std::string, std::string> sourceKinds;
    if (!kinds(request.sourceFile, sourceKinds, error)) return false;
    // A kind declared in the source replaces one from extraKinds.
    for (const auto& [name, kind] : sourceKinds) kindOf[name] = kind;

    // Entries run parallel to bindingNames. Both stages write into the same entry, and a binding
    // neither of them uses keeps the defaults.
    program.params.assign(request.bindingNames.size(), Tolm_render::ShaderParam{});
    for (const bool vertex : {true, false}) {
        const Stage* stage = nullptr;
        if (!preprocessStage(request, vertex, &stage, error)) return false;
        const std::string& entry = vertex ? request.vertexEntry : request.pixelEntry;
        if (stage->identifiers.count(entry) == 0) {
            error = request.sourceFile + ": no entry " + entry;
            return false;
        }
        std::string header;
        for (const auto& define : request.defines) {
            // GLSL reserves names with two underscores in a row, so these get no #define line,
            // though they still steer the conditionals. Leaving out unused defines gives variants
            // that differ in nothing else the same text.
            if (define.name.find("__") == std::string::npos && stage->identifiers.count(define.name) != 0) {
                header += "#define " + define.name + " " + define.value + "\n";
            }
        }
        // Each stage numbers its slots from zero.
        int nextRegister = 0;
        int nextSampler = 0;
        for (std::size_t index = 0; index < request.bindingNames.size(); ++index) {
            const std::string& name = request.bindingNames[index];
            // An unused binding takes no slot, so the numbers depend on the code of this variant
            // as well as on the binding order.
            if (stage->identifiers.count(name) == 0) continue;
            const auto kind = kindOf.find(name);
            if (kind == kindOf.end()) {
                error = request.sourceFile + ": parameter " + name + " has no //@param kind";
                return false;
            }
            Tolm_render::ShaderParam& param = program.params[index];
            std::int16_t& slot = vertex ? param.vertexRegister : param.pixelRegister;
            if (isTextureKind(kind->second)) {
                // Tested before the slot is taken: with 4 vertex samplers, numbers 0 to 3 pass and
                // a fifth texture fails.
                if (nextSampler >= (vertex ? kVertexSamplers : kPixelSamplers)) {
                    error = request.sourceFile + ": too many samplers";
                    return false;
                }
                const char* type = samplerTypeOf(kind->second);
                // All texture kinds share one counter: a tex2d followed by a texcube in the pixel
                // stage gives s2d0 and scube1.
                header += "#define " + name + " " + (vertex ? "vs" : "s") + type + std::to_string(nextSampler) + "\n";
                slot = static_cast<std::int16_t>(nextSampler++);
            } else {
                const int size = registersOfKind(kind->second);
                // The whole block must fit: with 221 pixel registers in use a mat3 takes 221 to
                // 223, with 222 in use it fails.
                if (nextRegister + size > (vertex ? kVertexRegisters : kPixelRegisters)) {
                    error = request.sourceFile + ": too many constant registers";
                    return false;
                }
                if (kind->second == "vec4") {
                    // A vec4 name stands for the register itself, other kinds for the number of
                    // their first register. In the vertex stage a vec4, a mat4 and a vec4 become
                    // vc[0], 1 and vc[5].
                    header += "#define " + name + (vertex ? " vc[" : " pc[") + std::to_string(nextRegister) + "]\n";
                } else {
                    header += "#define " + name + " " + std::to_string(nextRegister) + "\n";
                }
                slot = static_cast<std::int16_t>(nextRegister);
                nextRegister += size;
            }
        }
        // A used name outside the binding list could never be set: refuse it.
        for (const auto& [name, kind] : kindOf) {
            // kindOf holds kinds from every include, so most names may be absent from this stage's
            // code.
            if (stage->identifiers.count(name) == 0) continue;
            bool bound = false;
            for (const std::string& binding : request.bindingNames) bound = bound || binding == name;
            if (!bound) {
                error = request.sourceFile + ": " + name + " is used but is not a parameter of this program";
                return false;
            }
        }
        std::string& text = vertex ? program.vertexText : program.pixelText;
        // The defines must come before the body that uses them. The body ends with a newline, so
        // main starts on its own line; it calls the entry without arguments.
        text = header + stage->body + "void main() { " + entry + "(); }\n";
    }
    // Each pixel-stage input needs a vertex-stage output of the same name and type, or the
    // pair does not link on the device.
    const auto outputs = interfaceOf(program.vertexText, "out");
    for (const auto& [name, type] : interfaceOf(program.pixelText, "in")) {
        const auto found = outputs.find(name);
        // Types are compared as written. A vertex output the pixel stage does not read is
        // accepted.
        if (found == outputs.end() || found->second != type) {
            error = request.sourceFile + ": pixel input " + type + " " + name + " has no matching vertex output (" +
                    request.vertexEntry + "/" + request.pixelEntry + ")";
            return false;
        }
    }
    return true;
}

}  // namespace ShaderDb
