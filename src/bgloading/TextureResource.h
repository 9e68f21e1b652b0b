#pragma once
// A texture handed out before it is loaded: an 8 x 8 placeholder from the renderer, whose
// picture the load replaces in place from the file. A failed load keeps the placeholder.
// Without a renderer there is no texture (the payload is null).
#include <cstdint>

#include "engine/bgloader/ZQ_BGLoader_base.h"

namespace Tolm_render {
class IRenderTexture;
}

class TextureResource : public ZQ_BGLoader_base::Resource {
public:
    explicit TextureResource(int32_t flags);
    // The texture goes through the deferred-release queue (frames may still draw it).
    ~TextureResource() override;

    // The reload's result; false for a missing file.
    [[nodiscard]] bool load(Tolm::IFile* file) override;
    const void* payload() const override { return texture_; }
    Tolm_render::IRenderTexture* texture() const { return texture_; }

private:
    Tolm_render::IRenderTexture* texture_;
};

class TextureFactory : public ZQ_BGLoader_base::ResourceFactory {
public:
    explicit TextureFactory(int32_t flags) : flags_(flags) {}
    ZQ_BGLoader_base::Resource* create() const override { return new TextureResource(flags_); }

private:
    int32_t flags_;
};
