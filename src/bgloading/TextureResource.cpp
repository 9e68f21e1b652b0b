/*
 * Makes the placeholder texture together with the resource and later reloads that same texture
 * object from the file, so a pointer handed out before the load stays the right one after it.
 */
#include "bgloading/TextureResource.h"

#include "render/DeferredRelease.h"
#include "render/IRender.h"
#include "render/IRenderTexture.h"

namespace {
constexpr int32_t kPlaceholderSize = 8;
constexpr int32_t kFormatA8R8G8B8 = 1;
}  // namespace

TextureResource::TextureResource(int32_t flags) {
    Tolm_render::IRender* render = Tolm_render::getRender();
    texture_ = render != nullptr ? render->createTexture({kFormatA8R8G8B8, Tolm_render::kTexture2D, flags,
                                                          kPlaceholderSize, kPlaceholderSize})
                                 : nullptr;
}

TextureResource::~TextureResource() { Tolm_render::deferredRelease(texture_); }

// A null texture or file is caught before the reload and reported as a failed load.
bool TextureResource::load(Tolm::IFile* file) { return texture_ != nullptr && file != nullptr && texture_->reload(file); }
