/*
 * Goes through the shell: the report arrives over a pipe while errors go to a temporary file,
 * which is read once the tool has ended and then removed.
 */
#pragma once
// Runs build/bin/tolm-level (TOLM_BIN) with arguments and collects its standard output (the
// report), its standard error and its status.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

struct ToolRun {
    // Stays -1 when the pipe cannot be opened or the tool ends by a signal.
    int status = -1;
    std::string out;
    std::string err;
};

inline ToolRun runLevelTool(const std::string& arguments) {
    const char* bin = std::getenv("TOLM_BIN");
    static int runs = 0;
    // The process id and the counter keep apart the files of test programs running side by side
    // and of repeated runs in one.
    const std::string name = "tolm-level-" + std::to_string(::getpid()) + "-" + std::to_string(++runs) + ".err";
    const std::filesystem::path errPath = std::filesystem::temp_directory_path() / name;
    const std::string command =
        std::string(bin != nullptr ? bin : ".") + "/tolm-level " + arguments + " 2>" + errPath.string();
    ToolRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, got);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(errPath, std::ios::binary);
    run.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    std::error_code gone;
    std::filesystem::remove(errPath, gone);
    return run;
}

inline bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
