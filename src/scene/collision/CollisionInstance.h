#pragma once
// Places the colliders of one collision model in the world octree, one entry per collider, and
// moves them with their model's animated nodes. The owner writes world and time, then calls
// update. Destroying an instance takes its entries out of the tree and deletes them, and drops
// its reference on the model.
#include <cstdint>
#include <vector>

#include "engine/math/Matrix34.h"
#include "scene/collision/CollisionModel.h"
#include "scene/collision/OctreeEntry.h"

namespace Tolm {

class CollisionInstance {
public:
    struct Item {
        int32_t node = 0;
        OctreeEntry* entry = nullptr;
    };

    // Takes one reference on the model and makes an entry per collider; nothing is filed
    // until the first update.
    CollisionInstance(OctreeNode* root, CollisionModel* model);
    ~CollisionInstance();
    CollisionInstance(const CollisionInstance&) = delete;
    CollisionInstance& operator=(const CollisionInstance&) = delete;

    // Each entry's transform becomes world x (its node's transform at time); then the entry
    // is filed or re-filed.
    void update();

    CollisionModel* model = nullptr;
    std::vector<Item> entries;
    Matrix34 world;
    // The animation time (in frames) at which node transforms are taken.
    float time = 0.0f;
};

}  // namespace Tolm
