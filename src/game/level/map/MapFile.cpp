/*
 * Converts between the lines of a map file and node records, in both directions. readMapFile
 * checks the node count against the lines present and then calls readMapRecord for each node, with
 * one shared index that moves through the file. Line counts are checked before the lines are read,
 * and the first problem ends the reading and discards the nodes. MapFileWriter emits the same
 * fields in the same order, so a change to the layout has to be made in the reader, its line
 * counts and the writer together.
 */
#include "game/level/map/MapFile.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/core/WideString.h"
#include "engine/files/LineFiles.h"
#include "engine/strings/WideNarrow.h"

namespace Level {

namespace {

// The smallest record: type, name, twelve matrix numbers and the three counts.
constexpr std::size_t kMinRecordLines = 17;

// Values beyond the range of int are clamped rather than cut off, so "3000000000" reads as INT_MAX
// where long is wider than int.
int toInt(const std::string& text) {
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

float toFloat(const std::string& text) { return static_cast<float>(std::atof(text.c_str())); }

// Walks the lines through the caller's own index, so each next also moves the caller's position.
// It holds references only, and both the lines and the index must outlive it.
class RecordReader {
public:
    RecordReader(const std::vector<std::string>& lines, std::size_t& index) : lines_(lines), index_(index) {}

    // The first comparison keeps the unsigned subtraction from wrapping when the index is already
    // past the end.
    bool has(std::size_t count) const { return index_ <= lines_.size() && lines_.size() - index_ >= count; }
    // Does no bounds check; a has that covers this line must have succeeded before.
    const std::string& next() { return lines_[index_++]; }
    // The 1-based number of the next line.
    int lineNumber() const { return static_cast<int>(index_) + 1; }

private:
    const std::vector<std::string>& lines_;
    std::size_t& index_;
};

// Returns false in every case, so a reader can record the problem and leave in one statement.
bool fail(FileProblem& problem, int line, std::string message) {
    problem = {line, std::move(message)};
    return false;
}

// The line number is taken before next moves on, so the problem names the line of the count
// itself.
bool readCount(RecordReader& in, int& count, const char* what, FileProblem& problem) {
    const int line = in.lineNumber();
    count = toInt(in.next());
    if (count < 0) return fail(problem, line, std::string("negative ") + what + " count");
    return true;
}

// Nine significant digits are enough for any finite float to come back unchanged; 0.1f is written
// as 0.100000001.
std::string formatFloat(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

}  // namespace

// On failure the index stays where reading stopped and the record may be partly filled, so the
// caller must discard it.
bool readMapRecord(const std::vector<std::string>& lines, std::size_t& index, MapNodeRecord& record,
                   FileProblem& problem) {
    RecordReader in(lines, index);
    const int first = in.lineNumber();
    // This one check covers all reads up to and including the three counts: 1 + 1 + 12 + 3 = 17
    // lines.
    if (!in.has(kMinRecordLines)) return fail(problem, first, "node record cut short");
    record = MapNodeRecord{};
    record.type = toInt(in.next());
    if (record.type < 0 || record.type >= kNodeTypeCount)
        return fail(problem, first, "node type " + std::to_string(record.type) + " is not 0 to 4");
    record.name = in.next();
    for (int i = 0; i < 12; ++i) {
        // A node at NaN or infinity stands nowhere: every distance to it, the light it gives
        // and the hits on what stands there would come out NaN.
        const int line = in.lineNumber();
        const std::string& text = in.next();
        // Parsed as a double so that a number such as 1e39, finite but too large for a float, is
        // caught before the conversion.
        const double value = std::atof(text.c_str());
        if (!std::isfinite(value) || std::fabs(value) > FLT_MAX)
            return fail(problem, line, "matrix number \"" + text + "\" of node " + record.name + " is not finite");
        record.matrix.data()[i] = static_cast<float>(value);
    }
    int intCount = 0, floatCount = 0, choiceCount = 0;
    if (!readCount(in, intCount, "int parameter", problem)) return false;
    if (!readCount(in, floatCount, "float parameter", problem)) return false;
    if (!readCount(in, choiceCount, "choice parameter", problem)) return false;
    // Each count must fit the lines left before anything is sized by it.
    const std::size_t needed = static_cast<std::size_t>(intCount) * 6 + static_cast<std::size_t>(floatCount) * 5 +
                               static_cast<std::size_t>(choiceCount) * 4;
    // Two int, one float and one choice parameter need 2 * 6 + 5 + 4 = 21 lines. Option lines are
    // not included, as their number is known only once each choice is read.
    if (!in.has(needed)) return fail(problem, in.lineNumber(), "parameter records cut short");

    record.ints.resize(static_cast<std::size_t>(intCount));
    for (EditorIntParam& p : record.ints) {
        p.name = in.next();
        p.value = toFloat(in.next());
        p.setting = toInt(in.next());
        p.numberB = toFloat(in.next());
        p.numberC = toFloat(in.next());
        p.id = toInt(in.next());
    }
    record.floats.resize(static_cast<std::size_t>(floatCount));
    for (EditorFloatParam& p : record.floats) {
        p.name = in.next();
        p.value = toFloat(in.next());
        p.minimum = toFloat(in.next());
        p.maximum = toFloat(in.next());
        p.id = toInt(in.next());
    }
    record.choices.resize(static_cast<std::size_t>(choiceCount));
    for (EditorChoiceParam& p : record.choices) {
        // Checked again for each choice, because the options of the earlier ones have used up
        // lines that the sum above did not count.
        if (!in.has(4)) return fail(problem, in.lineNumber(), "choice parameter cut short");
        p.name = in.next();
        p.selected = toInt(in.next());
        const int optionLine = in.lineNumber();
        const int options = toInt(in.next());
        p.id = toInt(in.next());
        // Must come before the conversion to an unsigned size below, which would turn a negative
        // count into a huge one.
        if (options < 0) return fail(problem, optionLine, "negative option count");
        if (!in.has(static_cast<std::size_t>(options))) return fail(problem, optionLine, "options cut short");
        p.options.reserve(static_cast<std::size_t>(options));
        for (int k = 0; k < options; ++k) p.options.push_back(in.next());
    }
    const bool namesSomething =
        record.type == kLodObjectType || record.type == kDestructibleType || record.type == kConstructType;
    // Later steps take the first option of the first choice as the name of the object. Lights need
    // none, so they pass without choices.
    if (namesSomething && (record.choices.empty() || record.choices[0].options.empty()))
        return fail(problem, first, "node " + record.name + " has no first choice option to name what it stands for");
    return true;
}

// A file is taken whole or not at all. A first line that holds no number reads as 0 and gives a
// map without nodes and without a problem.
MapFileContents readMapFile(const std::vector<std::string>& lines) {
    MapFileContents out;
    if (lines.empty()) {
        out.problems.push_back({0, "empty map file"});
        return out;
    }
    const long count = std::strtol(lines[0].c_str(), nullptr, 10);
    // Comparing with the quotient bounds the resize below: a file of 35 lines has 34 after the
    // first and can hold at most 34 / 17 = 2 nodes. The negative test comes first because the cast
    // would hide the sign.
    if (count < 0 || static_cast<unsigned long>(count) > (lines.size() - 1) / kMinRecordLines) {
        out.problems.push_back({1, "node count " + std::to_string(count) + " does not fit the lines left"});
        return out;
    }
    out.nodes.resize(static_cast<std::size_t>(count));
    // Starts behind the count line. Lines left after the last record are not looked at.
    std::size_t index = 1;
    for (MapNodeRecord& record : out.nodes) {
        FileProblem problem;
        if (!readMapRecord(lines, index, record, problem)) {
            out.nodes.clear();
            out.problems.push_back(std::move(problem));
            return out;
        }
    }
    return out;
}

// Takes the three counts from the sizes of the lists, so they agree with the records that follow.
std::vector<std::string> MapFileWriter::lines() const {
    std::vector<std::string> out;
    out.push_back(std::to_string(nodes_.size()));
    for (const MapNodeRecord& r : nodes_) {
        out.push_back(std::to_string(r.type));
        out.push_back(r.name);
        for (int i = 0; i < 12; ++i) out.push_back(formatFloat(r.matrix.data()[i]));
        out.push_back(std::to_string(r.ints.size()));
        out.push_back(std::to_string(r.floats.size()));
        out.push_back(std::to_string(r.choices.size()));
        for (const EditorIntParam& p : r.ints) {
            out.insert(out.end(), {p.name, formatFloat(p.value), std::to_string(p.setting), formatFloat(p.numberB),
                                   formatFloat(p.numberC), std::to_string(p.id)});
        }
        for (const EditorFloatParam& p : r.floats) {
            out.insert(out.end(), {p.name, formatFloat(p.value), formatFloat(p.minimum), formatFloat(p.maximum),
                                   std::to_string(p.id)});
        }
        for (const EditorChoiceParam& p : r.choices) {
            // The option count stands before the id, and the options follow both, as the reader
            // expects.
            out.insert(out.end(), {p.name, std::to_string(p.selected), std::to_string(p.options.size()),
                                   std::to_string(p.id)});
            out.insert(out.end(), p.options.begin(), p.options.end());
        }
    }
    return out;
}

// Builds the lines anew from the stored nodes and leaves those as they are, so more nodes can be
// added and the map written again.
bool MapFileWriter::write(const std::string& path) const {
    std::vector<Tolm::WString> wide;
    for (const std::string& line : lines()) wide.push_back(Tolm::widen(line));
    return Tolm::writeLines(path, std::move(wide), false);
}

}  // namespace Level
