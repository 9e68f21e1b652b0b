// Feeds arbitrary bytes through the whole 3DN loader: the container reader, the parser, every
// preparation step and the reporting, with a receiver that generates tangents for each mesh
// as the scene builder does.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/files/MemFile.h"
#include "loader/Tangents.h"
#include "loader/tdn/Loader3DN.h"

namespace {

// Answers the loader's callbacks with made-up handles and keeps nothing it is given; only meshes
// cause further work.
class Receiver : public Loader::ILoader::IOnLoad {
public:
    Loader::Handle onTexture(const Loader::TextureInfo*) override { return next(); }
    Loader::Handle onMaterial(const Loader::MaterialInfo*) override { return next(); }
    Loader::Handle onMesh(const Loader::MeshInfo* info) override {
        // The info is const, so the tangent pointer is set on a local copy, which shares the
        // loader's vertex arrays.
        Loader::MeshData mesh = info->data;
        // Checking the count first also keeps a negative one from turning into a huge size_t in
        // the allocation.
        if (mesh.positions && mesh.uv[0] && mesh.vertexCount > 0) {
            // One tangent per vertex, freed when the callback returns, so nothing may keep the
            // pointer.
            std::vector<Tolm::Vec3> tangents(static_cast<size_t>(mesh.vertexCount));
            mesh.tangents = tangents.data();
            (void)Loader::generateTangents(mesh);
        }
        return next();
    }
    void onAnimation(const Loader::AnimationInfo*) override {}
    void onGroup(const Loader::GroupInfo*) override {}
    Loader::Handle onLight(const Loader::LightInfo*) override { return next(); }
    Loader::Handle onObject(const Loader::ObjectInfo*) override { return next(); }
    Loader::Handle onBone(const Loader::BoneInfo*) override { return next(); }
    Loader::Handle onNode(const Loader::NodeInfo*) override { return next(); }
    Loader::Handle onEffect(const Loader::PropertyList*) override { return next(); }
    Loader::Handle onLayer(const Loader::LayerInfo*) override { return next(); }

private:
    // Handles are the numbers 1, 2, 3 and so on from one counter shared by all kinds, so none is
    // null or repeated within a load; they must not be dereferenced.
    Loader::Handle next() { return reinterpret_cast<Loader::Handle>(++count_); }
    uintptr_t count_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Inputs over 16 MiB are skipped, which also keeps the size within int32_t for the cast below.
    if (size > (1u << 24))
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    Tolm::MemFile file(bytes.data(), static_cast<int32_t>(bytes.size()), Tolm::kFileRead, "fuzz.3DN");
    Loader::Loader3DN loader(&file, 1, true, nullptr);
    Receiver receiver;
    (void)loader.load(&receiver);
    return 0;
}
