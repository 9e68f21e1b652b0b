#pragma once
// Whole text files as lists of lines. Readers detect the encoding (see TextReader), split
// at line feeds, drop carriage returns and keep empty lines; a last line without a line
// feed is kept, an empty file gives nothing. All of them append to the caller's vector;
// a file that cannot be opened or an archive entry that does not exist adds nothing.
#include <string>
#include <vector>

#include "engine/core/WideString.h"

class Blob;

namespace Tolm {

void readLines(std::vector<WString>& lines, const std::string& path);
// Each line narrowed to the low 8 bits of its units.
void readNarrowLines(std::vector<std::string>& lines, const std::string& path);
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
// beside it is renamed over it). Returns false, leaving the old file as it was, when that
// fails; when the file cannot be created at all "Could not open <path>" is printed.
[[nodiscard]] bool writeLines(const std::string& path, std::vector<WString> lines, bool append);

// Replaces the file's content with bytes through a temporary file beside it and a rename,
// so a crash leaves the old or the new content, never a mix. A path naming a device or a pipe
// (/dev/null, /dev/stdout) is written in place instead. False (the old file kept, errno telling
// why, and logged unless the file to write could not be created or opened at all) on failure;
// *opened tells whether it could.
[[nodiscard]] bool replaceFileContent(const std::string& path, const std::string& bytes, bool* opened = nullptr);

// Whether the path names an existing device, pipe or socket: an output that replaceFileContent
// (and any writer that replaces files through a temporary one) writes in place.
bool isDeviceOrPipe(const std::string& path);

// Removes the temporary files a killed replaceFileContent of this path left beside it
// (".<name>." and six letters or digits, regular files only), except those a save in this
// process is still writing. Each removal is logged. Readers of files written through
// replaceFileContent call it before reading, so leftovers go the next time the file is used.
void removeLeftoverTemporaries(const std::string& path);

// Test hook: called with the temporary file's path once its content is synced, just before
// the rename, so a test can stop the process at the worst moment. Null (the default) for none.
void setBeforeReplaceHook(void (*hook)(const std::string& temporary));

}  // namespace Tolm
