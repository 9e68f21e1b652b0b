#pragma once
// The end of a tool run whose results go to standard output (a listing, a dump, a report).
#include <cstdio>

// The run's exit status once everything printed has reached standard output: status itself,
// or 1 with a line on standard error when it could not be written whole (a full disk or a
// closed pipe behind a redirection), so a cut listing never passes for a complete one.
// output is the stream on standard output, when the tool keeps its own.
int finishStandardOutput(const char* tool, int status, std::FILE* output = stdout);
