/*
 * Keeps one octree entry per collider for as long as the instance lives, and passes world and
 * animated node transforms on to them.
 */
#include "scene/collision/CollisionInstance.h"

namespace Tolm {

CollisionInstance::CollisionInstance(OctreeNode* root, CollisionModel* collisionModel) : model(collisionModel) {
    ++model->referenceCount;
    entries.reserve(model->colliders.size());
    for (const CollisionModel::Item& collider : model->colliders)
        entries.push_back({collider.node, new OctreeEntry(root, collider.geometry.get())});
}

CollisionInstance::~CollisionInstance() {
    for (Item& item : entries) {
        // The octree node holds a raw pointer to the entry, so remove must come before the delete.
        item.entry->remove();
        delete item.entry;
    }
    --model->referenceCount;
}

void CollisionInstance::update() {
    for (Item& item : entries) {
        item.entry->transform = multiplyMatrix34(world, model->object->getNodeTransform(item.node, time));
        item.entry->update();
    }
}

}  // namespace Tolm
