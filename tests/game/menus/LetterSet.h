#pragma once
// The current language's texts with a letter set of the test's own in place of its own, until
// the language is loaded again (every menus fixture loads it on set-up). Run from the run folder.
#include <filesystem>
#include <string>

#include "engine/files/TempFolder.h"
#include "game/shell/Localisation.h"

namespace MenusTest {

// utf8: the set as letters.dat holds it, one line.
inline void useLetterSet(const std::string& utf8) {
    TempFolder language;
    const std::string folder = "data/localisation/" + Tolm::localisation.language();
    std::filesystem::create_directories(language.file(folder));
    std::filesystem::create_symlink(std::filesystem::absolute(folder + "/texts.dat"),
                                    language.file(folder + "/texts.dat"));
    language.write(folder + "/letters.dat", utf8 + "\n");
    const std::filesystem::path runFolder = std::filesystem::current_path();
    std::filesystem::current_path(language.path());
    Tolm::localisation.load(Tolm::localisation.language());
    std::filesystem::current_path(runFolder);
}

}  // namespace MenusTest
