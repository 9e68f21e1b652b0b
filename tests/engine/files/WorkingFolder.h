#pragma once
// Makes a folder the process's working folder for the object's life; the folder before comes
// back with its destruction. entered() tells whether the change worked.
#include <unistd.h>

#include <string>

class WorkingFolder {
public:
    explicit WorkingFolder(const std::string& folder) {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd) != nullptr) before_ = cwd;
        entered_ = !before_.empty() && chdir(folder.c_str()) == 0;
    }
    ~WorkingFolder() {
        if (entered_) (void)chdir(before_.c_str());
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

    bool entered() const { return entered_; }

private:
    std::string before_;
    bool entered_ = false;
};
