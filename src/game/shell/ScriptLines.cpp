/*
 * Splits a file's bytes into lines of code units and rebuilds the file with chosen ranges
 * replaced. The constructor settles the unit size and byte order from the mark, and every later
 * step relies on them. Lines and replacements are stored as unit indexes counted after the mark;
 * replace only records a change, and bytes applies them to a copy, leaving the stored bytes as
 * they were read.
 */
#include "game/shell/ScriptLines.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

struct ScriptMark {
    const char* bytes;
    size_t length;
    size_t unitBytes;
    bool bigEndian;
};

// UTF-32 first: its little-endian mark begins with UTF-16's.
constexpr ScriptMark kScriptMarks[] = {
    {"\xFF\xFE\x00\x00", 4, 4, false}, {"\x00\x00\xFE\xFF", 4, 4, true}, {"\xFF\xFE", 2, 2, false},
    {"\xFE\xFF", 2, 2, true},          {"\xEF\xBB\xBF", 3, 1, false},
};

constexpr uint32_t kScriptLineFeed = 0x0A;
constexpr uint32_t kScriptCarriageReturn = 0x0D;

}  // namespace

ScriptLines::ScriptLines(std::string bytes) : bytes_(std::move(bytes)) {
    for (const ScriptMark& mark : kScriptMarks) {
        if (bytes_.size() < mark.length || std::memcmp(bytes_.data(), mark.bytes, mark.length) != 0) continue;
        markLength_ = mark.length;
        unitBytes_ = mark.unitBytes;
        bigEndian_ = mark.bigEndian;
        break;
    }
    // The division drops an incomplete last unit: a 9-byte file with a 2-byte mark and 2-byte
    // units has 3 units, and one byte is left over.
    unitCount_ = (bytes_.size() - markLength_) / unitBytes_;
    size_t begin = 0;
    for (size_t i = 0; i < unitCount_; ++i) {
        if (unit(i) != kScriptLineFeed) continue;
        // Testing i > begin keeps the look-back inside the line and stops i - 1 from wrapping at
        // index 0. "a\r\n\n" gives [0, 1) and the empty line [3, 3).
        const size_t end = i > begin && unit(i - 1) == kScriptCarriageReturn ? i - 1 : i;
        lines_.push_back({begin, end});
        begin = i + 1;
    }
    if (begin < unitCount_) lines_.push_back({begin, unitCount_});
}

uint32_t ScriptLines::unit(size_t index) const {
    const auto* at = reinterpret_cast<const unsigned char*>(bytes_.data()) + markLength_ + index * unitBytes_;
    uint32_t value = 0;
    for (size_t b = 0; b < unitBytes_; ++b) {
        // Big-endian units carry their highest byte first: 00 41 is shifted by 8 and then 0,
        // giving 0x41, as 41 00 does in little-endian.
        const size_t shift = 8 * (bigEndian_ ? unitBytes_ - 1 - b : b);
        value |= static_cast<uint32_t>(at[b]) << shift;
    }
    return value;
}

// One character is written per unit, so a position found in this text can be passed straight to
// replace. The line must be below lineCount, as nothing checks it.
std::string ScriptLines::ascii(size_t line) const {
    std::string text;
    for (size_t i = lines_[line].begin; i < lines_[line].end; ++i) {
        const uint32_t u = unit(i);
        text.push_back(u < 0x80 ? static_cast<char>(u) : '?');
    }
    return text;
}

std::string ScriptLines::printable(size_t line) const {
    std::string text;
    for (size_t i = lines_[line].begin; i < lines_[line].end; ++i) {
        const uint32_t u = unit(i);
        text.push_back(u < 0x100 ? static_cast<char>(u) : '?');
    }
    return text;
}

void ScriptLines::replace(size_t line, size_t first, size_t end, const std::string& text) {
    const size_t begin = lines_[line].begin;
    replacements_.push_back({begin + first, begin + end, text});
}

void ScriptLines::appendUnits(std::string& out, size_t begin, size_t end) const {
    out.append(bytes_, markLength_ + begin * unitBytes_, (end - begin) * unitBytes_);
}

void ScriptLines::appendText(std::string& out, const std::string& text) const {
    for (const char c : text) {
        std::string unitBytes(unitBytes_, '\0');
        // An ASCII character fills the lowest byte and the rest stay zero, so 'A' becomes 00 41 in
        // big-endian UTF-16.
        unitBytes[bigEndian_ ? unitBytes_ - 1 : 0] = c;
        out += unitBytes;
    }
}

std::string ScriptLines::bytes() const {
    std::vector<Replacement> ordered = replacements_;
    // Replacements may be recorded in any order, but the copy below only moves forward. An
    // unsorted or overlapping one would make r.begin - done wrap around.
    std::sort(ordered.begin(), ordered.end(), [](const Replacement& a, const Replacement& b) { return a.begin < b.begin; });
    std::string out = bytes_.substr(0, markLength_);
    size_t done = 0;
    for (const Replacement& r : ordered) {
        appendUnits(out, done, r.begin);
        appendText(out, r.text);
        done = r.end;
    }
    appendUnits(out, done, unitCount_);
    // Bytes that do not fill a last unit are kept as they were.
    out.append(bytes_, markLength_ + unitCount_ * unitBytes_, std::string::npos);
    return out;
}
