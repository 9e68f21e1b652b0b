#pragma once
// Path handling of the file layer. Data files name paths with "\" or "/" and in any case;
// on disk the case is fixed. Lookups try the path as written first and only then walk it
// one component at a time, matching names without regard to ASCII case.
#include <string>
#include <string_view>

namespace Tolm {

// The path with every "\" turned into "/".
std::string slashPath(const std::string& path);

// The path as it exists on disk. When the whole path exists as written it is returned
// unchanged (apart from the separators). Otherwise each component that does not exist as
// written is replaced by a case-blind match in its folder (the first in byte order when
// several differ only in case); from the first component with no match on, the rest is kept
// as written, so a file about to be created gets the folder's real spelling. The longest
// leading part of a path that exists as written keeps any "\" in it as a character of its
// names (a home folder may hold one); only what follows it is looked up as above.
std::string resolvePath(const std::string& path);

// Paths taken from data files must stay inside the data roots: an absolute path (leading
// "/" or "\", or a drive letter) or one with a ".." component is refused and logged as a
// warning. Returns whether the path may be used.
[[nodiscard]] bool acceptDataPath(std::string_view path);

}  // namespace Tolm
