#pragma once
// A layout file's lines read in one go, as the engine's line reader would give them, without a
// string per line: the lines view one buffer.
#include <string>
#include <string_view>
#include <vector>

// Reads the file into text and points lines into it. A file of plain 7-bit text (the usual
// layout) is split here: at line feeds and zero bytes, carriage returns dropped, a last line
// only when something follows the last break. Any other file (a byte-order mark, UTF-8 or
// UTF-16 text) goes through the engine's reader. A missing file gives no lines.
void readLayoutLines(const std::string& path, std::string& text, std::vector<std::string_view>& lines);
