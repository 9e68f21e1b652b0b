#pragma once
// The engine's background loader: 3D objects, images, sounds and textures by path over the
// launcher's worker, and the renderer's texture map, so that material textures asked for while
// models are built load the same way. Objects and images are requested with their type (the
// ...As calls); any type with the load call the resource expects will do.
//
// Texture names: "[ABS]" + path is taken as it stands; any other name gets the data root in
// front, joined with no separator ("data" + "/textures/a.dds"). Names come from data files,
// so what the texture map refuses (an absolute path where it would be opened as it stands,
// or a ".." component) is refused here too, with a log line; "[ABS]Engine/..." stays allowed.
//
// Requests return at once; payloads fill on the worker. A path asked for as one kind of
// resource and then as another gives null the second time (logged), never a wrong type.
#include <cstdint>
#include <string>

#include "audio/manager/BackgroundSounds.h"
#include "bgloading/ImageResource.h"
#include "bgloading/ObjectResource.h"
#include "engine/bgloader/ZQ_BGLoader_base.h"
#include "render/materials/TextureMap.h"

class ZQ_BGLoader_tolm : public ZQ_BGLoader_base, public Tolm_render::ITextureMap, public Tolm::BackgroundSounds {
public:
    // Load classes of the game's requests.
    static constexpr int kObjectClass = 7;
    static constexpr int kImageClass = 8;
    static constexpr int kTextureClass = 8;
    static constexpr int kSoundClass = 9;

    ZQ_BGLoader_tolm() = default;
    // Stops the worker, then deletes the resources while the texture-map face that objects
    // give their textures back through still exists.
    ~ZQ_BGLoader_tolm() override;
    // Stops the worker and deletes the resources still held, at a normal exit while the image
    // manager and the texture map that their payloads give back into still exist.
    void stopAndDeleteResources() {
        stop();
        deleteResources();
    }
    // Stops the worker and deletes the images, textures and objects still held, so that their
    // device objects go before the device (the orderly exit). Sounds stay: the sound manager
    // that was handed them frees a sound the loader no longer holds itself.
    void deleteDeviceResources();

    // A 3D object of the path (object flags 5 with keepGeometry, else 4); queued loads get this
    // loader as their texture map, a load with kLoadNow none. Null only when the path is
    // already loading as another kind of resource.
    template <class Object>
    Object* loadObjectAs(const std::string& path, bool keepGeometry, int64_t key) {
        auto* resource = requestAs<ObjectResource<Object>>(
            path, key, ObjectFactory<Object>(keepGeometry ? 5 : 4, key == kLoadNow ? nullptr : this));
        return resource != nullptr ? &resource->object : nullptr;
    }
    // A 2D image of the path, with one mip level or with its full mip chain.
    template <class Image>
    Image* loadImageAs(const std::string& path, int64_t key) {
        return imageOf<Image>(path, kImageLoadFlags, key);
    }
    template <class Image>
    Image* loadMipmapImageAs(const std::string& path, int64_t key) {
        return imageOf<Image>(path, kMipmapImageLoadFlags, key);
    }

    // The sound of the path (empty until loaded, and for good when the load fails).
    Tolm::Sound_Buffer* loadSound(const std::string& path, int64_t key) override;
    void releaseSound(Tolm::Sound_Buffer*& sound) override { releasePayload(sound); }
    bool holdsSound(const Tolm::Sound_Buffer* sound) override;

    // The texture of the name, usable at once as its placeholder; key class 8. Null for a
    // refused name or when no renderer exists.
    Tolm_render::IRenderTexture* getTexture(const char* name, int32_t flags) override;
    // Releases the texture's resource; a texture the loader does not hold is ignored.
    void releaseTexture(Tolm_render::IRenderTexture* texture) override;

    // The path a texture name loads from; empty when the name is refused.
    static std::string texturePath(const std::string& name);

private:
    // The path's resource when it is of that type; otherwise the reference is given back and
    // the mix-up logged.
    template <class Type>
    Type* requestAs(const std::string& path, int64_t key, const ResourceFactory& factory) {
        Resource* resource = request(path, key, factory);
        if (resource == nullptr) return nullptr;
        auto* typed = dynamic_cast<Type*>(resource);
        if (typed == nullptr) {
            logTypeMismatch(path);
            release(resource);
        }
        return typed;
    }
    template <class Image>
    Image* imageOf(const std::string& path, int32_t flags, int64_t key) {
        auto* resource = requestAs<ImageResource<Image>>(path, key, ImageFactory<Image>(flags));
        return resource != nullptr ? &resource->image : nullptr;
    }
    static void logTypeMismatch(const std::string& path);
};
