// tolm-shaderdb: builds the shader database "shaders.cache" from the GLSL sources, with a
// program for every variant the engine can request, each checked with glslangValidator, and
// copies the material shader files to <output>/Engine/shaders/Materials/.
//
// usage: tolm-shaderdb --source <shaders folder> --output <run folder>
//                      [--jobs N (1 to 64)] [--srgb 0|1] [--hdr-mode 0|1|3] [--validator <program>]
// Errors are lines on standard error and exit status 1 (a folder that cannot be read or
// written among them); a wrong command line exits with 2.
#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>

#include "ProgramBuilder.h"
#include "engine/files/LineFiles.h"
#include "platform/gpu/ShaderPrelude.h"
#include "render/materials/MaterialVariants.h"
#include "render/shaders/BuiltinPrograms.h"
#include "render/shaders/EffectProgramTable.h"
#include "render/shaders/GlobalDefines.h"
#include "render/shaders/ShaderDatabaseWriter.h"
#include "render/shaders/ShaderDecl.h"
#include "render/shaders/ShaderKey.h"

namespace fs = std::filesystem;
using namespace Tolm_render;

namespace {

struct Options {
    std::string source;
    std::string output;
    std::string validator = "glslangValidator";
    int jobs = 2;
    GlobalShaderSettings settings{true, 3, 1.0f};
};

// The most validator processes a build starts.
constexpr int kMaxJobs = 64;

// A whole decimal number from low to high, nothing else.
bool wholeNumber(const std::string& text, int low, int high, int& out) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    out = std::atoi(text.c_str());
    return out >= low && out <= high;
}

// False for a value out of its range: a database for an HDR mode or sRGB switch the engine
// never uses would hold no program it asks for.
bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const std::string value = argv[i + 1];
        int number = 0;
        if (flag == "--source") {
            options.source = value;
        } else if (flag == "--output") {
            options.output = value;
        } else if (flag == "--jobs") {
            if (!wholeNumber(value, 1, kMaxJobs, options.jobs)) return false;
        } else if (flag == "--srgb") {
            if (!wholeNumber(value, 0, 1, number)) return false;
            options.settings.hwSrgb = number == 1;
        } else if (flag == "--hdr-mode") {
            if (!wholeNumber(value, 0, 3, number) || number == 2) return false;
            options.settings.hdrMode = number;
            options.settings.hdrScale = options.settings.hdrMode == 1 ? 32.0f : 1.0f;
        } else if (flag == "--validator") {
            options.validator = value;
        } else {
            return false;
        }
    }
    return (argc % 2) == 1 && !options.source.empty() && !options.output.empty();
}

// The defines every engine request ends with.
void finishDefines(ShaderDefineList& defines, const GlobalShaderSettings& settings) {
    addGlobalDefines(defines, settings);
    defines.emplace_back("_PC", "1");
}

void addProgramRequests(std::span<const BuiltinProgram> programs, const GlobalShaderSettings& settings,
                        std::vector<ShaderDb::ProgramRequest>& requests) {
    for (const BuiltinProgram& program : programs) {
        if (program.file == nullptr) continue;  // declared, never requested
        const int variants = builtinVariantCount(program);
        for (int variant = 0; variant < variants; ++variant) {
            BuiltinVariantRequest built = builtinVariantRequest(program, static_cast<unsigned>(variant));
            ShaderDb::ProgramRequest request;
            request.keyFile = request.sourceFile = built.file;
            request.vertexEntry = built.vertexEntry;
            request.pixelEntry = built.pixelEntry;
            request.defines = std::move(built.defines);
            finishDefines(request.defines, settings);
            request.bindingNames.assign(program.paramNames.begin(), program.paramNames.end());
            requests.push_back(std::move(request));
        }
    }
}

std::string lowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Every subset of the template parameters is built, so each one more doubles the programs; past
// this the database no longer fits in memory or in any build's time.
constexpr std::size_t kMaxTemplateParams = 16;

// Every description a material of this declaration can have: each subset of its template
// parameters, classes 0 to 5 from the blend, alpha-test, depth-write and decal keys (the
// declaration's properties may then force a class), one- and two-sided, every allowed variant.
bool addMaterialRequests(const std::string& root, const GlobalShaderSettings& settings,
                         std::vector<ShaderDb::ProgramRequest>& requests) {
    const fs::path folder = fs::path(root) / "Materials";
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& path : files) {
        std::ifstream stream(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        ShaderDecl decl;
        if (!decl.parse(text, path.string())) {
            std::fprintf(stderr, "tolm-shaderdb: %s: invalid SHADER_DECL block\n", path.c_str());
            return false;
        }
        const std::string name = path.filename().string();
        const auto templateCount = static_cast<std::size_t>(
            std::count_if(decl.params.begin(), decl.params.end(), [](const ShaderDeclParam& p) { return p.isTemplate(); }));
        if (templateCount > kMaxTemplateParams) {
            std::fprintf(stderr, "tolm-shaderdb: %s: %zu template parameters, at most %zu can be built\n", path.c_str(),
                         templateCount, kMaxTemplateParams);
            return false;
        }
        std::vector<int> templates;
        std::map<std::string, std::string> kinds;
        std::uint64_t required = 0;
        for (std::size_t k = 0; k < decl.params.size(); ++k) {
            const ShaderDeclParam& param = decl.params[k];
            kinds[param.name] = param.type == ShaderDeclParam::kTexture ? "tex2d" : "vec4";
            if (param.isTemplate()) {
                templates.push_back(static_cast<int>(k));
            } else {
                required |= std::uint64_t{1} << k;
            }
        }
        const std::vector<ShaderBindingName> bindings = materialBindingNames(decl);
        std::vector<std::string> bindingNames;
        for (const ShaderBindingName& binding : bindings) bindingNames.emplace_back(binding.name);

        for (std::uint64_t subset = 0; subset < (std::uint64_t{1} << templates.size()); ++subset) {
            std::uint64_t present = required;
            for (std::size_t t = 0; t < templates.size(); ++t) {
                if ((subset & (std::uint64_t{1} << t)) != 0) present |= std::uint64_t{1} << templates[t];
            }
            for (int described = kClassSolid; described <= kClassAlphaTest; ++described) {
                for (const std::uint32_t sided : {0u, static_cast<std::uint32_t>(kMaterialTwoSided)}) {
                    std::uint32_t flags = sided;
                    int drawClass = described;
                    applyTemplateProperties(decl, present, flags, drawClass);
                    for (int variant = 0; variant < kMaterialVariantCount; ++variant) {
                        if (!materialVariantAllowed(flags, variant)) continue;
                        ShaderDb::ProgramRequest request;
                        request.keyFile = "Materials/" + lowerCase(name);
                        request.sourceFile = "Materials/" + name;
                        request.vertexEntry = materialVertexEntry(variant);
                        request.pixelEntry = materialPixelEntry(variant);
                        request.defines = buildVariantDefines({}, decl, present, 0, flags, drawClass, variant);
                        finishDefines(request.defines, settings);
                        request.bindingNames = bindingNames;
                        request.extraKinds = kinds;
                        requests.push_back(std::move(request));
                    }
                }
            }
        }
    }
    return true;
}

std::string keyOf(const ShaderDb::ProgramRequest& request) {
    std::vector<ShaderBindingName> nodes(request.bindingNames.size());
    std::vector<const char*> names;
    for (const std::string& name : request.bindingNames) names.push_back(name.c_str());
    const ShaderBindingName* head = linkBindingNames(names.data(), static_cast<int>(names.size()), nodes.data());
    return makeShaderKey(request.keyFile, request.vertexEntry, request.pixelEntry, request.defines, head);
}

// Runs the validator over the files in batches on several processes; false when any fails.
bool validate(const Options& options, const std::vector<std::string>& files) {
    const std::size_t jobs = static_cast<std::size_t>(options.jobs);
    std::vector<std::vector<std::string>> batches(jobs);
    for (std::size_t i = 0; i < files.size(); ++i) batches[i % jobs].push_back(files[i]);
    std::vector<pid_t> children;
    std::vector<std::string> logs;
    for (std::size_t b = 0; b < batches.size(); ++b) {
        if (batches[b].empty()) continue;
        const std::string log = (fs::path(options.output) / ".shaderdb" / ("validate" + std::to_string(b) + ".log")).string();
        logs.push_back(log);
        const pid_t child = fork();
        if (child == 0) {
            std::vector<char*> args;
            args.push_back(const_cast<char*>(options.validator.c_str()));
            for (const std::string& file : batches[b]) args.push_back(const_cast<char*>(file.c_str()));
            args.push_back(nullptr);
            if (std::freopen(log.c_str(), "w", stdout) == nullptr) _exit(127);
            execvp(args[0], args.data());
            _exit(127);
        }
        if (child < 0) return false;
        children.push_back(child);
    }
    bool ok = true;
    for (const pid_t child : children) {
        int status = 0;
        if (waitpid(child, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ok = false;
    }
    if (!ok) {
        for (const std::string& log : logs) {
            std::ifstream stream(log);
            std::string line, current;
            while (std::getline(stream, line)) {
                if (line.find("ERROR") != std::string::npos) {
                    std::fprintf(stderr, "%s: %s\n", current.c_str(), line.c_str());
                } else if (!line.empty()) {
                    current = line;
                }
            }
        }
    }
    return ok;
}

int build(const Options& options) {
    const auto started = std::chrono::steady_clock::now();

    std::vector<ShaderDb::ProgramRequest> requests;
    addProgramRequests(builtinPrograms(), options.settings, requests);
    addProgramRequests(effectPrograms(), options.settings, requests);
    if (!addMaterialRequests(options.source, options.settings, requests)) return 1;

    ShaderDb::ProgramBuilder builder(options.source);
    ShaderDatabaseWriter writer;
    std::map<std::string, std::string> uniqueTexts;  // text -> file to validate
    const fs::path work = fs::path(options.output) / ".shaderdb";
    fs::remove_all(work);
    fs::create_directories(work);
    std::vector<std::string> validateFiles;
    auto remember = [&](const std::string& text, bool vertex) {
        if (uniqueTexts.count(text) != 0) return;
        const std::string file = (work / (std::to_string(uniqueTexts.size()) + (vertex ? ".vert" : ".frag"))).string();
        std::ofstream(file, std::ios::binary) << (vertex ? Tolm::Gpu::vertexPrelude() : Tolm::Gpu::pixelPrelude()) << text
                                              << (vertex ? std::string() : Tolm::Gpu::pixelEpilogue());
        uniqueTexts.emplace(text, file);
        validateFiles.push_back(file);
    };
    for (const ShaderDb::ProgramRequest& request : requests) {
        ShaderDb::BuiltProgram program;
        std::string error;
        if (!builder.build(request, program, error)) {
            std::fprintf(stderr, "tolm-shaderdb: %s\n", error.c_str());
            return 1;
        }
        const std::string key = keyOf(request);
        if (!writer.add(key, program.vertexText, program.pixelText, program.params)) continue;
        remember(program.vertexText, true);
        remember(program.pixelText, false);
    }
    if (!validate(options, validateFiles)) {
        std::fprintf(stderr, "tolm-shaderdb: shader errors, no database written\n");
        return 1;
    }
    fs::remove_all(work);

    // The material files first, each replaced whole, and the database last: it is what a build
    // waits for, so a run that fails part way leaves none to be taken as good. What a killed run
    // left beside an output goes, so it neither piles up nor gets packed with the folder.
    const fs::path materials = fs::path(options.output) / "Engine" / "shaders" / "Materials";
    fs::create_directories(materials);
    for (const auto& entry : fs::directory_iterator(fs::path(options.source) / "Materials")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".fx") continue;
        std::ifstream stream(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
        const std::string copy = (materials / entry.path().filename()).string();
        Tolm::removeLeftoverTemporaries(copy);
        if (stream.bad() || !Tolm::replaceFileContent(copy, text)) {
            std::fprintf(stderr, "tolm-shaderdb: cannot write %s (%s)\n", copy.c_str(), std::strerror(errno));
            return 1;
        }
    }
    const std::string database = (fs::path(options.output) / "shaders.cache").string();
    Tolm::removeLeftoverTemporaries(database);
    if (!writer.writeFile(database)) {
        std::fprintf(stderr, "tolm-shaderdb: cannot write %s (%s)\n", database.c_str(), std::strerror(errno));
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("tolm-shaderdb: %zu programs, %zu distinct texts, %.1f s\n", writer.programCount(), uniqueTexts.size(),
                seconds);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: tolm-shaderdb --source <shaders> --output <run folder> [--jobs N] [--srgb 0|1] "
                     "[--hdr-mode 0|1|3] [--validator <program>]\n");
        return 2;
    }
    // A wrong or unwritable folder surfaces from the filesystem calls as an exception; it is a
    // bad command line to report, not a crash.
    try {
        return build(options);
    } catch (const fs::filesystem_error& error) {
        std::fprintf(stderr, "tolm-shaderdb: %s\n", error.what());
        return 1;
    }
}
