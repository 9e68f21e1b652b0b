#pragma once
// The receiver of the model loaders' callbacks: turns each reported element into the scene's
// texture and material entries, meshes, nodes, skeletons, tracks and layer names. Handles
// that later records name are checked against the kind of element they must be; a mismatch
// is logged and ignored, as is a key track holding NaN or an infinity or one whose listed
// frames do not pair with its keys; a bone's inverse bind matrix holding NaN or an infinity
// is the identity, and a camera's field of view or clip plane that is NaN or an infinity takes
// its default. A frame rate below 0, NaN or infinite is taken as 0.
#include "loader/ILoader.h"

namespace Tolm {

class SimpleScene;

namespace SimpleScene_Internal {

class SimpleLoader : public Loader::ILoader::IOnLoad {
public:
    SimpleLoader(SimpleScene* scene, bool keepGeometry) : scene_(scene), keepGeometry_(keepGeometry) {}

    void onSceneInfo(const Loader::PropertyList* properties) override;
    Loader::Handle onTexture(const Loader::TextureInfo* info) override;
    Loader::Handle onMaterial(const Loader::MaterialInfo* info) override;
    Loader::Handle onMesh(const Loader::MeshInfo* info) override;
    void onAnimation(const Loader::AnimationInfo* info) override;
    void onGroup(const Loader::GroupInfo* info) override;
    Loader::Handle onLight(const Loader::LightInfo* info) override;
    Loader::Handle onObject(const Loader::ObjectInfo* info) override;
    Loader::Handle onBone(const Loader::BoneInfo* info) override;
    Loader::Handle onNode(const Loader::NodeInfo* info) override;
    Loader::Handle onEffect(const Loader::PropertyList* properties) override;
    Loader::Handle onLayer(const Loader::LayerInfo* info) override;
    void onLog(const char* message) override;

private:
    template <typename T>
    T* addNode(const Loader::NodeInfo& info);

    SimpleScene* scene_;
    bool keepGeometry_;
};

}  // namespace SimpleScene_Internal

}  // namespace Tolm
