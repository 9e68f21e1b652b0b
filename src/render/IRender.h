#pragma once
// The renderer interface: the one door through which the engine, the scene, the 2D layer and
// the game reach the graphics device. It creates every render resource, draws filled render
// queues into a window or a texture, presents and recovers from a lost device. Exactly one
// renderer exists, reached through getRender.
#include <cstdint>

#include "render/RenderConfig.h"
#include "render/RenderParams.h"

namespace Tolm {
class IFile;
}

namespace Loader {
struct MeshData;
}

namespace Tolm_render {

class IRenderMesh;
class IRenderTexture;
class Material;
struct MaterialDesc;
class RenderEffect;
class RenderQueue;
class RenderTexture;
class RenderWindow;

// Argument of IRender::createTexture: engine format, type (1 2D, 2 cube, 3 volume), flags,
// width, height.
struct TextureDesc {
    int32_t format = 0;
    int32_t type = 0;
    int32_t flags = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The capability record of getCaps; the renderer writes {1, 0, 1, 1, 1} into it on every call.
struct RenderCaps {
    uint8_t values[5];
};

class IRender {
public:
    virtual ~IRender() = default;
    virtual const Tolm::RenderParams& getParams() const = 0;
    // Deletes the frame pipeline and the device context.
    virtual void shutdown() = 0;
    // The next renderQueue draws into the window (the target texture is cleared) or into level
    // 0 or a cube face (0 to 5; -1 for a 2D texture) of the texture (the window is cleared).
    virtual void setTargetWindow(RenderWindow* window) = 0;
    virtual void setTargetTexture(RenderTexture* texture, int32_t face) = 0;
    virtual void renderQueue(RenderQueue* queue) = 0;
    virtual void present() = 0;
    // Index 0 the first window, 1 the second when there is one; null otherwise.
    virtual RenderWindow* getWindow(int32_t index) = 0;
    virtual int32_t reserved8(int32_t) { return 0; }
    // A new material read from the description (returned even when reading fails).
    virtual Material* createMaterial(const MaterialDesc& desc) = 0;
    // Texture load flags of a material parameter (8 for a gamma-coded one); base 0.
    virtual int32_t getTextureFlags(const MaterialDesc&, int32_t) { return 0; }
    // Null for a null file or a file that does not load; the caller keeps and closes the file.
    virtual IRenderTexture* createTextureFromFile(Tolm::IFile* file, int32_t flags) = 0;
    virtual IRenderTexture* createTexture(const TextureDesc& desc) = 0;
    // A new mesh built from the data; a build that fails is logged and the mesh is still
    // returned (it draws nothing useful), so callers always get a mesh.
    virtual IRenderMesh* createMesh(const Loader::MeshData& data) = 0;
    virtual RenderQueue* createRenderQueue() = 0;
    // The post effect of that name; base null.
    virtual RenderEffect* createEffect(const char*) { return nullptr; }
    virtual const RenderCaps* getCaps() = 0;
    // Bytes per pixel of an engine format (see engineBytesPerPixel).
    virtual int32_t bytesPerPixel(int32_t engineFormat) = 0;
    virtual void emptyHookA(int32_t) {}
    virtual bool alwaysTrueA() { return true; }
    virtual bool alwaysTrueB() { return true; }
    virtual void emptyHookB(int32_t, int32_t) {}
    virtual bool needsReset() { return false; }
    virtual void reset() {}
    // The device runner, before its first device call: takes the device that the factory made
    // on the main thread and let go.
    virtual void takeDeviceThread() {}

    // The configuration chosen at initialisation, read by the pipeline, the shader defines,
    // the render queue and the post effects.
    RenderConfig config;
};

// The renderer; null before it is created.
IRender* getRender();
// Installed by the renderer's factory (null to forget it).
void setRender(IRender* render);

}  // namespace Tolm_render
