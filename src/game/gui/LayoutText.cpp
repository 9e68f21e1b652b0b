#include "game/gui/LayoutText.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

#include "engine/files/FileSystem.h"
#include "engine/files/LineFiles.h"

namespace {

bool plainText(std::string_view text) {
    // No early exit, so the loop vectorises.
    unsigned char high = 0;
    for (const char c : text) high |= static_cast<unsigned char>(c);
    return high < 0x80;
}

// Splits plain text as the line reader does: every break ("\n" or a zero byte) ends a line,
// and whatever follows the last break (even a lone carriage return) is one more line.
// Carriage returns are dropped.
void splitPlain(std::string& text, std::vector<std::string_view>& lines) {
    const bool tail = !text.empty() && text.back() != '\n' && text.back() != '\0';
    if (text.find('\r') != std::string::npos) text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    const std::string_view all(text);
    const bool zeroBytes = all.find('\0') != std::string_view::npos;
    const auto nextBreak = [&](size_t from) {
        return zeroBytes ? all.find_first_of(std::string_view("\n\0", 2), from) : all.find('\n', from);
    };
    size_t start = 0;
    for (size_t end = nextBreak(0); end != std::string_view::npos; end = nextBreak(start)) {
        lines.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    if (tail) lines.push_back(all.substr(start));
}

// The lines of the engine's reader, kept in text so that the views stay valid.
void readThroughReader(const std::string& path, std::string& text, std::vector<std::string_view>& lines) {
    std::vector<std::string> read;
    Tolm::readNarrowLines(read, path);
    text.clear();
    std::vector<size_t> ends;
    for (const std::string& line : read) {
        text += line;
        ends.push_back(text.size());
    }
    const std::string_view all(text);
    size_t start = 0;
    for (size_t end : ends) {
        lines.push_back(all.substr(start, end - start));
        start = end;
    }
}

}  // namespace

void readLayoutLines(const std::string& path, std::string& text, std::vector<std::string_view>& lines) {
    lines.clear();
    text.clear();
    const std::unique_ptr<Tolm::IFile> file(Tolm::FileSystem::instance().open(path, Tolm::kFileRead));
    if (!file) return;
    const int64_t size = file->size();
    if (size > 0 && size <= std::numeric_limits<int32_t>::max()) {
        text.resize(static_cast<size_t>(size));
        text.resize(static_cast<size_t>(std::max<int64_t>(0, file->read(text.data(), static_cast<int32_t>(size)))));
    }
    if (static_cast<int64_t>(text.size()) == size && plainText(text)) {
        splitPlain(text, lines);
        return;
    }
    readThroughReader(path, text, lines);
}
