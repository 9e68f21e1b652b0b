#include "scene/collision/OctreeEntry.h"

#include <cmath>
#include <limits>

#include "engine/math/StretchBound.h"
#include "scene/collision/OctreeNode.h"

namespace Tolm {

OctreeEntry::OctreeEntry(OctreeNode* octreeRoot, Collider::Geometry* collider) : root(octreeRoot), geometry(collider) {
    ++geometry->referenceCount;
}

Aabb OctreeEntry::worldBox() const {
    const Vec3 centre = transform.transformPoint(geometry->boundingSphere.centre);
    const float h = geometry->boundingSphere.radius * reach;
    Aabb box{centre - Vec3{h, h, h}, centre + Vec3{h, h, h}};
    // A collider with a vertex that is not a number, or with coordinates whose sum overflows,
    // has no bounding sphere to speak of, yet its other triangles can be hit: a bound that is
    // not a number reaches without limit, so rays test the entry rather than skipping it on
    // some axes and not others.
    for (int axis = 0; axis < 3; ++axis) {
        if (std::isnan(box.min[axis])) box.min[axis] = -std::numeric_limits<float>::infinity();
        if (std::isnan(box.max[axis])) box.max[axis] = std::numeric_limits<float>::infinity();
    }
    return box;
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
