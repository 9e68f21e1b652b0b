/*
 * Turns a file's bytes into lines of 16-bit units in two stages. open and refill read chunks and
 * pass them to decode, which fills buffer_; readLine then consumes the units between index_ and
 * count_. An unfinished character stays in pendingCount_ and pendingValue_, so it may span two
 * chunks. Units are fetched as soon as the buffer runs empty, which lets atEnd answer from the two
 * indexes alone.
 */
#include "engine/files/TextReader.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "engine/files/FileSystem.h"

namespace Tolm {

namespace {

// The encoding named by a byte-order mark, and the mark's length; kDetect for none.
int detectMark(const uint8_t* bytes, int64_t count, int& length) {
    auto starts = [&](std::initializer_list<uint8_t> mark) {
        // The count is compared first, so a short, empty or failed read (count 0 or less) matches
        // no mark and its bytes are not looked at.
        return count >= static_cast<int64_t>(mark.size()) && std::equal(mark.begin(), mark.end(), bytes);
    };
    // The four-byte marks go first because FF FE, the UTF-16 little-endian mark, also begins the
    // UTF-32 one, FF FE 00 00.
    length = 4;
    if (starts({0xFF, 0xFE, 0x00, 0x00})) return TextReader::kUtf32Le;
    if (starts({0x00, 0x00, 0xFE, 0xFF})) return TextReader::kUtf32Be;
    length = 2;
    if (starts({0xFF, 0xFE})) return TextReader::kUtf16Le;
    if (starts({0xFE, 0xFF})) return TextReader::kUtf16Be;
    length = 3;
    if (starts({0xEF, 0xBB, 0xBF})) return TextReader::kUtf8;
    length = 0;
    return TextReader::kDetect;
}

}  // namespace

bool TextReader::open(const std::string& path, int encoding) {
    return open(FileSystem::instance().open(path, kFileRead), true, encoding);
}

bool TextReader::open(IFile* file, bool owns, int encoding) {
    // Drops the previous file and any half-decoded character, so nothing of it leaks into the new
    // text.
    close();
    if (file == nullptr) return false;
    file_ = file;
    owns_ = owns;
    fileEnded_ = false;
    uint8_t chunk[kFirstChunk];
    const int64_t got = file_->read(chunk, kFirstChunk);
    int markLength = 0;
    const int marked = detectMark(chunk, got, markLength);
    if (encoding == kDetect) {
        encoding_ = marked == kDetect ? kUtf8 : marked;
    } else if (marked != kDetect && marked != encoding) {
        close();
        return false;
    } else {
        encoding_ = encoding;
    }
    if (got <= 0) fileEnded_ = true;
    count_ = got > markLength ? decode(chunk + markLength, static_cast<int>(got - markLength)) : 0;
    index_ = 0;
    // The first chunk may hold only a mark or part of a character. Reading on here keeps atEnd
    // from reporting the end too early.
    if (count_ == 0) refill();
    return true;
}

void TextReader::close() {
    if (owns_) delete file_;
    file_ = nullptr;
    owns_ = false;
    fileEnded_ = true;
    index_ = count_ = 0;
    pendingCount_ = 0;
    pendingValue_ = 0;
}

void TextReader::refill() {
    index_ = count_ = 0;
    uint8_t chunk[kChunk];
    // A chunk can decode to no units, for example a lone lead byte, so reading goes on until
    // something comes out or the file ends.
    while (!fileEnded_ && count_ == 0) {
        const int64_t got = file_->read(chunk, kChunk);
        if (got <= 0) {
            fileEnded_ = true;
            break;
        }
        count_ = decode(chunk, static_cast<int>(got));
    }
}

void TextReader::emit(uint32_t code, int& out) {
    if (code >= 0x10000 && code <= 0x10FFFF) {
        // U+1F600 becomes 0xF600 here; its top ten bits give D83D and its low ten DE00.
        code -= 0x10000;
        buffer_[out++] = static_cast<WChar>(0xD800 + (code >> 10));
        buffer_[out++] = static_cast<WChar>(0xDC00 + (code & 0x3FF));
    } else {
        buffer_[out++] = static_cast<WChar>(code);
    }
}

// A chunk of at most kChunk bytes yields at most kChunk + 2 units, which the buffer holds.
int TextReader::decode(const uint8_t* bytes, int count) {
    int out = 0;
    int at = 0;
    if (encoding_ == kUtf8) {
        while (at < count) {
            // Plain ASCII runs are the common case.
            while (pendingCount_ == 0 && at < count && bytes[at] < 0x80) buffer_[out++] = bytes[at++];
            if (at == count) break;
            const uint8_t byte = bytes[at++];
            if (byte < 0x80) {
                pendingCount_ = 0;  // the sequence was cut short
                buffer_[out++] = byte;
            } else if (byte < 0xC0) {
                if (pendingCount_ == 0) continue;  // a continuation byte without a lead
                // Each continuation byte adds six bits. E2 82 AC goes 0x02, 0x82, 0x20AC, and the
                // last byte brings the count to 0 and emits the character.
                pendingValue_ = pendingValue_ << 6 | (byte & 0x3F);
                if (--pendingCount_ == 0) emit(pendingValue_, out);
            } else if (byte < 0xE0) {
                pendingCount_ = 1;
                pendingValue_ = byte & 0x1F;
            } else if (byte < 0xF0) {
                pendingCount_ = 2;
                pendingValue_ = byte & 0x0F;
            } else {
                pendingCount_ = 3;
                pendingValue_ = byte & 0x07;
            }
        }
        return out;
    }
    const int unit = (encoding_ == kUtf16Le || encoding_ == kUtf16Be) ? 2 : 4;
    const bool bigEndian = encoding_ == kUtf16Be || encoding_ == kUtf32Be;
    for (; at < count; ++at) {
        // A new unit starts only when the last one is complete; otherwise the bytes continue the
        // one left over from the previous chunk.
        if (pendingCount_ == 0) {
            pendingCount_ = unit;
            pendingValue_ = 0;
        }
        if (bigEndian)
            pendingValue_ = pendingValue_ << 8 | bytes[at];
        else
            pendingValue_ |= uint32_t(bytes[at]) << (8 * (unit - pendingCount_));
        if (--pendingCount_ == 0) emit(pendingValue_, out);
    }
    return out;
}

WString TextReader::readLine(const WString& delimiters, bool skipEmpty) {
    WString line;
    const bool single = delimiters.size() == 1;
    const WChar only = single ? delimiters[0] : 0;
    // Each pass copies a run of ordinary units, then handles the one that stopped it. A line
    // longer than the buffer is gathered over several refills.
    while (index_ < count_) {
        const int start = index_;
        while (index_ < count_) {
            const WChar c = buffer_[index_];
            if (c == 0 || c == 13 || (single ? c == only : delimiters.find(c) != WString::npos)) break;
            ++index_;
        }
        line.append(buffer_ + start, static_cast<size_t>(index_ - start));
        if (index_ == count_) {
            refill();
            continue;
        }
        const WChar c = buffer_[index_++];
        // A carriage return is consumed without ending the line, so "a", 13, 10 gives "a" at the
        // line feed. With skipEmpty, leading delimiters are passed over, but a zero still ends an
        // empty line.
        const bool ends = c == 0 || (c != 13 && (!line.empty() || !skipEmpty));
        // Refilling before the return makes atEnd true right after the last line, so a caller's
        // loop gets no extra empty one.
        if (index_ == count_) refill();
        if (ends) break;
    }
    return line;
}

void TextReader::readLine(WString& line) { line = readLine(WString(1, u'\n'), false); }

}  // namespace Tolm
