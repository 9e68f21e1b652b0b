/*
 * Turns sound and texture requests into typed resources of the background loader and takes them
 * back by payload pointer. A texture name is first resolved by texturePath and then requested
 * under the resulting path, so two names that give one path share a resource. Teardown stops the
 * worker before it deletes resources.
 */
#include "bgloading/ZQ_BGLoader_tolm.h"

#include "bgloading/DataRoot.h"
#include "bgloading/SoundResource.h"
#include "bgloading/TextureResource.h"
#include "engine/core/Log.h"
#include "render/shaders/EngineFiles.h"

namespace {
constexpr char kAbsolutePrefix[] = "[ABS]";
// sizeof counts the terminating NUL, so this is 6 - 1 = 5 characters.
constexpr size_t kAbsolutePrefixLength = sizeof kAbsolutePrefix - 1;
}  // namespace

ZQ_BGLoader_tolm::~ZQ_BGLoader_tolm() {
    stop();
    // Objects give their textures back through this loader's texture-map face.
    deleteResources();
    // Unregisters only itself: another loader registered in the meantime stays in place.
    if (Tolm::backgroundSounds() == this) Tolm::setBackgroundSounds(nullptr);
}

void ZQ_BGLoader_tolm::deleteDeviceResources() {
    stop();
    // The predicate picks what is kept, here the sounds.
    deleteResourcesExcept(
        [](const Resource& resource) { return dynamic_cast<const SoundResource*>(&resource) != nullptr; });
}

void ZQ_BGLoader_tolm::logTypeMismatch(const std::string& path) {
    Tolm::logError(Tolm::engineLog, "%s is already loading as another kind of resource\n", path.c_str());
}

Tolm::Sound_Buffer* ZQ_BGLoader_tolm::loadSound(const std::string& path, int64_t key) {
    SoundResource* resource = requestAs<SoundResource>(path, key, SoundFactory());
    return resource != nullptr ? &resource->sound : nullptr;
}

bool ZQ_BGLoader_tolm::holdsSound(const Tolm::Sound_Buffer* sound) {
    Tolm::MutexLock lock(pathMutex());
    return sound != nullptr && findPayloadLocked(sound) != nullptr;
}

std::string ZQ_BGLoader_tolm::texturePath(const std::string& name) {
    // A name shorter than the prefix simply compares unequal, so the substr below runs only when
    // all five characters are there.
    const bool absolute = name.compare(0, kAbsolutePrefixLength, kAbsolutePrefix) == 0;
    const std::string relative = absolute ? name.substr(kAbsolutePrefixLength) : name;
    const std::string root = absolute ? std::string() : Tolm::dataRoot();
    // With an empty root the joined path is the bare name, so it is checked by the same rule as an
    // "[ABS]" name.
    if (!Tolm_render::dataNameAllowed(relative, absolute || root.empty())) {
        Tolm::logError(Tolm::engineLog, "Texture name refused (outside the data folders): %s\n", name.c_str());
        return {};
    }
    return root + relative;
}

Tolm_render::IRenderTexture* ZQ_BGLoader_tolm::getTexture(const char* name, int32_t flags) {
    const std::string path = texturePath(name != nullptr ? name : "");
    if (path.empty()) return nullptr;
    TextureResource* resource =
        requestAs<TextureResource>(path, priorityKey(path.c_str(), kTextureClass), TextureFactory(flags));
    if (resource == nullptr) return nullptr;
    if (resource->texture() == nullptr) {
        // No renderer to make the placeholder: nothing to hand out, so nothing to hold.
        release(resource);
        return nullptr;
    }
    return resource->texture();
}

void ZQ_BGLoader_tolm::releaseTexture(Tolm_render::IRenderTexture* texture) { releasePayload(texture); }
