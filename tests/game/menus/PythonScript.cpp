/*
 * Starts python3 through the shell, feeding it a script from a temporary file and collecting its
 * output through a pipe.
 */
#include "PythonScript.h"

#include <cstdio>
#include <cstdlib>

#include "engine/files/TempFolder.h"

bool havePython() { return std::system("python3 -c 'pass' >/dev/null 2>&1") == 0; }

std::string runPython(const std::string& script, const std::string& args, int* status) {
    // The program goes through a file: the shell would otherwise have to quote it.
    TempFolder dir;
    const std::string path = dir.write("check.py", script);
    // args reaches the shell unquoted, so blanks in it separate arguments.
    const std::string command = "python3 " + path + " " + args;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        *status = -1;
        return {};
    }
    std::string output;
    char buffer[4096];
    // Drained before pclose: closing early would break a script still printing.
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
    *status = pclose(pipe);
    return output;
}
