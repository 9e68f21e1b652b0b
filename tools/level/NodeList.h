#pragma once
// The short node lists tolm-level turns into map files: one node per line,
//   KIND NAME X Y Z TURN VALUES...
// KIND is omni, spot, lod, destructible or construct; TURN is degrees about Z. Lights give
// red green blue range intensity shadows (ON or OFF), a spot also its inner and outer cone
// in radians; the other kinds give the one name they stand for. "#" starts a comment line. A
// light the game would add no light for (a range or outer cone not above 0, a colour times
// intensity beyond a float) is a problem of its line.
#include <string>
#include <vector>

#include "game/level/map/EditorParams.h"
#include "game/level/map/MapFile.h"

namespace LevelTool {

struct NodeList {
    std::vector<Level::MapNodeRecord> nodes;
    std::vector<Level::FileProblem> problems;
};

NodeList readNodeList(const std::vector<std::string>& lines);

}  // namespace LevelTool
