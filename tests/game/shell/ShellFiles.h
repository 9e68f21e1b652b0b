#pragma once
// Runs a test inside a fresh temporary folder (the working directory the game's "data/..."
// paths are read from) with XDG_DATA_HOME pointing into it; both are restored afterwards.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "engine/files/TempFolder.h"

class ShellFolder {
public:
    ShellFolder() {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd) != nullptr) oldCwd_ = cwd;
        const char* data = std::getenv("XDG_DATA_HOME");
        hadData_ = data != nullptr;
        if (hadData_) oldData_ = data;
        setenv("XDG_DATA_HOME", (folder.path() + "/home").c_str(), 1);
        if (chdir(folder.path().c_str()) != 0) std::abort();
    }
    ~ShellFolder() {
        if (!oldCwd_.empty() && chdir(oldCwd_.c_str()) != 0) std::abort();
        if (hadData_)
            setenv("XDG_DATA_HOME", oldData_.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }
    // The user's saved-data folder under this temporary data home.
    std::string savedFile(const std::string& name) const {
        return "home/Brackwell/Korvane Vintaro/" + name;
    }

    TempFolder folder;

private:
    std::string oldCwd_;
    std::string oldData_;
    bool hadData_ = false;
};
