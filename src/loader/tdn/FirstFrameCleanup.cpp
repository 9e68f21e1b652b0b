#include "engine/math/Transform.h"
#include "loader/tdn/Conversion3DN.h"
#include "loader/tdn/FileMatrix.h"

namespace Loader {

namespace {

// B becomes inverse(K) B, both in column form; B is kept in file order.
void correctBind(Tolm::Matrix44& bind, const Tolm::Matrix44& inverseK) { bind = fileForm(inverseK * columnForm(bind)); }

}  // namespace

void cleanFirstFrames(Scene3DN& model) {
    for (size_t i = 1; i < model.nodes.size(); ++i) {
        Scene3DN::Node& node = model.nodes[i];
        if (node.matrices.empty())
            continue;
        const Tolm::Matrix44 first = columnForm(node.matrices.front());
        Tolm::Matrix44 inverseFirst = first;
        if (!inverseFirst.invert())
            continue;
        const Tolm::Matrix34 clean = Tolm::Transform::fromMatrix34(affineColumnForm(node.matrices.front())).toMatrix34();
        const Tolm::Matrix44 k = inverseFirst * Tolm::Matrix44(clean);
        Tolm::Matrix44 inverseK = k;
        if (!inverseK.invert())
            continue;

        for (Tolm::Matrix44& m : node.matrices)
            m = fileForm(columnForm(m) * k);
        // The first matrix is exactly the clean transform, free of the rounding of M0 K.
        node.matrices.front() = fileForm(Tolm::Matrix44(clean));

        if (node.mesh != 0)
            correctBind(model.meshes[static_cast<size_t>(node.mesh)].inverseBind, inverseK);
        if (node.bone != 0)
            correctBind(model.bones[static_cast<size_t>(node.bone)].inverseBind, inverseK);
    }
}

}  // namespace Loader
