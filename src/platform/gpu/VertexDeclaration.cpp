/*
 * Stores the vertex elements with their attribute locations and sets one mask bit per stream used:
 * streams 0 and 2 give 5.
 */
#include "platform/gpu/VertexDeclaration.h"

namespace Tolm::Gpu {

VertexDeclaration::VertexDeclaration(Device* device, std::vector<VertexElement> elements, std::vector<int> locations)
    : Resource(device), elements_(std::move(elements)), locations_(std::move(locations)) {
    for (const VertexElement& e : elements_) streamMask_ |= 1u << e.stream;
}

}  // namespace Tolm::Gpu
