#include "game/level/map/MapNames.h"

namespace Level {

namespace {

void appendOnce(std::vector<std::string>& list, const std::string& name) {
    for (const std::string& entry : list)
        if (entry == name) return;
    list.push_back(name);
}

const std::string& firstOption(const MapNodeRecord& record) {
    static const std::string none;
    return record.choices.empty() || record.choices[0].options.empty() ? none : record.choices[0].options[0];
}

}  // namespace

MapNames nameMapNodes(const std::vector<MapNodeRecord>& nodes) {
    MapNames out;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const std::string& name = firstOption(nodes[i]);
        const int index = static_cast<int>(i);
        switch (nodes[i].type) {
        case kConstructType:
            out.named.push_back({"CONSTRUCT(" + name + ")_AI(std)_NAME_Fake3dnNode__" + std::to_string(i), index});
            appendOnce(out.constructs, name);
            break;
        case kDestructibleType:
            out.named.push_back({"ENEMY(" + name + ")_AI(std)_NAME_Fake3dnNode__" + std::to_string(i), index});
            if (name == "barrel_exp") ++out.barrels;
            appendOnce(out.enemyTypes, name);
            break;
        case kLodObjectType:
            out.lods.push_back({"LodFakeNode" + std::to_string(out.lods.size()) + "__", index, name});
            appendOnce(out.lodAssets, name);
            break;
        default:
            break;
        }
    }
    return out;
}

}  // namespace Level
