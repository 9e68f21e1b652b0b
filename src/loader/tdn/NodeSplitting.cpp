/*
 * Leaves a bone node with its bone alone: a mesh, camera or light it also holds moves to a new
 * child, which takes the same matrices and the node's name plus a suffix.
 */
#include <string>

#include "loader/tdn/Conversion3DN.h"

namespace Loader {

void splitNodes(Scene3DN& model) {
    // The list grows while it is walked; new children carry a single reference and so never
    // split again.
    for (size_t i = 1; i < model.nodes.size(); ++i) {
        if (model.nodes[i].bone == 0)
            continue;
        struct Moved {
            int32_t Scene3DN::Node::*reference;
            const char* suffix;
        };
        static constexpr Moved kMoved[] = {
            {&Scene3DN::Node::mesh, ".mesh"},
            {&Scene3DN::Node::camera, ".camera"},
            {&Scene3DN::Node::light, ".light"},
        };
        for (const Moved& moved : kMoved) {
            // Fetched again for each kind, because the push_back below may move the whole list.
            Scene3DN::Node& node = model.nodes[i];
            if (node.*moved.reference == 0)
                continue;
            Scene3DN::Node child;
            child.name = node.name + moved.suffix;
            child.parent = static_cast<int32_t>(i);
            child.matrices = node.matrices;
            child.*moved.reference = node.*moved.reference;
            node.*moved.reference = 0;
            // The size before the append is the index the child will get.
            node.children.push_back(static_cast<int32_t>(model.nodes.size()));
            model.nodes.push_back(std::move(child));
        }
    }
}

}  // namespace Loader
