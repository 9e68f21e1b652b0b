// An enemy type's named nodes as a controller poses them: the node's transforms at the
// controller's two times, mixed by its two weights.
#include "game/combat/EnemyType.h"
#include "game/combat/ai/AnimController.h"
#include "scene/object/Object.h"

namespace {

Tolm::Matrix34 blendedNode(Tolm::Object* model, int node, const AnimSnapshot& s) {
    if (!model || node < 0) return {};
    return Tolm::add(model->getNodeTransform(node, s.currentTime).scaled(s.currentWeight),
                     model->getNodeTransform(node, s.previousTime).scaled(s.previousWeight));
}

// Resolves a cached node index on first use; a model still loading is asked again later.
int resolvedNode(Tolm::Object* model, const std::string& name, int32_t& cached) {
    if (cached == -2 && model && model->isReady()) cached = model->findNode(name.c_str());
    return cached;
}

}  // namespace

Tolm::Matrix34 EnemyType::nodeMatrix(const std::string& nodeName, const AnimSnapshot& snapshot) const {
    return model ? blendedNode(model, model->findNode(nodeName.c_str()), snapshot) : Tolm::Matrix34();
}

Tolm::Matrix34 EnemyType::hitNodeMatrix(const AnimSnapshot& snapshot) {
    return blendedNode(model, resolvedNode(model, hitNodeName, hitNode), snapshot);
}

Tolm::Matrix34 EnemyType::warningNodeMatrix(const AnimSnapshot& snapshot) {
    return blendedNode(model, resolvedNode(model, warningNodeName, warningNode), snapshot);
}

Tolm::Matrix34 EnemyType::barNodeMatrix(const AnimSnapshot& snapshot) {
    return blendedNode(model, resolvedNode(model, barNodeName, barNode), snapshot);
}

Tolm::Matrix34 EnemyType::pointsNodeMatrix(const AnimSnapshot& snapshot) {
    return blendedNode(model, resolvedNode(model, pointsNodeName, pointsNode), snapshot);
}
