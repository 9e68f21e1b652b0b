#pragma once
// The few file operations the shader code needs from the file system.
#include <cstdint>
#include <string>
#include <vector>

namespace Tolm_render {

// Reads a whole file; the name it was opened under is returned for log lines.
[[nodiscard]] bool readEngineTextFile(const std::string& path, std::string& text, std::string& openedName);
[[nodiscard]] bool readEngineFile(const std::string& path, std::vector<std::uint8_t>& bytes);
// Appends the names of the folder's entries (including "." and "..").
void listEngineFolder(const std::string& folder, std::vector<std::string>& names);
// True when a file name from data stays inside the folder it is looked up in: no ".."
// component, and not absolute (a leading "/" or "\" or a drive letter) where it would be
// opened as it stands.
[[nodiscard]] bool dataNameAllowed(const std::string& path, bool standsAlone);

}  // namespace Tolm_render
