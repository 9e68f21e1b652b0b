#include "game/level/map/MapNames.h"

#include <unordered_set>

namespace Level {

namespace {

// A list of distinct names in order of first use. The names seen are kept apart for the test:
// a search of the list for each node made a map of many distinct names cost their number
// squared.
class DistinctNames {
public:
    explicit DistinctNames(std::vector<std::string>& list) : list_(list) {}
    void add(const std::string& name) {
        if (seen_.insert(name).second) list_.push_back(name);
    }

private:
    std::vector<std::string>& list_;
    std::unordered_set<std::string> seen_;
};

const std::string& firstOption(const MapNodeRecord& record) {
    static const std::string none;
    return record.choices.empty() || record.choices[0].options.empty() ? none : record.choices[0].options[0];
}

}  // namespace

MapNames nameMapNodes(const std::vector<MapNodeRecord>& nodes) {
    MapNames out;
    DistinctNames constructs(out.constructs), enemyTypes(out.enemyTypes), lodAssets(out.lodAssets);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const std::string& name = firstOption(nodes[i]);
        const int index = static_cast<int>(i);
        switch (nodes[i].type) {
        case kConstructType:
            out.named.push_back({"CONSTRUCT(" + name + ")_AI(std)_NAME_Fake3dnNode__" + std::to_string(i), index});
            constructs.add(name);
            break;
        case kDestructibleType:
            out.named.push_back({"ENEMY(" + name + ")_AI(std)_NAME_Fake3dnNode__" + std::to_string(i), index});
            if (name == "barrel_exp") ++out.barrels;
            enemyTypes.add(name);
            break;
        case kLodObjectType:
            out.lods.push_back({"LodFakeNode" + std::to_string(out.lods.size()) + "__", index, name});
            lodAssets.add(name);
            break;
        default:
            break;
        }
    }
    return out;
}

}  // namespace Level
