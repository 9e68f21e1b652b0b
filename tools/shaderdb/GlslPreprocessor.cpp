/*
 * Turns a shader file and a set of macro names into the text left once its conditionals and
 * includes are resolved. run starts process, which gets each file through source, strips its
 * comments once, then walks the lines with a stack of open #if chains and calls itself for an
 * include. The set of defined names is shared by the whole recursion, so a #define in an included
 * file steers the lines after the include. Texts are cached by file name, so one object serves
 * many variants, and a change on disk goes unseen once a file has been read.
 */
#include "GlslPreprocessor.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

namespace ShaderDb {

namespace {

// The casts are needed because std::isalpha and std::isalnum are undefined for negative values,
// which bytes past 127 have where char is signed.
bool isIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

std::string stripComments(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "//") == 0) {
            while (i < text.size() && text[i] != '\n') ++i;
            // The inner loop stops on the newline and the for loop then steps over it, so it must
            // be written here or the next line would join this one.
            if (i < text.size()) out += '\n';
        } else if (text.compare(i, 2, "/*") == 0) {
            const std::size_t end = text.find("*/", i + 2);
            // An unclosed comment runs to the end of the text.
            const std::size_t stop = end == std::string::npos ? text.size() : end + 2;
            for (std::size_t j = i; j < stop; ++j) {
                if (text[j] == '\n') out += '\n';  // keep line numbers
            }
            i = stop - 1;
        } else {
            out += text[i];
        }
    }
    return out;
}

// #if expressions: defined(X), defined X, !, &&, ||, parentheses, integers; an identifier
// reads as 1 when defined, else 0. Nesting deeper than kMaxNesting and integers past the
// range of long make the expression bad.
class Expression {
public:
    // Both arguments are held by reference and must outlive the object; process uses it as a
    // temporary within one statement.
    Expression(const std::string& text, const std::set<std::string>& defined) : text_(text), defined_(defined) {}

    // True when the whole text is one good expression. Text left over makes it bad: "1 2" stops at
    // position 2 of 3. On false the value has no meaning.
    bool evaluate(long& value) {
        value = parseOr();
        skipSpace();
        return ok_ && pos_ == text_.size();
    }

private:
    void skipSpace() {
        while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    }
    bool accept(const char* token) {
        skipSpace();
        const std::size_t n = std::char_traits<char>::length(token);
        if (text_.compare(pos_, n, token) != 0) return false;
        pos_ += n;
        return true;
    }
    std::string identifier() {
        skipSpace();
        std::size_t start = pos_;
        if (pos_ < text_.size() && isIdentStart(text_[pos_])) {
            while (pos_ < text_.size() && isIdentChar(text_[pos_])) ++pos_;
        }
        return text_.substr(start, pos_ - start);
    }
    // The right operand is parsed before value is tested. The other way round, short-circuiting
    // would skip the parse and leave text unread, so "1 || 0" would count as bad.
    long parseOr() {
        long value = parseAnd();
        while (accept("||")) value = (parseAnd() != 0) || (value != 0);
        return value;
    }
    // Binds tighter than || because parseOr takes its operands from here: "1 || 0 && 0" gives 1.
    // The loop parses before it tests for the same reason as in parseOr.
    long parseAnd() {
        long value = parseUnary();
        while (accept("&&")) value = (parseUnary() != 0) && (value != 0);
        return value;
    }
    // Each "!" and "(" parses one level further down; a hostile line must not exhaust the stack.
    long parseUnary() {
        // depth_ counts the calls still open. A parenthesis comes back here through parseOr and
        // parseAnd, so both kinds of nesting are counted, while operands side by side do not add
        // up.
        if (depth_ >= kMaxNesting) {
            ok_ = false;
            return 0;
        }
        ++depth_;
        const long value = parseOperand();
        --depth_;
        return value;
    }
    long parseOperand() {
        if (accept("!")) return parseUnary() == 0;
        if (accept("(")) {
            const long value = parseOr();
            if (!accept(")")) ok_ = false;
            return value;
        }
        skipSpace();
        if (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
            long value = 0;
            while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
                const int digit = text_[pos_++] - '0';
                // Tests before multiplying, as signed overflow is undefined. With a 64-bit long,
                // 9223372036854775807 passes and a last digit of 8 fails. The remaining digits are
                // still consumed, but value stays put.
                if (value > (std::numeric_limits<long>::max() - digit) / 10) ok_ = false;
                if (ok_) value = value * 10 + digit;
            }
            return value;
        }
        // The whole word is read before the comparison, so a macro named defined_x is not taken
        // for the operator.
        const std::string name = identifier();
        if (name.empty()) {
            ok_ = false;
            return 0;
        }
        if (name == "defined") {
            const bool paren = accept("(");
            const std::string macro = identifier();
            if (macro.empty() || (paren && !accept(")"))) ok_ = false;
            return defined_.count(macro) != 0;
        }
        return defined_.count(name) != 0;
    }

    static constexpr int kMaxNesting = 200;

    const std::string& text_;
    const std::set<std::string>& defined_;
    std::size_t pos_ = 0;
    int depth_ = 0;
    bool ok_ = true;
};

// One open #if chain. parentActive is fixed at the opening, as the outer chain cannot change until
// this one closes. Over "#if 0", "#elif 1", "#else", taken goes false, true, true and active goes
// false, true, false.
struct Branch {
    bool parentActive;
    bool taken;   // some branch of this #if chain was already active
    bool active;
};

}  // namespace

// A failure leaves text as it was and is not cached, so a later call tries the disk again.
bool GlslPreprocessor::source(const std::string& file, std::string& text) {
    const auto found = raw_.find(file);
    if (found != raw_.end()) {
        text = found->second;
        return true;
    }
    // A folder opens as a stream that reads as empty: only a regular file has text.
    const std::string path = root_ + "/" + file;
    std::error_code notThere;
    if (!std::filesystem::is_regular_file(path, notThere)) return false;
    std::ifstream stream(path, std::ios::binary);
    if (!stream) return false;
    std::ostringstream buffer;
    buffer << stream.rdbuf();
    if (stream.bad()) return false;
    text = buffer.str();
    raw_.emplace(file, text);
    return true;
}

// The set is taken by value because process changes it at each active #define and #undef; the
// caller's set stays as it was.
bool GlslPreprocessor::run(const std::string& file, std::set<std::string> defined, std::string& out, std::string& error) {
    out.clear();
    return process(file, defined, out, error, 0);
}

// Appends to out, so an include lands where its line stood. On failure out holds the text gathered
// so far.
bool GlslPreprocessor::process(const std::string& file, std::set<std::string>& defined, std::string& out,
                               std::string& error, int depth) {
    // The first file has depth 0, so a chain of 17 files passes. The limit also ends files that
    // include each other without guards.
    if (depth > 16) {
        error = file + ": includes nested too deep";
        return false;
    }
    auto cached = stripped_.find(file);
    if (cached == stripped_.end()) {
        std::string text;
        if (!source(file, text)) {
            error = "cannot read " + root_ + "/" + file;
            return false;
        }
        cached = stripped_.emplace(file, stripComments(text)).first;
    }
    const std::string& text = cached->second;

    std::vector<Branch> branches;
    // An empty stack means active: each file starts its own stack, and an include is followed from
    // active code alone.
    auto active = [&] { return branches.empty() || branches.back().active; };
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    auto fail = [&](const std::string& what) {
        error = file + "(" + std::to_string(lineNumber) + "): " + what;
        return false;
    };
    while (std::getline(lines, line)) {
        ++lineNumber;
        // The trimming of rest below removes spaces and tabs, so a carriage return would become
        // part of a macro name and "#ifdef X" would miss X.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) continue;
        if (line[start] != '#') {
            if (active()) out += line.substr(start) + "\n";
            continue;
        }
        std::size_t pos = line.find_first_not_of(" \t", start + 1);
        // For a lone "#" both positions are npos, which fails the bounds tests below and leaves
        // directive and rest empty.
        std::size_t end = pos;
        while (end < line.size() && isIdentChar(line[end])) ++end;
        const std::string directive = pos == std::string::npos ? "" : line.substr(pos, end - pos);
        std::string rest = end < line.size() ? line.substr(end) : "";
        const std::size_t restStart = rest.find_first_not_of(" \t");
        rest = restStart == std::string::npos ? "" : rest.substr(restStart);
        while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.pop_back();

        if (directive == "ifdef" || directive == "ifndef") {
            const bool on = (defined.count(rest) != 0) == (directive == "ifdef");
            // Pushed in inactive code too, or the matching #endif would close the outer chain.
            branches.push_back({active(), on, active() && on});
        } else if (directive == "if") {
            long value = 0;
            // Evaluated in inactive code as well, so a bad expression fails the run there too.
            if (!Expression(rest, defined).evaluate(value)) return fail("bad #if expression: " + rest);
            branches.push_back({active(), value != 0, active() && value != 0});
        } else if (directive == "elif") {
            if (branches.empty()) return fail("#elif without #if");
            long value = 0;
            if (!Expression(rest, defined).evaluate(value)) return fail("bad #elif expression: " + rest);
            Branch& branch = branches.back();
            // active must be set first, since it needs taken as it was before this branch.
            branch.active = branch.parentActive && !branch.taken && value != 0;
            branch.taken = branch.taken || value != 0;
        } else if (directive == "else") {
            if (branches.empty()) return fail("#else without #if");
            Branch& branch = branches.back();
            branch.active = branch.parentActive && !branch.taken;
            branch.taken = true;
        } else if (directive == "endif") {
            if (branches.empty()) return fail("#endif without #if");
            branches.pop_back();
        } else if (!active()) {
            continue;
        } else if (directive == "include") {
            // The size test rejects a single quote mark, which would match as both front and back.
            if (rest.size() < 2 || rest.front() != '"' || rest.back() != '"') return fail("bad #include");
            if (!process(rest.substr(1, rest.size() - 2), defined, out, error, depth + 1)) return false;
        } else if (directive == "define" || directive == "undef") {
            std::size_t nameEnd = 0;
            while (nameEnd < rest.size() && isIdentChar(rest[nameEnd])) ++nameEnd;
            // The name ends at the first character no identifier can hold, so "F(x) x" records F.
            if (nameEnd == 0) return fail("bad #" + directive);
            if (directive == "define") {
                // The name alone is kept: after "#define X 0" a later "#if X" reads 1.
                defined.insert(rest.substr(0, nameEnd));
            } else {
                defined.erase(rest.substr(0, nameEnd));
            }
            out += line.substr(start) + "\n";
        } else if (directive == "error") {
            return fail("#error " + rest);
        } else {
            out += line.substr(start) + "\n";
        }
    }
    // A chain must close in the file that opened it.
    if (!branches.empty()) return fail("missing #endif");
    return true;
}

// Splits by character class with no knowledge of GLSL, so keywords and names after a dot are
// included: "light.Color" gives light and Color.
std::set<std::string> identifiersOf(const std::string& text) {
    std::set<std::string> names;
    for (std::size_t i = 0; i < text.size();) {
        if (isIdentStart(text[i]) && (i == 0 || !isIdentChar(text[i - 1]))) {
            std::size_t end = i;
            while (end < text.size() && isIdentChar(text[end])) ++end;
            names.insert(text.substr(i, end - i));
            i = end;
        } else if (std::isdigit(static_cast<unsigned char>(text[i]))) {
            while (i < text.size() && isIdentChar(text[i])) ++i;  // skip numbers like 1e5 or 0x1F
        } else {
            ++i;
        }
    }
    return names;
}

}  // namespace ShaderDb
