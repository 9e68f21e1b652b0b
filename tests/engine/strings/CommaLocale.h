#pragma once
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

// Switches the process to a locale whose decimal separator is a comma, generating one in a
// temporary folder when none is installed; restores "C" when done.
class CommaLocale {
public:
    CommaLocale() {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "ru_RU.UTF-8"})
            if (std::setlocale(LC_ALL, name) != nullptr && commaIsActive()) return;
        const std::string folder = testing::TempDir() + "tolm_locales";
        // A locale is made again unless a whole one is there: a failed or cut-short localedef
        // leaves its folder behind, which would stop every later run from making one.
        const std::string command = "test -s '" + folder + "/de_DE.UTF-8/LC_NUMERIC' || { mkdir -p '" + folder +
                                    "' && localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1; }";
        if (std::system(command.c_str()) == 0) {
            setenv("LOCPATH", folder.c_str(), 1);
            if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr && commaIsActive()) return;
        }
    }
    ~CommaLocale() { std::setlocale(LC_ALL, "C"); }
    bool active() const { return active_; }

private:
    bool commaIsActive() {
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 1.5);
        active_ = std::string(probe) == "1,5";
        return active_;
    }
    bool active_ = false;
};
