#pragma once
// A fresh temporary data home (XDG_DATA_HOME) for the saved-games folder while it lives; the
// old value comes back afterwards.
#include <cstdlib>
#include <string>

#include "engine/files/TempFolder.h"

class DataHome {
public:
    DataHome() {
        const char* data = std::getenv("XDG_DATA_HOME");
        hadData_ = data != nullptr;
        if (hadData_) oldData_ = data;
        setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
    }
    ~DataHome() {
        if (hadData_)
            setenv("XDG_DATA_HOME", oldData_.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }
    DataHome(const DataHome&) = delete;
    DataHome& operator=(const DataHome&) = delete;

    // The saved-games folder under this home.
    std::string savedFile(const std::string& name) const {
        return folder.path() + "/Brackwell/Korvane Vintaro/" + name;
    }

    TempFolder folder;

private:
    std::string oldData_;
    bool hadData_ = false;
};
