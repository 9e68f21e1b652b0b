#pragma once
// The names a map file's nodes give the level: the named nodes the combat code finds its
// destructible and construct objects by, the LOD objects with their assets, the enemy types
// the destructibles need and the number of exploding barrels.
#include <string>
#include <vector>

#include "game/level/map/EditorParams.h"

namespace Level {

struct MapNames {
    struct Named {
        std::string name;
        int node = 0;
    };
    struct Lod {
        std::string name;  // "LodFakeNode<k>__"
        int node = 0;
        std::string asset;
    };
    std::vector<Named> named;
    std::vector<Lod> lods;
    // Distinct, in order of first use.
    std::vector<std::string> enemyTypes;
    std::vector<std::string> constructs;
    std::vector<std::string> lodAssets;
    int barrels = 0;
};

// nodes: records that passed the map reader (LOD, destructible and construct nodes carry
// their first option).
MapNames nameMapNodes(const std::vector<MapNodeRecord>& nodes);

}  // namespace Level
