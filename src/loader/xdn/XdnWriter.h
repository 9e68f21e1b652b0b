#pragma once
// A receiver that writes every callback it gets as an XDN record, so that running any loader
// into it turns that model into an XDN file. The handles it returns are the element numbers
// of the records (1, 2, ...); records that refer to elements write those numbers back.
#include <cstdint>

#include "loader/ILoader.h"
#include "loader/xdn/ByteWriter.h"

namespace Tolm {
class IFile;
}

namespace Loader {

class XdnWriter final : public ILoader::IOnLoad {
public:
    // Writes the magic at once. out is not owned and must stay open until finish().
    explicit XdnWriter(Tolm::IFile* out);

    // Writes the end tag and whatever is still buffered. False when any write to the file
    // came up short (the file is then incomplete).
    [[nodiscard]] bool finish();

    void onSceneInfo(const PropertyList* properties) override;
    // A texture without data is written with size 0 and reads back as a null element, so the
    // writer returns null for it too.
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
    // Messages have no record in the format and are dropped.

private:
    // The next element number, written as the record's index and returned as its handle.
    std::int32_t beginElement(std::int32_t tag);
    static Handle handleOf(std::int32_t number);
    // The element number behind a handle this writer returned; 0 for null or a foreign handle.
    std::int32_t numberOf(Handle handle) const;

    void writeProperty(const Property& property);
    void writePropertyList(const PropertyList& list);
    void writeNodeHead(const NodeInfo& node);
    void writeReferences(const Array<Handle>& handles);
    template <typename T>
    void writeArray(const Array<T>& array);
    void flushIfFull();

    Tolm::IFile* out_;
    ByteWriter buffer_;
    std::int32_t nextNumber_ = 1;
    bool ok_ = true;
};

}  // namespace Loader
