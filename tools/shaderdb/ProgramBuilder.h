#pragma once
// Turns one program request (file, entries, defines, binding names) into the two program
// texts and the parameter table the database stores.
//
// Sources declare the kind of each parameter they may use with a line comment
//   //@param <kind> <Name>     kinds: vec4, mat3, mat4, array<N>, tex2d, texcube, tex3d,
//                              tex2dshadow (a depth texture read with a depth comparison)
// (in the file or an include). Per stage, each binding name the preprocessed code uses gets
// the next free constant register (sized by kind) or sampler; the text then starts with
//   #define Name vc[R] / pc[R]   for vec4,   #define Name R   for matrices and arrays,
//   #define Name s2dN / vs2dN ... for textures,
// and ends with "void main() { <entry>(); }". Stage guards use TOLM_VERTEX and TOLM_PIXEL;
// TOLM_ENTRY_<entry> is defined for the stage's entry.
#include <map>
#include <string>
#include <vector>

#include "GlslPreprocessor.h"
#include "render/shaders/ShaderDefine.h"
#include "render/shaders/ShaderParam.h"

namespace ShaderDb {

struct ProgramRequest {
    std::string keyFile;     // file as the key names it
    std::string sourceFile;  // file under the source root
    std::string vertexEntry;
    std::string pixelEntry;
    Tolm_render::ShaderDefineList defines;
    std::vector<std::string> bindingNames;  // by binding index
    std::map<std::string, std::string> extraKinds;  // kinds not written in the source (material parameters)
};

struct BuiltProgram {
    std::string vertexText;
    std::string pixelText;
    std::vector<Tolm_render::ShaderParam> params;
};

class ProgramBuilder {
public:
    explicit ProgramBuilder(const std::string& root) : preprocessor_(root) {}

    [[nodiscard]] bool build(const ProgramRequest& request, BuiltProgram& program, std::string& error);

private:
    struct Stage {
        std::string body;
        std::set<std::string> identifiers;
    };
    bool preprocessStage(const ProgramRequest& request, bool vertex, const Stage** result, std::string& error);
    // The parameter kinds of a file and of every file it includes (also in comments and
    // inactive code): its own lines win, then the first include that names the parameter.
    bool kinds(const std::string& file, std::map<std::string, std::string>& out, std::string& error);
    // One file of that walk; a file already reached in it adds nothing again, so headers
    // that include each other (under include guards) end the walk.
    bool collectKinds(const std::string& file, std::set<std::string>& reached, std::map<std::string, std::string>& out,
                      std::string& error);

    GlslPreprocessor preprocessor_;
    std::map<std::string, Stage> stages_;
    std::map<std::string, std::map<std::string, std::string>> kinds_;
};

}  // namespace ShaderDb
