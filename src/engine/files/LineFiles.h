#pragma once
// Whole text files as lists of lines. Readers detect the encoding (see TextReader), split
// at line feeds, drop carriage returns and keep empty lines; a last line without a line
// feed is kept, an empty file gives nothing. All of them append to the caller's vector;
// a file that cannot be opened or an archive entry that does not exist adds nothing.
// readLines and readNarrowLines say whether the file could be opened, which tells a missing
// file (or a folder) from an empty one.
#include <string>
#include <vector>

#include "engine/core/WideString.h"
#include "engine/files/FileReplacement.h"

class Blob;

namespace Tolm {

bool readLines(std::vector<WString>& lines, const std::string& path);
// Each line narrowed to the low 8 bits of its units.
bool readNarrowLines(std::vector<std::string>& lines, const std::string& path);
void readBlobLines(std::vector<WString>& lines, const std::string& name, const Blob& blob);
void readNarrowBlobLines(std::vector<std::string>& lines, const std::string& name, const Blob& blob);
// The lines of a file already read into memory; name is the file it came from, for messages.
void readByteLines(std::vector<WString>& lines, const std::string& bytes, const std::string& name);
// readNarrowBlobLines that also prints its progress to standard output: "\t\t\t1" on entry,
// "\t\t\t2" before opening, "\t\t\t3" once open, "\t\t\t\t<n> " before line n (from 0),
// "\t\t\t4" after the last line and "\t\t\t5" after closing, each on its own line.
void readBlobLinesTraced(std::vector<std::string>& lines, const std::string& name, const Blob& blob);

// Writes the lines as UTF-8 (surrogate pairs become four-byte sequences), separated by
// line feeds, with no line feed after the last. A new file starts with the mark EF BB BF;
// appending adds no mark, and puts a line feed first when the file's last line lacks one.
// The old file is replaced only once the new content is complete on disk (a temporary file
// beside it is renamed over it). Returns false when that fails, errno telling why, leaving the
// old file as it was unless *placed says that the new one is in place (only the folder's sync
// after the rename failed); when the file cannot be created at all "Could not open <path>" is
// printed.
[[nodiscard]] bool writeLines(const std::string& path, std::vector<WString> lines, bool append,
                              bool* placed = nullptr);

}  // namespace Tolm
