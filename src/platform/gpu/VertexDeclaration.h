#pragma once
// A vertex declaration: the elements of up to eight streams. Each element feeds the shader
// attribute of its (usage, usage index) at a fixed location (ShaderPrelude.h lists them);
// offsets come from the declaration, strides from Device::setStreamSource.
#include <vector>

#include "platform/gpu/GpuTypes.h"
#include "platform/gpu/Resource.h"

namespace Tolm::Gpu {

class VertexDeclaration : public Resource {
public:
    // The elements without the end marker.
    const std::vector<VertexElement>& elements() const { return elements_; }

private:
    friend class Device;
    friend struct DeviceImpl;
    VertexDeclaration(Device* device, std::vector<VertexElement> elements, std::vector<int> locations);
    std::vector<VertexElement> elements_;
    std::vector<int> locations_;  // attribute location of each element
    uint32_t streamMask_ = 0;
};

}  // namespace Tolm::Gpu
