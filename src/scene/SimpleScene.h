#pragma once
// One loaded model at run time: its nodes in the order the loader reported them, the
// textures, materials, meshes and skeletons they use, the layer names and the animation's
// frame rate and length. Built once on the background loader's thread, then read and drawn on
// the main thread; it has no lock.
#include <cstdint>
#include <string>
#include <vector>

#include "scene/SceneArena.h"
#include "scene/SceneNodes.h"
#include "scene/SceneResources.h"

namespace Tolm {
class IFile;
}

namespace Loader {
struct KeyReductionOptions;
}

namespace Tolm_render {
class ITextureMap;
}

namespace Tolm {

struct SceneOverride;

class SimpleScene {
public:
    enum LoadFlags : std::uint32_t {
        kKeepQueryGeometry = 1,
        kReportTextures = 2,
        kPrepareMaterials = 4,
    };

    // A material file to apply after loading, with the texture map its paths load through.
    struct MaterialSource {
        IFile* file = nullptr;
        Tolm_render::ITextureMap* textures = nullptr;
    };

    SimpleScene() = default;
    ~SimpleScene() { destroy(); }
    SimpleScene(const SimpleScene&) = delete;
    SimpleScene& operator=(const SimpleScene&) = delete;

    // Builds the scene from an open model file (read from position 0). False when the loader
    // fails; what was built until then stays until the scene is destroyed.
    bool load(IFile* file, const MaterialSource* materialSource, Loader::KeyReductionOptions* loaderOptions,
              std::uint32_t flags);
    // Applies a material file to the material entries of matching names.
    void applyMaterialFile(IFile* materialFile, Tolm_render::ITextureMap& textures);
    // Asks every material for its shader programs, then waits for them.
    void prepareMaterials();
    // Frees everything the scene holds; it is empty afterwards.
    void destroy();
    // Hands the nodes that layerMask shows to the frame collector: a null mask shows every
    // node, otherwise the character at a node's layer index must be '1'. Mesh objects and
    // lights are drawn; an effect node is queued once per frame however often it is drawn.
    void draw(const Matrix34& world, float time, const char* layerMask, const float colour[4],
              const SceneOverride* overrides, int overrideCount, const BlendSource* sources, int sourceCount);

    // Allocates a node of type T in the scene's arena and appends it to the node list.
    template <typename T>
    T* addNode() {
        T* node = new (arena.allocate(sizeof(T), alignof(T))) T();
        nodes.push_back(node);
        return node;
    }

    SceneArena arena;
    std::string name;
    std::vector<SceneTexture*> textures;
    std::vector<SceneMaterial*> materials;
    std::vector<SceneMesh*> meshes;
    std::vector<BoneSet*> skeletons;
    std::vector<SimpleScene_Internal::SimpleNode*> nodes;
    std::vector<std::string> layerNames;
    // Above 0 and finite, or 0 when the file gives a rate below 0, NaN or an infinity.
    float framesPerSecond = 30.0f;
    float frameCount = 0.0f;
};

}  // namespace Tolm
