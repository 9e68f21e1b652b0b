// A language's character set read from arbitrary letters.dat bytes through the text table's
// own load: it is one line of the decoded file, never more.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "game/shell/Localisation.h"

namespace {

// The command line's paths, made absolute: the run works in a folder of its own.
std::vector<std::string> absoluteArguments;
std::vector<char*> argumentPointers;

// A corpus folder, a file to run, or a path flag's value, made absolute; anything else as given.
std::string absoluteArgument(const std::string& argument) {
    for (const std::string_view flag : {"-artifact_prefix=", "-exact_artifact_path=", "-dict=", "-merge_control_file=",
                                        "-features_dir="}) {
        if (argument.rfind(flag, 0) != 0 || argument.size() == flag.size()) continue;
        return std::string(flag) + std::filesystem::absolute(argument.substr(flag.size())).string();
    }
    if (argument.empty() || argument[0] == '-') return argument;
    return std::filesystem::absolute(argument).string();
}

// A folder of the process's own holding the language "fz", made the working folder once.
bool enterLanguageFolder() {
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("tolm-fuzz-letters-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "data/localisation/fz");
    return chdir(root.c_str()) == 0;
}

}  // namespace

// libFuzzer reads its corpus folders and writes new inputs and crash reproducers by the paths it
// was given, after the first input has moved the run into its own folder.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    for (int i = 0; i < *argc; ++i) absoluteArguments.push_back(i == 0 ? (*argv)[i] : absoluteArgument((*argv)[i]));
    for (std::string& argument : absoluteArguments) argumentPointers.push_back(argument.data());
    argumentPointers.push_back(nullptr);
    *argv = argumentPointers.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = enterLanguageFolder();
    if (!ready) return 0;
    FILE* file = std::fopen("data/localisation/fz/letters.dat", "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    Tolm::Localisation localisation;
    localisation.load("fz");
    const Tolm::WString letters = localisation.letters();
    if (letters.find(u'\n') != Tolm::WString::npos || letters.size() > size) __builtin_trap();
    if (localisation.text(u"any") != u"NULL") __builtin_trap();
    return 0;
}
