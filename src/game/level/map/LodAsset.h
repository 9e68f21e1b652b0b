#pragma once
// LOD assets: a model whose layers are shown by the camera's distance. The ".lod" file of an
// asset names the model on its first line (relative to "data/assets/"); every further line
// "distance layer,layer,..." makes one level that shows those layers out to that distance.
#include <string>
#include <vector>

#include "game/level/map/MapFile.h"

class Blob;
class Modul;
namespace Tolm {
class Object;
}

namespace Level {

struct LodLevel {
    float squaredDistance = 0.0f;
    std::vector<int> layers;
};

// The ".lod" file as read: the model path with its whitespace removed and the level lines.
struct LodFileContents {
    struct Line {
        float distance = 0.0f;
        std::vector<std::string> layerNames;
    };
    std::string modelPath;
    std::vector<Line> levels;
    // Lines that fit no level form or whose distance is NaN or an infinity are skipped with a
    // problem, and a file left without levels (its objects never draw) is a problem too; a
    // missing model line refuses the file.
    std::vector<FileProblem> problems;
    bool ok = false;
};

LodFileContents readLodFile(const std::vector<std::string>& lines);

class LodAsset {
public:
    // Reads "data/assets/lod/<name>.lod" from the archive (the entry's name drops "data/") and
    // requests its model through the screen. False, logged, when the entry is missing or has
    // no model line; the asset then draws nothing.
    bool load(const Blob& archive, const std::string& path, Modul& level);
    // Builds the levels and their layer masks from the lines kept by the load; needs the
    // model loaded. The lines are freed.
    void buildLevels();
    // The level to draw at squared distance d2, or -1 beyond every level. distanceFactor
    // (kept squared) stretches the farthest level for this decision only.
    int chooseLevel(float d2, float distanceFactor) const;

    std::string name;
    Tolm::Object* model = nullptr;
    std::vector<std::string> lines;
    // Sorted by squared distance, farthest first; masks run parallel.
    std::vector<LodLevel> levels;
    std::vector<std::string> masks;
};

}  // namespace Level
