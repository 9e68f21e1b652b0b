#pragma once
// Runs build/bin/tolm-model (or any command) for the tool tests.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace XdnTest {

inline std::string modelTool() {
    const char* bin = std::getenv("TOLM_BIN");
    return std::string(bin != nullptr ? bin : ".") + "/tolm-model";
}

// Runs a command; its standard output as lines, and its exit status.
inline std::vector<std::string> runCommand(const std::string& command, int& status) {
    std::vector<std::string> lines;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        status = -1;
        return lines;
    }
    std::string line;
    for (int c; (c = std::fgetc(pipe)) != EOF;) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    status = ::pclose(pipe);
    return lines;
}

}  // namespace XdnTest
