#pragma once
// Runs a Python 3 program and collects what it prints; the reference for big-integer results.
#include <string>

// True when python3 can be started.
bool havePython();
// Runs `python3 -c script args`; *status gets its exit status. Returns its standard output.
std::string runPython(const std::string& script, const std::string& args, int* status);
