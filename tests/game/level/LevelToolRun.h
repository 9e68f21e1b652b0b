#pragma once
// Runs build/bin/tolm-level (TOLM_BIN) with arguments and collects its output and status.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

struct ToolRun {
    int status = -1;
    std::string out;
};

inline ToolRun runLevelTool(const std::string& arguments) {
    const char* bin = std::getenv("TOLM_BIN");
    const std::string command = std::string(bin != nullptr ? bin : ".") + "/tolm-level " + arguments + " 2>&1";
    ToolRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, got);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The background loader's worker says when it goes idle, at any point of the output: it is
    // not part of the tool's report.
    const std::string idle = "BGLauncher thread sleeping...\n";
    for (std::size_t at; (at = run.out.find(idle)) != std::string::npos;) run.out.erase(at, idle.size());
    return run;
}

inline bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
