#pragma once
// The move-script mode: shifts the time codes ("MM.SS.hh", text allowed before and after) of a
// range of lines of a level script by a signed amount, rewriting the script in place.
#include <string>
#include <vector>

#include "engine/core/WideString.h"

// The shift "MM.SS.hh", optionally preceded by "-", as minutes, seconds and hundredths; fields
// the text does not supply are 0, and "-" negates all three.
void readScriptShift(const Tolm::WString& shift, int fields[3]);

// Shifts the time codes of lines firstLine to lastLine (inclusive, -1: to the end) of the lines
// in place, printing every line as "%04d %s \n". A line keeps its text when it holds no time
// code, when the minutes before it or the hundredths after it are fewer than two characters, or
// when the shifted time falls before 00.00.00.
void shiftScriptLines(std::vector<Tolm::WString>& lines, const Tolm::WString& shift, int firstLine, int lastLine);
// The same on the file, which is written back (UTF-8 with its mark, no line feed after the last line).
void shiftScriptTimes(const Tolm::WString& shift, const std::string& scriptPath, int firstLine, int lastLine);

// The mode's arguments: the command line's words after the program's path, without the
// program's own options and their values.
std::vector<std::string> moveScriptArguments(const std::string& commandLine);
// Level number, shift, first line (0), last line (-1) from the arguments; fewer than two do
// nothing. The script is "data/levels/levelNN/levelNN_00.ls".
void runMoveScriptMode();
