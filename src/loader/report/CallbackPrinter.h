#pragma once
// A receiver that turns every callback into one line of text, for people who make models
// (tolm-model dump) and for tests that compare whole callback sequences.
//
// Each element gets the number of the callback that created it, written "@N" (the handle
// returned is that number); references print the number of the element they name, "@0" for
// null and "@?" for a handle this printer never returned. Floats print with nine significant
// digits, so equal lines mean equal values. Arrays print their length and a 32-bit FNV-1a hash
// of their bytes, and their values as well when they hold at most four elements; empty key
// arrays of an animation are left out.
#include <cstdint>
#include <string>
#include <vector>

#include "loader/ILoader.h"

namespace Loader {

class CallbackPrinter final : public ILoader::IOnLoad {
public:
    // The lines so far, one per callback, without line ends.
    const std::vector<std::string>& lines() const { return lines_; }

    void onSceneInfo(const PropertyList* properties) override;
    Handle onTexture(const TextureInfo* info) override;
    Handle onMaterial(const MaterialInfo* info) override;
    Handle onMesh(const MeshInfo* info) override;
    void onAnimation(const AnimationInfo* info) override;
    void onGroup(const GroupInfo* info) override;
    Handle onLight(const LightInfo* info) override;
    Handle onObject(const ObjectInfo* info) override;
    Handle onBone(const BoneInfo* info) override;
    Handle onNode(const NodeInfo* info) override;
    Handle onEffect(const PropertyList* properties) override;
    Handle onLayer(const LayerInfo* info) override;
    void onLog(const char* message) override;

private:
    Handle element(std::string line);

    std::vector<std::string> lines_;
    std::uintptr_t elements_ = 0;
};

}  // namespace Loader
