#pragma once
// Textures shared by name: asking twice for one file gives the same texture with one more
// reference, and the texture is released when the last user lets go. The map logs every load
// and release with the running total of texture memory it holds.
//
// Names: "[ABS]" + path is taken as it stands, anything else gets the root path in front
// (plain concatenation). Names come from data files, so a name that climbs out with ".." or
// that would open an absolute path is refused with a log line and yields null; the engine's
// own "[ABS]Engine/..." names are relative to the working directory and stay allowed.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "engine/core/Mutex.h"

namespace Tolm {
class IFile;
}

namespace Tolm_render {

class IRenderTexture;

class ITextureMap {
public:
    virtual ~ITextureMap() = default;
    // The texture of that name with one more reference, or null when it cannot be loaded.
    virtual IRenderTexture* getTexture(const char* name, int32_t loadFlags) = 0;
    virtual void releaseTexture(IRenderTexture* texture) = 0;
};

class TextureMap : public ITextureMap {
public:
    // Makes a texture from an open file with the load flags; null when it does not load.
    using TextureLoader = std::function<IRenderTexture*(Tolm::IFile* file, int32_t loadFlags)>;
    // Destroys a texture whose last reference went (the engine's: deferred release).
    using TextureReleaser = std::function<void(IRenderTexture* texture)>;

    // Loads through the device context and releases through the deferred-release queue.
    TextureMap();
    TextureMap(TextureLoader loader, TextureReleaser releaser);
    // Logs every texture still held ("Texture still in use: %s (%d)") at information level;
    // the textures themselves are not released.
    ~TextureMap() override;

    // The map the scene's models load their textures through.
    static TextureMap& instance();

    IRenderTexture* getTexture(const char* name, int32_t loadFlags) override;
    // The texture must have come from this map.
    void releaseTexture(IRenderTexture* texture) override;

    void setRootPath(const std::string& root);
    [[nodiscard]] std::string rootPath() const;
    [[nodiscard]] std::uint64_t bytesLoaded() const;
    // References held on a texture of this map; 0 when the map does not hold it.
    [[nodiscard]] int32_t referenceCount(IRenderTexture* texture) const;

    // The size a texture counts for: the larger of its memory and managed memory sizes.
    static std::uint64_t textureSize(IRenderTexture* texture);

protected:
    virtual IRenderTexture* load(Tolm::IFile* file, int32_t loadFlags);
    virtual void unload(IRenderTexture* texture);

private:
    struct Record {
        int32_t references = 0;
        std::string fullPath;
        std::string requestedName;
        int32_t loadFlags = 0;
    };

    mutable Tolm::Mutex mutex_;
    std::unordered_map<std::string, IRenderTexture*> byPath_;
    std::unordered_map<IRenderTexture*, Record> records_;
    std::uint64_t bytesLoaded_ = 0;
    std::string rootPath_;
    TextureLoader loader_;
    TextureReleaser releaser_;
};

}  // namespace Tolm_render
