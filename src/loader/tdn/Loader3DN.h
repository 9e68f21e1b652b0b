#pragma once
// The loader for raw 3DN exporter files. The exporter writes its scene unprepared: triangle
// soups, world matrices per node and frame, bind poses not applied, bones that are also
// meshes. Every load converts it into what the runtime scene wants (see Conversion3DN.h)
// and then reports textures, materials, meshes, nodes, bone groups and layers in that order.
#include <cstdarg>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/files/IFile.h"
#include "engine/math/Matrix34.h"
#include "loader/ILoader.h"
#include "loader/tdn/BoneGroup.h"
#include "loader/tdn/KeyReductionOptions.h"
#include "loader/tdn/Scene3DN.h"

namespace Loader {

class Reporter3DN;

class Loader3DN final : public ILoader {
public:
    // file: positioned at the start of the 3DN data, not owned. optionWord: stored only.
    // loadTextures: when false no texture is reported. options: not owned, may be null
    // (no key reduction).
    Loader3DN(Tolm::IFile* file, int optionWord, bool loadTextures, KeyReductionOptions* options);
    ~Loader3DN() override;

    // Reads, converts and reports the file. False only when the file is truncated or its
    // counts cannot be real (nothing is reported then beyond the messages); data the steps
    // cannot use is skipped with a message through the receiver's onLog.
    [[nodiscard]] bool load(IOnLoad* receiver) override;

    // Formats a message (cut to 1,023 characters) and hands it to the receiver's onLog.
    void log(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    friend class Reporter3DN;

    // The reporting steps, defined with Reporter3DN: textures then materials; then nodes,
    // the bone groups and the layers.
    void reportTexturesAndMaterials();
    void reportNodesGroupsAndLayers();

    bool loadTextures_;
    Tolm::IFile* file_;
    KeyReductionOptions* options_;
    IOnLoad* receiver_ = nullptr;
    Scene3DN model_;
    std::unordered_map<int, Handle> materialHandles_;  // by material index
    std::unordered_map<int, Handle> textureHandles_;   // by texture-map index, non-null only
    std::unordered_map<int, Handle> objectHandles_;    // by mesh index
    int optionWord_;
    std::vector<Handle> boneHandles_;    // by bone index
    std::vector<bool> reported_;         // by node index
    std::vector<Handle> nodeHandles_;    // by node index, null until reported
    std::vector<BoneGroup> groups_;
    std::vector<int32_t> meshFlags_;           // by mesh index: MeshInfo flags
    std::vector<Tolm::Matrix34> meshDecode_;   // by mesh index
};

}  // namespace Loader
