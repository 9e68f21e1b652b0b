#pragma once
// Reads a text file line by line into 16-bit wide strings, whatever its encoding: UTF-8,
// UTF-16 or UTF-32 in either byte order, told apart by the byte-order mark (no mark: UTF-8).
// The file is read in small chunks (512 bytes first, then 1,020), so memory stays constant.
// Characters beyond 16 bits become surrogate pairs. Bytes that are not valid text are
// decoded leniently and never rejected: a continuation byte without a lead is skipped, a
// sequence cut short by the next lead byte is dropped, a code above U+10FFFF keeps its low
// 16 bits.
#include <string>

#include "engine/core/WideString.h"
#include "engine/files/IFile.h"

namespace Tolm {

class TextReader {
public:
    enum Encoding { kUtf8 = 0, kUtf16Le = 1, kUtf16Be = 2, kUtf32Le = 3, kUtf32Be = 4, kDetect = 5 };
    static constexpr int kBufferChars = 1024;
    static constexpr int kFirstChunk = 512;
    static constexpr int kChunk = 1020;

    TextReader() = default;
    ~TextReader() { close(); }
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    // Opens the path through the file system (flags 2) and reads as below; false when the
    // file cannot be opened.
    [[nodiscard]] bool open(const std::string& path, int encoding);
    // Reads the first chunk and settles the encoding: kDetect takes the mark's (UTF-8
    // without one); a definite encoding is taken unless the mark names another, which
    // fails (the reader is then closed). False for a null file. With owns, close deletes it.
    [[nodiscard]] bool open(IFile* file, bool owns, int encoding);

    // The next line: carriage returns are dropped, a zero character ends the line, and a
    // character of delimiters ends it unless the line is still empty and skipEmpty is set.
    // At the end of the text, what was read so far.
    WString readLine(const WString& delimiters, bool skipEmpty);
    // The next line up to a line feed, empty lines included.
    void readLine(WString& line);
    bool atEnd() const { return index_ >= count_; }
    int encoding() const { return encoding_; }

    void close();

private:
    void refill();
    int decode(const uint8_t* bytes, int count);
    void emit(uint32_t code, int& out);

    IFile* file_ = nullptr;
    bool owns_ = false;
    bool fileEnded_ = true;
    int encoding_ = kDetect;
    WChar buffer_[kBufferChars];
    int index_ = 0;
    int count_ = 0;
    int pendingCount_ = 0;    // bytes still expected for the character being decoded
    uint32_t pendingValue_ = 0;
};

}  // namespace Tolm
