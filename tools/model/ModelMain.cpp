// tolm-model: model files for people who make them.
//   tolm-model convert IN OUT [--cooc]   any model file (3DN, XDN, "CooC" XDN) to XDN;
//                                        --cooc writes it compressed ("CooC", level 5);
//                                        a material head stays in front of the model
//   tolm-model dump FILE                 the callback sequence of the model, one line each;
//                                        a model behind a material head first lists the
//                                        material file's records, lines beginning "MATFILE"
//   tolm-model build SOURCE OUT          compiles a scene text (see SceneText.h) to a 3DN
//                                        model; its materials go to OUT + "mat"; an
//                                        output that names SOURCE is refused
// The loader is chosen by the file's first four bytes: the XDN magic, "CooC", else 3DN.
// OUT appears only when complete and synced (written beside it, then renamed); what killed
// runs onto OUT left beside it goes, so it neither piles up nor gets packed with the folder.
// Errors are one line on standard error with exit status 1; a wrong command line exits with 2.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "engine/core/Log.h"
#include "engine/files/BufferedFile.h"
#include "engine/files/CompressedFile.h"
#include "engine/files/FileReplacement.h"
#include "engine/files/FileSystem.h"
#include "engine/files/RawFile.h"
#include "loader/ChooseLoader.h"
#include "loader/report/CallbackPrinter.h"
#include "loader/xdn/XdnWriter.h"
#include "scene/MaterialFile.h"
#include "engine/files/LineFiles.h"
#include "engine/files/MemFile.h"
#include "loader/tdn/Writer3DN.h"
#include "scene/object/ModelHead.h"
#include "SceneText.h"
#include "StandardOutput.h"

namespace {

using OutputFile = Tolm::BufferedFile<Tolm::RawFile, 128>;

int usage() {
    std::fprintf(stderr, "usage: tolm-model convert IN OUT [--cooc] | dump FILE | build SOURCE OUT\n");
    return 2;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "tolm-model: %s\n", message.c_str());
    return 1;
}

// An open model file, past its material head when it has one, with the loader its first bytes
// call for.
struct Model {
    std::unique_ptr<Tolm::IFile> file;
    Tolm::ModelHead head;
    Loader::ModelLoader chosen;
};

bool openModel(const std::string& path, Model& model, std::string& why) {
    model.file.reset(Tolm::FileSystem::instance().open(path, 3));
    if (!model.file) {
        why = path + ": cannot be opened";
        return false;
    }
    if (!Tolm::readModelHead(*model.file, model.head)) {
        why = path + ": material head runs past the end of the file";
        return false;
    }
    model.chosen = Loader::chooseModelLoader(model.head.model, 1, true, nullptr);
    if (!model.chosen.loader) {
        why = path + ": broken compressed file";
        return false;
    }
    return true;
}

// Prints each material record as it is read.
class MaterialPrinter final : public Tolm::SimpleScene_Internal::SimpleMaterialBuilder {
public:
    explicit MaterialPrinter(const Tolm::SimpleScene_Internal::MaterialFileReader& reader) : reader_(reader) {}
    void begin(const char* name, const char* shader) override {
        std::printf("MATFILE material \"%s\" version %d shader \"%s\"\n", name, reader_.recordVersion(), shader);
    }
    void setProperty(const char* key, const char* value) override {
        std::printf("MATFILE property \"%s\" \"%s\"\n", key, value);
    }
    void addTexture(const char* name, const char* path, std::int32_t flags, std::int32_t frameCount) override {
        std::printf("MATFILE texture \"%s\" \"%s\" flags %d frames %d\n", name, path, flags, frameCount);
    }
    void addVector(const char* name, const float value[4]) override {
        std::printf("MATFILE vector \"%s\" %g %g %g %g\n", name, value[0], value[1], value[2], value[3]);
    }

private:
    const Tolm::SimpleScene_Internal::MaterialFileReader& reader_;
};

void dumpMaterialFile(Tolm::IFile& file) {
    Tolm::SimpleScene_Internal::MaterialFileReader reader(file);
    std::vector<std::string> names;
    if (!reader.readHeader(names)) return;
    MaterialPrinter printer(reader);
    for (const std::string& name : names) {
        if (name.empty() || !reader.readRecord(name, printer)) return;
    }
}

int dump(const std::string& path) {
    Model model;
    std::string why;
    if (!openModel(path, model, why)) return fail(why);
    if (model.head.material) dumpMaterialFile(*model.head.material);
    Loader::CallbackPrinter printer;
    const bool ok = model.chosen.loader->load(&printer);
    for (const std::string& line : printer.lines()) std::printf("%s\n", line.c_str());
    return ok ? 0 : fail(path + ": not a complete model");
}

// A model behind a material head keeps the head, or the converted model would come without
// its materials.
bool writeMaterialHead(const Tolm::ModelHead& head, Tolm::IFile& out) {
    if (!head.material) return true;
    const std::vector<std::uint8_t> bytes = Tolm::modelHeadBytes(head.materialBytes);
    return out.write(bytes.data(), static_cast<std::int32_t>(bytes.size())) == static_cast<std::int64_t>(bytes.size());
}

int convert(const std::string& in, const std::string& out, bool compressed) {
    Model model;
    std::string why;
    if (!openModel(in, model, why)) return fail(why);
    Tolm::removeLeftoverTemporaries(out);
    Tolm::FileReplacement replacement(out);
    if (!replacement.opened()) return fail(out + ": cannot be created (" + std::strerror(errno) + ")");
    auto sink = std::make_unique<OutputFile>(Tolm::RawFile(replacement.writePath(), Tolm::kFileWrite));
    if (sink->mode() == 0) return fail(out + ": cannot be created");
    const bool headWritten = writeMaterialHead(model.head, *sink);
    bool loaded = false, written = false;
    {
        std::unique_ptr<Tolm::CompressedFile> packer;
        if (compressed) packer.reset(Tolm::CompressedFile::create(sink.get(), 5));
        Tolm::IFile* target = compressed ? static_cast<Tolm::IFile*>(packer.get()) : sink.get();
        if (target != nullptr) {
            Loader::XdnWriter writer(target);
            loaded = model.chosen.loader->load(&writer);
            written = writer.finish() && (!packer || packer->finish());
        }
    }
    written = sink->close() && headWritten && written;
    if (!loaded) return fail(in + ": not a complete model");
    if (!written) return fail(out + ": writing failed");
    if (!replacement.commit()) return fail(out + ": cannot be written (" + std::strerror(errno) + ")");
    return 0;
}

// False with a message naming the path and the reason; *placed tells whether the new file is
// in place all the same (only its folder could not be synced after it).
bool writeWhole(const std::string& path, const std::vector<std::uint8_t>& bytes, bool* placed = nullptr) {
    Tolm::removeLeftoverTemporaries(path);
    bool inPlace = false;
    const bool written = Tolm::replaceFileContent(path, std::string(bytes.begin(), bytes.end()), nullptr, &inPlace);
    if (placed != nullptr) *placed = inPlace;
    if (written) return true;
    if (inPlace)
        fail(path + ": in place, but its folder could not be synced (" + std::strerror(errno) + ")");
    else
        fail(path + ": writing failed (" + std::strerror(errno) + ")");
    return false;
}

int build(const std::string& source, const std::string& out) {
    Tolm::engineLog->levelOff[2] = true;  // a failed save's log line would duplicate ours
    std::vector<std::string> lines;
    Tolm::readNarrowLines(lines, source);
    if (lines.empty()) return fail(source + ": empty or missing");
    const ModelTool::SceneText scene = ModelTool::compileSceneText(lines);
    for (const std::string& problem : scene.problems) std::fprintf(stderr, "%s:%s\n", source.c_str(), problem.c_str());
    if (!scene.problems.empty()) return 1;
    // A slip that names the source as an output would replace it by what was built from it.
    std::error_code notSame;
    for (const std::string& target : {out, out + "mat"}) {
        if ((target == out || !scene.materials.empty()) && std::filesystem::equivalent(source, target, notSame))
            return fail(target + ": would overwrite the source");
    }
    // The model last: it is what a build waits for, so a failed run must not leave a new one
    // beside missing or stale materials. Materials in place whose folder could not be synced
    // after them are followed by the model, so that the pair on disk is one run's, before the
    // run fails.
    bool materialsPlaced = true;
    const bool materialsWritten =
        scene.materials.empty() ||
        writeWhole(out + "mat", Tolm::SimpleScene_Internal::writeMaterialFile(scene.materials), &materialsPlaced);
    if (!materialsPlaced) return 1;
    const bool modelWritten = writeWhole(out, Loader::Writer3DN::toBytes(scene.model));
    return materialsWritten && modelWritten ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string command = argv[1];
    if (command == "dump" && argc == 3) return finishStandardOutput("tolm-model", dump(argv[2]));
    if (command == "build" && argc == 4) return build(argv[2], argv[3]);
    if (command == "convert" && argc == 4) return convert(argv[2], argv[3], false);
    if (command == "convert" && argc == 5 && std::strcmp(argv[4], "--cooc") == 0) return convert(argv[2], argv[3], true);
    return usage();
}
