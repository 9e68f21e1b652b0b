// A language's character set read from arbitrary letters.dat bytes through the text table's
// own load: it is one line of the decoded file, never more.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "game/shell/Localisation.h"

namespace {

// A folder of the process's own holding the language "fz", made the working folder once.
bool enterLanguageFolder() {
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("tolm-fuzz-letters-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "data/localisation/fz");
    return chdir(root.c_str()) == 0;
}

}  // namespace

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
