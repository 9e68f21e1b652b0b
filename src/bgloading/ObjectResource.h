#pragma once
// A 3D object loaded on the loader's thread with its object flags and the texture map its
// materials ask for their textures (the loader's own for queued loads; none for a load run at
// once on the requesting thread, which holds the path mutex). The object type is a parameter:
// it loads with load(IFile*, int flags, Tolm_render::ITextureMap*) -> bool.
#include <cstdint>

#include "engine/bgloader/ZQ_BGLoader_base.h"

namespace Tolm_render {
class ITextureMap;
}

template <class Object>
class ObjectResource : public ZQ_BGLoader_base::Resource {
public:
    ObjectResource(int32_t flags, Tolm_render::ITextureMap* textureMap) : flags(flags), textureMap(textureMap) {}

    [[nodiscard]] bool load(Tolm::IFile* file) override {
        return file != nullptr && object.load(file, flags, textureMap);
    }
    const void* payload() const override { return &object; }

    Object object;
    const int32_t flags;
    Tolm_render::ITextureMap* const textureMap;
};

template <class Object>
class ObjectFactory : public ZQ_BGLoader_base::ResourceFactory {
public:
    ObjectFactory(int32_t flags, Tolm_render::ITextureMap* textureMap) : flags_(flags), textureMap_(textureMap) {}
    ZQ_BGLoader_base::Resource* create() const override { return new ObjectResource<Object>(flags_, textureMap_); }

private:
    int32_t flags_;
    Tolm_render::ITextureMap* textureMap_;
};
