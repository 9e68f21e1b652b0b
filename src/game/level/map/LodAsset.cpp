/*
 * Reads LOD files and picks the level that fits a camera distance. Work comes in two stages,
 * because layer names can be turned into indices only once the model is loaded: load keeps the
 * text lines and requests the model, and buildLevels later parses them into sorted levels and
 * masks. After that chooseLevel searches the levels by squared distance. An asset whose load
 * failed has no lines and no levels, so the later calls do nothing or return -1.
 */
#include "game/level/map/LodAsset.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "engine/core/Log.h"
#include "engine/files/Blob.h"
#include "engine/files/LineFiles.h"
#include "engine/files/MatchPattern.h"
#include "engine/strings/TextTokens.h"
#include "game/shell/Modul.h"
#include "scene/object/Object.h"

namespace Level {

// Only a missing model line leaves ok false. A bad level line costs just that level, and a file
// without levels still counts as read.
LodFileContents readLodFile(const std::vector<std::string>& lines) {
    LodFileContents out;
    if (lines.empty() || Tolm::removeSpacesNarrow(lines[0]).empty()) {
        out.problems.push_back({1, "no model line"});
        return out;
    }
    out.modelPath = Tolm::removeSpacesNarrow(lines[0]);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string> captures;
        if (!Tolm::matchPattern(lines[i], "* *", captures)) {
            if (!Tolm::removeSpacesNarrow(lines[i]).empty())
                out.problems.push_back({static_cast<int>(i) + 1, "not a level line: distance, space, layer names"});
            continue;
        }
        LodFileContents::Line line;
        line.distance = static_cast<float>(std::atof(captures[0].c_str()));
        // A level at NaN stops the search for the camera's level wherever it is sorted, so it
        // would be drawn at every distance beyond the nearer levels.
        if (!std::isfinite(line.distance)) {
            out.problems.push_back({static_cast<int>(i) + 1, "level distance is not a finite number"});
            continue;
        }
        Tolm::splitNarrow(captures[1], line.layerNames, ",", false);
        out.levels.push_back(std::move(line));
    }
    if (out.levels.empty()) out.problems.push_back({0, "no levels; its objects draw nothing"});
    out.ok = true;
    return out;
}

bool LodAsset::load(const Blob& archive, const std::string& path, Modul& level) {
    const std::size_t slash = path.rfind('/');
    const std::size_t begin = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    // The name is the part after the last slash without its extension: "data/assets/lod/tree.lod"
    // gives "tree". A dot before that slash belongs to a folder and is ignored.
    name = path.substr(begin, dot == std::string::npos || dot < begin ? std::string::npos : dot - begin);
    lines.clear();
    levels.clear();
    masks.clear();
    model = nullptr;
    // Five characters are the length of "data/", which entry names in the archive lack. The prefix
    // is cut without a test, so callers must pass paths that begin with it.
    Tolm::readNarrowBlobLines(lines, path.size() > 5 ? path.substr(5) : path, archive);
    if (lines.empty() || Tolm::removeSpacesNarrow(lines[0]).empty()) {
        Tolm::logWarning(Tolm::engineLog, "LOD asset %s: %s is missing or names no model; its objects draw nothing\n",
                         name.c_str(), path.c_str());
        lines.clear();
        return false;
    }
    model = level.loadObject("data/assets/" + Tolm::removeSpacesNarrow(lines[0]));
    return true;
}

// Does nothing when the load failed or the levels are already built, since lines is empty in both
// cases.
void LodAsset::buildLevels() {
    if (lines.empty()) return;
    const LodFileContents file = readLodFile(lines);
    for (const FileProblem& p : file.problems)
        Tolm::logWarning(Tolm::engineLog, "LOD asset %s:%d: %s\n", name.c_str(), p.line, p.message.c_str());
    const int layerCount = model != nullptr ? model->getLayerCount() : 0;
    levels.clear();
    for (const LodFileContents::Line& line : file.levels) {
        LodLevel level;
        level.squaredDistance = line.distance * line.distance;
        for (const std::string& slice : line.layerNames) {
            for (int layer = 0; layer < layerCount; ++layer) {
                const char* layerName = model->getLayerName(layer);
                // Several layers may share a name and all of them are taken. A name that matches
                // no layer adds nothing and is not reported.
                if (layerName != nullptr && slice == layerName) level.layers.push_back(layer);
            }
        }
        levels.push_back(std::move(level));
    }
    // Farthest first. Equal distances keep the order this exchange gives them, which the
    // choice of a level below depends on.
    for (std::size_t i = 0; i < levels.size(); ++i)
        for (std::size_t j = 0; j < levels.size(); ++j)
            if (levels[j].squaredDistance < levels[i].squaredDistance) std::swap(levels[i], levels[j]);
    // Masks are made after the sort so that masks[i] belongs to levels[i]. With four layers, a
    // level showing layers 0 and 2 gets "1010".
    masks.clear();
    for (const LodLevel& level : levels) {
        std::string mask(static_cast<std::size_t>(layerCount), '0');
        for (int layer : level.layers) mask[static_cast<std::size_t>(layer)] = '1';
        masks.push_back(std::move(mask));
    }
    lines.clear();
    lines.shrink_to_fit();
}

// Searches from the nearest level outward for the first that reaches d2. With squared distances
// 900, 400 and 100 and a factor of 1, d2 = 250 gives level 1 and d2 = 1000 gives -1; a factor of 2
// moves the limit to 1800, so 1000 gives level 0.
int LodAsset::chooseLevel(float d2, float distanceFactor) const {
    const int n = static_cast<int>(levels.size());
    if (n == 0) return -1;
    float farthest = levels[0].squaredDistance * distanceFactor;
    // A factor below 1 cannot pull the farthest level inside the next one, which keeps the limits
    // in falling order for the search.
    if (n > 1 && levels[1].squaredDistance > farthest) farthest = levels[1].squaredDistance;
    int i = n - 1;
    while (i >= 0 && (i == 0 ? farthest : levels[static_cast<std::size_t>(i)].squaredDistance) < d2) --i;
    return i;
}

}  // namespace Level
