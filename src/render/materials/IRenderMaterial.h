#pragma once
// The material interface the renderer hands out (IRender::createMaterial).
#include <cstdint>

#include "render/RenderResource.h"

namespace Tolm_render {

struct MaterialDesc;
struct MaterialParam;

class IRenderMaterial : public IRenderResource<IRenderMaterial> {
public:
    virtual int32_t reservedA() { return 0; }
    virtual int32_t reservedB() { return 0; }
    // Copies every parameter value into out (when given) and returns their count.
    virtual int getParams(MaterialParam* out) = 0;
    // Rebuilds a description from the material.
    virtual void getDesc(MaterialDesc& desc) = 0;
    // Reads the material anew from a description; false leaves it invalid.
    virtual bool setDesc(const MaterialDesc& desc) = 0;
    // Fetch every variant the material allows ahead of its first draws.
    virtual void requestPrograms() = 0;
    virtual void resolvePrograms() = 0;
    virtual void preparePrograms() = 0;

    int64_t managedMemorySize() const override { return 0; }
    int64_t memorySize() const override { return 0; }
};

}  // namespace Tolm_render
