#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/math/Transform.h"
#include "loader/tdn/Conversion3DN.h"
#include "loader/tdn/FileMatrix.h"

namespace Loader {

namespace {

// B becomes inverse(K) B, both in column form; B is kept in file order.
Tolm::Matrix44 correctedBind(const Tolm::Matrix44& bind, const Tolm::Matrix44& inverseK) {
    return fileForm(inverseK * columnForm(bind));
}

// Two nodes whose clean-ups differ by no more than rounding can share one corrected mesh.
bool sameCorrection(const Tolm::Matrix44& a, const Tolm::Matrix44& b) {
    float largest = 1.0f;
    for (int i = 0; i < 16; ++i)
        largest = std::max({largest, std::fabs(a.data()[i]), std::fabs(b.data()[i])});
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a.data()[i] - b.data()[i]) > 1e-5f * largest)
            return false;
    return true;
}

// A mesh is corrected once, by the first node that shows it. Another node showing it with the
// same correction shares it; one with another correction gets a copy of the mesh corrected for
// it, as if the file had held one mesh per node.
class MeshCorrections {
public:
    explicit MeshCorrections(const Scene3DN& model) : variants_(model.meshes.size()) {
        originalBind_.reserve(model.meshes.size());
        for (const Scene3DN::Mesh& mesh : model.meshes)
            originalBind_.push_back(mesh.inverseBind);
    }

    // The mesh a node showing mesh should show once its matrices carry k.
    int32_t correct(Scene3DN& model, int32_t mesh, const Tolm::Matrix44& k, const Tolm::Matrix44& inverseK) {
        const auto original = static_cast<size_t>(mesh);
        std::vector<Variant>& made = variants_[original];
        for (const Variant& variant : made)
            if (sameCorrection(variant.correction, k))
                return variant.mesh;
        int32_t target = mesh;
        if (!made.empty()) {
            model.meshes.push_back(model.meshes[original]);
            target = static_cast<int32_t>(model.meshes.size() - 1);
        }
        model.meshes[static_cast<size_t>(target)].inverseBind = correctedBind(originalBind_[original], inverseK);
        made.push_back({k, target});
        return target;
    }

private:
    struct Variant {
        Tolm::Matrix44 correction;
        int32_t mesh = 0;
    };
    std::vector<std::vector<Variant>> variants_;  // per mesh of the file
    std::vector<Tolm::Matrix44> originalBind_;    // per mesh of the file
};

}  // namespace

void cleanFirstFrames(Scene3DN& model) {
    MeshCorrections meshes(model);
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
            node.mesh = meshes.correct(model, node.mesh, k, inverseK);
        if (node.bone != 0) {
            Tolm::Matrix44& bind = model.bones[static_cast<size_t>(node.bone)].inverseBind;
            bind = correctedBind(bind, inverseK);
        }
    }
}

}  // namespace Loader
