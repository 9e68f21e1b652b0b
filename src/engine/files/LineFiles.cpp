#include "engine/files/LineFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Mutex.h"
#include "engine/files/Blob.h"
#include "engine/files/PathLookup.h"
#include "engine/files/MemFile.h"
#include "engine/files/TextReader.h"
#include "engine/strings/WideNarrow.h"

namespace Tolm {

namespace {

template <class Line, class Convert>
void readAll(TextReader& reader, std::vector<Line>& lines, Convert convert) {
    WString line;
    while (!reader.atEnd()) {
        reader.readLine(line);
        lines.push_back(convert(line));
    }
    reader.close();
}

WString same(const WString& line) { return line; }

void appendUtf8(std::string& out, const WString& line) {
    for (size_t i = 0; i < line.size(); ++i) {
        uint32_t code = line[i];
        if (pairStartsAt(line, i)) {
            code = 0x10000 + ((code - 0xD800) << 10) + (line[i + 1] - 0xDC00u);
            ++i;
        }
        // An unpaired surrogate is written as its own three-byte form, which reads back as is.
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | code >> 6);
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | code >> 12);
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | code >> 18);
            out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
}

bool writeAll(int handle, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(handle, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return false;
        if (put == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return true;
}

// False with errno telling why, after logging the failure.
bool saveFailed(const std::string& path, int cause) {
    logError(engineLog, "Could not save %s\n", path.c_str());
    errno = cause;
    return false;
}

// A device or a pipe takes the bytes as they come: there is no old content to keep, and a
// file renamed over it would take its place (as root, replace /dev/null itself).
bool writeInPlace(const std::string& real, const std::string& bytes, bool* opened, const std::string& path) {
    const int handle = ::open(real.c_str(), O_WRONLY | O_CLOEXEC);
    if (opened != nullptr) *opened = handle >= 0;
    if (handle < 0) return false;
    bool ok = writeAll(handle, bytes);
    int cause = errno;
    if (::close(handle) != 0 && ok) {
        ok = false;
        cause = errno;
    }
    return ok || saveFailed(path, cause);
}

void (*beforeReplace)(const std::string&) = nullptr;

// The temporary files this process is writing right now. The mutex is held while a temporary
// file is made and named here, and while leftovers are looked for, so a save in progress is
// never taken for one that was killed. Never destroyed: a save may run during the exit.
struct LiveTemporaries {
    Mutex mutex;
    std::set<std::string> paths;
};
LiveTemporaries& live() {
    static auto* const temporaries = new LiveTemporaries();
    return *temporaries;
}

// mkstemp's six characters, letters and digits.
constexpr size_t kTemporarySuffix = 6;

// The folder (ending in "/") and the name of the file as it is on disk.
std::pair<std::string, std::string> folderAndName(const std::string& path) {
    const std::string real = resolvePath(path);
    const size_t slash = real.rfind('/');
    if (slash == std::string::npos) return {"./", real};
    return {real.substr(0, slash + 1), real.substr(slash + 1)};
}

// "." + name + "." + six letters or digits: what replaceFileContent names its temporary file.
bool isTemporaryOf(const std::string& entry, const std::string& name) {
    const std::string head = "." + name + ".";
    if (entry.size() != head.size() + kTemporarySuffix || entry.compare(0, head.size(), head) != 0) return false;
    return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(head.size()), entry.end(),
                       [](unsigned char c) { return std::isalnum(c) != 0; });
}

}  // namespace

void setBeforeReplaceHook(void (*hook)(const std::string& temporary)) { beforeReplace = hook; }

bool isDeviceOrPipe(const std::string& path) {
    struct stat info;
    return ::stat(resolvePath(path).c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

void readLines(std::vector<WString>& lines, const std::string& path) {
    TextReader reader;
    if (reader.open(path, TextReader::kDetect)) readAll(reader, lines, same);
}

void readNarrowLines(std::vector<std::string>& lines, const std::string& path) {
    TextReader reader;
    if (reader.open(path, TextReader::kDetect)) readAll(reader, lines, narrow);
}

void readBlobLines(std::vector<WString>& lines, const std::string& name, const Blob& blob) {
    TextReader reader;
    if (reader.open(blob.open(name), true, TextReader::kDetect)) readAll(reader, lines, same);
}

void readNarrowBlobLines(std::vector<std::string>& lines, const std::string& name, const Blob& blob) {
    TextReader reader;
    if (reader.open(blob.open(name), true, TextReader::kDetect)) readAll(reader, lines, narrow);
}

void readByteLines(std::vector<WString>& lines, const std::string& bytes, const std::string& name) {
    TextReader reader;
    // Opened for reading only, so the bytes are never written through it.
    auto* file = new MemFile(const_cast<char*>(bytes.data()), static_cast<int32_t>(bytes.size()), kFileRead, name);
    if (reader.open(file, true, TextReader::kDetect)) readAll(reader, lines, same);
}

void readBlobLinesTraced(std::vector<std::string>& lines, const std::string& name, const Blob& blob) {
    std::printf("\t\t\t1\n");
    TextReader reader;
    std::printf("\t\t\t2\n");
    if (reader.open(blob.open(name), true, TextReader::kDetect)) {
        std::printf("\t\t\t3\n");
        WString line;
        for (int number = 0; !reader.atEnd(); ++number) {
            std::printf("\t\t\t\t%d \n", number);
            reader.readLine(line);
            lines.push_back(narrow(line));
        }
        std::printf("\t\t\t4\n");
        reader.close();
        std::printf("\t\t\t5\n");
    }
    std::fflush(stdout);
}

void removeLeftoverTemporaries(const std::string& path) {
    const auto [folder, name] = folderAndName(path);
    MutexLock lock(live().mutex);
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return;
    std::vector<std::string> leftovers;
    while (const dirent* entry = ::readdir(listing))
        if (isTemporaryOf(entry->d_name, name) && live().paths.count(folder + entry->d_name) == 0)
            leftovers.push_back(folder + entry->d_name);
    ::closedir(listing);
    for (const std::string& leftover : leftovers) {
        struct stat info;
        if (::lstat(leftover.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        if (::unlink(leftover.c_str()) == 0)
            logWarning(engineLog, "Removed %s, left by a save that did not finish\n", leftover.c_str());
        else
            logError(engineLog, "Could not remove %s\n", leftover.c_str());
    }
}

bool replaceFileContent(const std::string& path, const std::string& bytes, bool* opened) {
    const auto [folder, name] = folderAndName(path);
    const std::string real = folder + name;
    struct stat old;
    const bool exists = ::stat(real.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode) && !S_ISDIR(old.st_mode)) return writeInPlace(real, bytes, opened, path);
    std::string temporary = folder + "." + name + ".XXXXXX";
    MutexLock made(live().mutex);
    const int handle = ::mkstemp(temporary.data());
    if (opened != nullptr) *opened = handle >= 0;
    if (handle < 0) return false;
    live().paths.insert(temporary);
    made.unlock();
    ::fchmod(handle, exists && S_ISREG(old.st_mode) ? (old.st_mode & 07777) : 0644);
    bool ok = writeAll(handle, bytes) && ::fsync(handle) == 0;
    int cause = errno;
    if (::close(handle) != 0 && ok) {
        ok = false;
        cause = errno;
    }
    if (ok && beforeReplace != nullptr) beforeReplace(temporary);
    if (ok && ::rename(temporary.c_str(), real.c_str()) != 0) {
        ok = false;
        cause = errno;
    }
    if (!ok) ::unlink(temporary.c_str());
    {
        MutexLock done(live().mutex);
        live().paths.erase(temporary);
    }
    return ok || saveFailed(path, cause);
}

bool writeLines(const std::string& path, std::vector<WString> lines, bool append) {
    std::string bytes;
    if (append) {
        const std::string real = resolvePath(path);
        std::ifstream old(real, std::ios::binary);
        struct stat info;
        if (!old.is_open() && ::stat(real.c_str(), &info) == 0) {
            std::printf("Could not open %s\n", path.c_str());
            std::fflush(stdout);
            return false;
        }
        bytes.assign(std::istreambuf_iterator<char>(old), std::istreambuf_iterator<char>());
        const bool onlyMark = bytes == "\xEF\xBB\xBF";
        if (!lines.empty() && !bytes.empty() && !onlyMark && bytes.back() != '\n') bytes += '\n';
    } else {
        bytes = "\xEF\xBB\xBF";
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) bytes += '\n';
        appendUtf8(bytes, lines[i]);
    }
    bool opened = false;
    const bool ok = replaceFileContent(path, bytes, &opened);
    if (!opened) {
        std::printf("Could not open %s\n", path.c_str());
        std::fflush(stdout);
    }
    return ok;
}

}  // namespace Tolm
