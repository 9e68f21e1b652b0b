/*
 * Moves whole texts between files or memory and vectors of lines. Each reader gives a TextReader
 * its source and, once that is open, drains it into the caller's vector, through readAll except in
 * the traced variant, which has a loop of its own. writeLines works the other way: it builds the
 * complete new content in memory, with the old bytes in front when appending, and passes it to
 * replaceFileContent in one piece.
 */
#include "engine/files/LineFiles.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "engine/files/Blob.h"
#include "engine/files/PathLookup.h"
#include "engine/files/MemFile.h"
#include "engine/files/TextReader.h"
#include "engine/strings/WideNarrow.h"

namespace Tolm {

namespace {

// The end is tested before each read, so an empty source adds no line. One WString serves all the
// reads, so convert has to return a value of its own: same copies the wide line, narrow makes a
// byte string.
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
            // Each half of a pair carries 10 bits. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200
            // = 0x1F600. The extra step of i then skips the second half, which would otherwise be
            // written again as a unit of its own.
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
            // For example 0x20AC becomes E2 82 AC: the top 4 bits go into the first byte and 6
            // bits into each of the other two.
            out += static_cast<char>(0xE0 | code >> 12);
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            // The 0x1F600 of the pair above becomes F0 9F 98 80.
            out += static_cast<char>(0xF0 | code >> 18);
            out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
}

}  // namespace

bool readLines(std::vector<WString>& lines, const std::string& path) {
    TextReader reader;
    if (!reader.open(path, TextReader::kDetect)) return false;
    readAll(reader, lines, same);
    return true;
}

bool readNarrowLines(std::vector<std::string>& lines, const std::string& path) {
    TextReader reader;
    if (!reader.open(path, TextReader::kDetect)) return false;
    readAll(reader, lines, narrow);
    return true;
}

void readBlobLines(std::vector<WString>& lines, const std::string& name, const Blob& blob) {
    TextReader reader;
    if (reader.open(blob.open(name), true, TextReader::kDetect)) readAll(reader, lines, same);
}

void readNarrowBlobLines(std::vector<std::string>& lines, const std::string& name, const Blob& blob) {
    TextReader reader;
    if (reader.open(blob.open(name), true, TextReader::kDetect)) readAll(reader, lines, narrow);
}

// The length is handed on as an int32_t, so bytes has to stay below 2 GB.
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
        // The number is printed before the line is read, so the last number in the output is the
        // line being worked on if reading stops there.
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

bool writeLines(const std::string& path, std::vector<WString> lines, bool append, bool* placed) {
    // Cleared first, so that the early return below also reports that nothing was replaced.
    if (placed != nullptr) *placed = false;
    std::string bytes;
    if (append) {
        const std::string real = resolvePath(path);
        std::ifstream old(real, std::ios::binary);
        struct stat info;
        // A file that does not exist is treated as empty and gets created. One that exists but
        // cannot be read ends the call, since going on would replace its content with the new
        // lines alone.
        if (!old.is_open() && ::stat(real.c_str(), &info) == 0) {
            std::printf("Could not open %s\n", path.c_str());
            std::fflush(stdout);
            return false;
        }
        // On a stream that did not open this yields no bytes, which is how appending to a missing
        // file starts from nothing.
        bytes.assign(std::istreambuf_iterator<char>(old), std::istreambuf_iterator<char>());
        const bool onlyMark = bytes == "\xEF\xBB\xBF";
        // Ends an unfinished last line, so appending "b" to "a" gives "a\nb" and not "ab". A file
        // holding just the mark has no line to end, and a line feed there would add an empty first
        // line. With no lines to append the content stays as it is.
        if (!lines.empty() && !bytes.empty() && !onlyMark && bytes.back() != '\n') bytes += '\n';
    } else {
        bytes = "\xEF\xBB\xBF";
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) bytes += '\n';
        appendUtf8(bytes, lines[i]);
    }
    bool opened = false;
    const bool ok = replaceFileContent(path, bytes, &opened, placed);
    // Only this case is printed here, as replaceFileContent logs the other failures itself.
    if (!opened) {
        // The first output to stdout may set errno (its checks of what stdout is), and the
        // caller tells the player why the save failed from it.
        const int cause = errno;
        std::printf("Could not open %s\n", path.c_str());
        std::fflush(stdout);
        errno = cause;
    }
    return ok;
}

}  // namespace Tolm
