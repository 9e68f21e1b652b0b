/*
 * Shares textures by full path and counts their users. getTexture either adds a reference to a
 * loaded texture or opens and loads the file, and releaseTexture hands the texture to the releaser
 * when the last reference goes. Two maps, from path to texture and from texture to record, are
 * changed together under one mutex, which also covers the root path and the byte total.
 */
#include "render/materials/TextureMap.h"

#include <memory>

#include "engine/core/Log.h"
#include "engine/files/FileSystem.h"
#include "render/DX9Context.h"
#include "render/DeferredRelease.h"
#include "render/IRenderTexture.h"
#include "render/RenderTexture.h"
#include "render/shaders/EngineFiles.h"

namespace Tolm_render {

namespace {

// The length leaves out the terminating zero: sizeof gives 6, the prefix has 5 characters.
constexpr char kAbsolutePrefix[] = "[ABS]";
constexpr std::size_t kAbsolutePrefixLength = sizeof(kAbsolutePrefix) - 1;

}  // namespace

TextureMap::TextureMap()
    : TextureMap(
          [](Tolm::IFile* file, int32_t flags) -> IRenderTexture* {
              return dx9Context != nullptr ? dx9Context->createTextureFromFile(file, flags) : nullptr;
          },
          [](IRenderTexture* texture) { deferredRelease(texture); }) {}

TextureMap::TextureMap(TextureLoader loader, TextureReleaser releaser)
    : loader_(std::move(loader)), releaser_(std::move(releaser)) {}

// Textures that still have references are only reported here, not handed to the releaser.
TextureMap::~TextureMap() {
    for (const auto& [texture, record] : records_) {
        Tolm::logInfo(Tolm::engineLog, "Texture still in use: %s (%d)\n", record.fullPath.c_str(), record.references);
    }
}

TextureMap& TextureMap::instance() {
    static TextureMap map;
    return map;
}

// Takes the larger of the two sizes, not their sum, and treats a negative result as 0 so that it
// cannot wrap to a huge unsigned value.
std::uint64_t TextureMap::textureSize(IRenderTexture* texture) {
    const std::int64_t size = std::max(texture->memorySize(), texture->managedMemorySize());
    return size > 0 ? static_cast<std::uint64_t>(size) : 0;
}

IRenderTexture* TextureMap::getTexture(const char* name, int32_t loadFlags) {
    Tolm::MutexLock lock(mutex_);
    const std::string requested = name != nullptr ? name : "";
    const bool absolute = requested.compare(0, kAbsolutePrefixLength, kAbsolutePrefix) == 0;
    const std::string relative = absolute ? requested.substr(kAbsolutePrefixLength) : requested;
    if (!dataNameAllowed(relative, absolute || rootPath_.empty())) {
        Tolm::logError(Tolm::engineLog, "Texture name refused (outside the data folders): %s\n", requested.c_str());
        return nullptr;
    }
    // The root is joined without a separator, so it must bring its own. With root "data/", the
    // names "a.dds" and "[ABS]data/a.dds" both give "data/a.dds" and share one record.
    const std::string fullPath = absolute ? relative : rootPath_ + relative;

    const auto found = byPath_.find(fullPath);
    if (found != byPath_.end()) {
        // A texture already loaded is returned as it is; loadFlags matter only for the first load.
        ++records_[found->second].references;
        return found->second;
    }
    // The mutex stays held through opening and loading, so a second thread asking for the same
    // path waits and then finds the record. Failures are not recorded, and a later call tries the
    // file again.
    std::unique_ptr<Tolm::IFile> file(Tolm::FileSystem::instance().open(fullPath, Tolm::kFileRead));
    if (file == nullptr) return nullptr;
    IRenderTexture* texture = load(file.get(), loadFlags);
    if (texture != nullptr) {
        byPath_.emplace(fullPath, texture);
        records_.emplace(texture, Record{1, fullPath, requested, loadFlags});
    }
    return texture;
}

void TextureMap::releaseTexture(IRenderTexture* texture) {
    Tolm::MutexLock lock(mutex_);
    const auto found = records_.find(texture);
    // Null or a texture this map did not load has no record and is ignored.
    if (found == records_.end()) return;
    if (--found->second.references > 0) return;
    const std::uint64_t size = textureSize(texture);
    Tolm::logInfo(Tolm::engineLog, "Releasing %s (%dKB, %dKB total)\n", found->second.fullPath.c_str(),
                  static_cast<int>(size >> 10), static_cast<int>((bytesLoaded_ - size) >> 10));
    byPath_.erase(found->second.fullPath);
    records_.erase(found);
    unload(texture);
}

IRenderTexture* TextureMap::load(Tolm::IFile* file, int32_t loadFlags) {
    IRenderTexture* texture = loader_(file, loadFlags);
    if (texture == nullptr) return nullptr;
    const std::uint64_t size = textureSize(texture);
    bytesLoaded_ += size;
    Tolm::logInfo(Tolm::engineLog, "Loaded %s (%dKB, %dKB total)\n", file->name(), static_cast<int>(size >> 10),
                  static_cast<int>(bytesLoaded_ >> 10));
    return texture;
}

// Called with the mutex held, like load(). The size is read before the releaser gets the texture,
// and the subtraction is capped so the total stops at 0.
void TextureMap::unload(IRenderTexture* texture) {
    bytesLoaded_ -= std::min(bytesLoaded_, textureSize(texture));
    texture->refCount = 0;
    releaser_(texture);
}

// Affects later requests only: loaded textures stay filed under the full path they were opened
// with.
void TextureMap::setRootPath(const std::string& root) {
    Tolm::MutexLock lock(mutex_);
    rootPath_ = root;
}

std::string TextureMap::rootPath() const {
    Tolm::MutexLock lock(mutex_);
    return rootPath_;
}

std::uint64_t TextureMap::bytesLoaded() const {
    Tolm::MutexLock lock(mutex_);
    return bytesLoaded_;
}

int32_t TextureMap::referenceCount(IRenderTexture* texture) const {
    Tolm::MutexLock lock(mutex_);
    const auto found = records_.find(texture);
    return found == records_.end() ? 0 : found->second.references;
}

}  // namespace Tolm_render
