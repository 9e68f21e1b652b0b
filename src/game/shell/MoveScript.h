#pragma once
// The move-script mode: shifts the time codes ("MM.SS.hh", text allowed before and after) of a
// range of lines of a level script by a signed amount, rewriting the script in place.
#include <string>
#include <vector>

#include "engine/core/WideString.h"
#include "game/shell/ScriptLines.h"

// The shift "MM.SS.hh", optionally preceded by "-", as minutes, seconds and hundredths. The
// fields start as the script's second line gives them (blanks removed, "MM.SS.hh"; 0 where it
// gives none), each field the shift supplies replaces its value, and "-" then negates all three.
void readScriptShift(const Tolm::WString& shift, const std::string& secondLine, int fields[3]);

// Shifts the time codes of lines firstLine to lastLine (inclusive, -1: to the end), counted
// from 0, printing every line as "%04d %s \n". A line keeps its text when it holds no time
// code, when the minutes before it or the hundredths after it are fewer than two characters, or
// when the shifted time falls before 00.00.00.
void shiftScriptLines(ScriptLines& script, const Tolm::WString& shift, int firstLine, int lastLine);
// The same on the file, rewritten in place: only the shifted time codes change, every other
// byte (the encoding, its mark or its lack of one, line breaks) stays as it was. False, with a
// message, when the script is not there or cannot be replaced; a missing script is not made.
bool shiftScriptTimes(const Tolm::WString& shift, const std::string& scriptPath, int firstLine, int lastLine);

// The mode's arguments: the command line's words after the program's path, without the
// program's own options and their values.
std::vector<std::string> moveScriptArguments(const std::string& commandLine);
// Level number, shift, first line (0), last line (-1) from the arguments; fewer than two do
// nothing. The script is "data/levels/levelNN/levelNN_00.ls"; the program ends with status 1
// when it could not be shifted.
void runMoveScriptMode();
