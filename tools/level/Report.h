#pragma once
// The check's report on standard output: what the tool finds and the game's own messages (its
// log). The game's readers and threads also print progress lines for its developers to standard
// output; the report moves those to standard error as the program starts, before the engine's
// first thread runs, and keeps what was standard output for itself (standard output itself when
// that fails).
#include <cstdio>

namespace LevelTool {

// The report's stream.
std::FILE* reportFile();

// printf into the report.
void report(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace LevelTool
