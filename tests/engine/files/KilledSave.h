#pragma once
// A save killed at its worst moment: in a child process, once the temporary file is complete
// and just before it is renamed over the old file, as a crash or a kill -9 would stop it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "engine/files/LineFiles.h"

namespace KilledSave {

inline void killBeforeRename(const std::string&) { raise(SIGKILL); }

// Runs the save in a child that dies before the rename; true when it died there.
template <typename Save>
bool killDuring(Save save) {
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        Tolm::setBeforeReplaceHook(killBeforeRename);
        save();
        _exit(0);
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace KilledSave
