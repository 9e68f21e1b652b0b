#include "engine/files/PathLookup.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "engine/core/Log.h"

namespace Tolm {

namespace {

bool exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

bool equalsIgnoringCase(const char* a, const std::string& b) {
    size_t i = 0;
    for (; a[i] != 0 && i < b.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return a[i] == 0 && i == b.size();
}

// The name in folder that equals component without regard to case, or "" when none does.
std::string findIgnoringCase(const std::string& folder, const std::string& component) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return {};
    std::string best;
    while (const dirent* entry = ::readdir(dir)) {
        if (equalsIgnoringCase(entry->d_name, component) && (best.empty() || best > entry->d_name))
            best = entry->d_name;
    }
    ::closedir(dir);
    return best;
}

// Resolves the "/"-separated components of slashed from start on, each within the folder
// resolved so far, as resolvePath describes.
std::string resolveFrom(std::string resolved, const std::string& slashed, size_t start) {
    bool matching = true;
    while (start <= slashed.size()) {
        size_t end = slashed.find('/', start);
        if (end == std::string::npos) end = slashed.size();
        const std::string component = slashed.substr(start, end - start);
        std::string next = resolved;
        if (!next.empty() && next.back() != '/') next += '/';
        if (component.empty() || component == "." || component == ".." || !matching) {
            next += component;
        } else if (exists(next + component)) {
            next += component;
        } else {
            const std::string match = findIgnoringCase(resolved, component);
            if (match.empty()) {
                matching = false;
                next += component;
            } else {
                next += match;
            }
        }
        resolved = next;
        if (end == slashed.size()) break;
        start = end + 1;
    }
    return resolved;
}

}  // namespace

std::string slashPath(const std::string& path) {
    std::string result = path;
    std::replace(result.begin(), result.end(), '\\', '/');
    return result;
}

std::string resolvePath(const std::string& path) {
    // A "\" may be a character of a folder's name that the system gave (a home or data-home
    // folder, with the saved games below it): the longest leading part of the path that exists
    // as written keeps its "\", and only what follows is looked up.
    if (path.find('\\') != std::string::npos) {
        if (exists(path)) return path;
        for (size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0;
             slash = path.rfind('/', slash - 1)) {
            const std::string head = path.substr(0, slash);
            if (head.find('\\') == std::string::npos) break;
            if (exists(head)) return resolveFrom(head, slashPath(path), slash + 1);
        }
    }
    const std::string slashed = slashPath(path);
    if (slashed.empty() || exists(slashed)) return slashed;
    if (slashed[0] == '/') return resolveFrom("/", slashed, 1);
    return resolveFrom("", slashed, 0);
}

bool acceptDataPath(std::string_view path) {
    // Either slash separates components.
    const auto separates = [](char c) { return c == '/' || c == '\\'; };
    bool refused = !path.empty() && separates(path[0]);
    if (path.size() >= 2 && path[1] == ':') refused = true;
    size_t start = 0;
    while (!refused && start <= path.size()) {
        size_t end = start;
        while (end < path.size() && !separates(path[end])) ++end;
        if (path.substr(start, end - start) == "..") refused = true;
        start = end + 1;
    }
    if (refused)
        logWarning(engineLog, "Refused data path outside the data folders: %.*s\n", static_cast<int>(path.size()),
                   path.data());
    return !refused;
}

}  // namespace Tolm
