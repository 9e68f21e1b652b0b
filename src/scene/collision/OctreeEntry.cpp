#include "scene/collision/OctreeEntry.h"

#include "engine/math/StretchBound.h"
#include "scene/collision/OctreeNode.h"

namespace Tolm {

OctreeEntry::OctreeEntry(OctreeNode* octreeRoot, Collider::Geometry* collider) : root(octreeRoot), geometry(collider) {
    ++geometry->referenceCount;
}

Aabb OctreeEntry::worldBox() const {
    const Vec3 centre = transform.transformPoint(geometry->boundingSphere.centre);
    const float h = geometry->boundingSphere.radius * reach;
    return {centre - Vec3{h, h, h}, centre + Vec3{h, h, h}};
}

void OctreeEntry::update() {
    scale = transform.columnLength(0);
    reach = stretchBound(transform);
    if (state == NeverFiled)
        root->insert(this, worldBox());
    else if (node != nullptr)
        root->move(this);
    state = TransformChanged;
}

void OctreeEntry::remove() {
    if (node != nullptr) node->removeEntry(this);
    --geometry->referenceCount;
}

}  // namespace Tolm
