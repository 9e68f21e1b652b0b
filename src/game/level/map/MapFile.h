#pragma once
// The level map file: one value per line. Line 1 is the node count N, then N node records:
// type id, name, the twelve numbers of the world matrix row by row, the counts of int, float
// and choice parameters, then the int records (name, value, setting, B, C, id), the float
// records (name, value, minimum, maximum, id) and the choice records (name, selected, option
// count K, id, K option lines). Integers follow strtol and numbers atof: text that is not a
// number reads as 0.
//
// The reader refuses a file whose count does not fit the lines left, whose type id lies
// outside 0 to 4, whose records are cut short, or whose LOD, destructible or construct node
// lacks the first option that names what it stands for.
#include <string>
#include <vector>

#include "game/level/map/EditorParams.h"

namespace Level {

// A line number counts from 1; 0 stands for the file as a whole.
struct FileProblem {
    int line = 0;
    std::string message;
};

struct MapFileContents {
    std::vector<MapNodeRecord> nodes;
    std::vector<FileProblem> problems;
    bool ok() const { return problems.empty(); }
};

// lines: the file's lines, already narrowed. Nothing is kept of a refused file but the problems.
MapFileContents readMapFile(const std::vector<std::string>& lines);

// Reads one record from lines[index] on and moves index past it; false (with the problem)
// when the record is malformed, a matrix number that is NaN or infinite included.
bool readMapRecord(const std::vector<std::string>& lines, std::size_t& index, MapNodeRecord& record,
                   FileProblem& problem);

// Writes map files the reader reads back exactly.
class MapFileWriter {
public:
    void add(const MapNodeRecord& record) { nodes_.push_back(record); }
    std::vector<std::string> lines() const;
    // Through a temporary file and a rename; false when it cannot be written.
    [[nodiscard]] bool write(const std::string& path) const;

private:
    std::vector<MapNodeRecord> nodes_;
};

}  // namespace Level
