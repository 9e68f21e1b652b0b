#pragma once
// Where the profiles and the leaderboard are kept, and how their text files are read and
// written. Every path is made of the saved-games folder and "/"-joined names.
#include <cerrno>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/WideString.h"

// The saved-games folder; false when there is none.
bool savedFolder(std::string& out);
// The saved-games folder followed by "/profiles", made when missing; false without a
// saved-games folder.
bool profileFolder(std::string& out);

enum class FileRead { Missing, Read, Unreadable };
// The largest file readTextFile reads: far beyond any the game writes (a leaderboard of tens of
// thousands of names), and small enough that its lines, however short, fit in memory.
constexpr size_t kMostTextFileBytes = size_t{1} << 20;
// Appends the file's lines (split as Tolm::readLines does). The path is looked up as
// Tolm::writeLines looks it up (Tolm::resolvePath), so a name in other case is the file a write
// would replace. A file that is there but cannot be opened or read to its end, is larger than
// kMostTextFileBytes, or is not a regular file, is Unreadable and adds nothing. Temporary files
// a killed save of it left are removed first (Tolm::removeLeftoverTemporaries).
FileRead readTextFile(const std::string& path, std::vector<Tolm::WString>& lines);
// Replaces the file with the lines through Tolm::writeLines; false, with errno telling why,
// when they were not written for good, *placed then telling whether they are in place all the
// same (see writeLines). A pipe, device or socket at the path is left alone: false (EINVAL),
// "Could not open" printed as for any file that cannot be written, and the reason logged.
bool writeTextFile(const std::string& path, const std::vector<Tolm::WString>& lines, bool* placed = nullptr);

// Test seam: a path the first predicate accepts is there but cannot be read; one the second
// accepts cannot be written ("Could not open" is printed as for a real failure), failing with
// writeError as errno (by default as on a full disk).
struct ProfileFileFaults {
    std::function<bool(const std::string&)> unreadable;
    std::function<bool(const std::string&)> unwritable;
    int writeError = ENOSPC;
};
void setProfileFileFaults(ProfileFileFaults faults);
