#pragma once
// Resolves the conditional directives of our shader sources at build time, so each variant's
// program text holds only the code it runs: #ifdef, #ifndef, #if and #elif over defined(),
// !, &&, || and integers, #else, #endif, and #include "file" (relative to the source root).
// Comments and blank lines are dropped; #define and other directives in active code stay.
#include <map>
#include <set>
#include <string>

namespace ShaderDb {

class GlslPreprocessor {
public:
    explicit GlslPreprocessor(std::string root) : root_(std::move(root)) {}

    // False with a message naming the file and line on a malformed directive or a missing file.
    [[nodiscard]] bool run(const std::string& file, std::set<std::string> defined, std::string& out, std::string& error);

    // The raw text of a source file (cached); false when it is not a regular file or cannot be read.
    [[nodiscard]] bool source(const std::string& file, std::string& text);

private:
    bool process(const std::string& file, std::set<std::string>& defined, std::string& out, std::string& error, int depth);

    std::string root_;
    std::map<std::string, std::string> raw_;
    std::map<std::string, std::string> stripped_;
};

// Every identifier of a program text.
std::set<std::string> identifiersOf(const std::string& text);

}  // namespace ShaderDb
