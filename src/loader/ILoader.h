#pragma once
// A model loader reads one file and reports every element it finds to a receiver, which
// builds its own structures and hands back a handle for each element it created. Later
// records refer to earlier elements by those handles.
#include "loader/Handle.h"
#include "loader/Property.h"
#include "loader/Records.h"

namespace Loader {

class ILoader {
public:
    // The receiver. Records are valid only during the call. A record refers only to handles
    // returned earlier in the same load; a receiver may return null for any element, and
    // later records then carry null where they would refer to it.
    class IOnLoad {
    public:
        virtual ~IOnLoad() = default;
        // Scene-wide values. Ignored by default.
        virtual void onSceneInfo(const PropertyList* properties);
        virtual Handle onTexture(const TextureInfo* info) = 0;
        virtual Handle onMaterial(const MaterialInfo* info) = 0;
        virtual Handle onMesh(const MeshInfo* info) = 0;
        virtual void onAnimation(const AnimationInfo* info) = 0;
        virtual void onGroup(const GroupInfo* info) = 0;
        virtual Handle onLight(const LightInfo* info) = 0;
        virtual Handle onObject(const ObjectInfo* info) = 0;
        virtual Handle onBone(const BoneInfo* info) = 0;
        // Any other node; its "type" property tells the kind ("camera" for cameras).
        virtual Handle onNode(const NodeInfo* info) = 0;
        // A scene effect, named by its "fx_name" property.
        virtual Handle onEffect(const PropertyList* properties) = 0;
        virtual Handle onLayer(const LayerInfo* info) = 0;
        // A message about the data (NUL-terminated). Ignored by default.
        virtual void onLog(const char* message);
    };

    virtual ~ILoader() = default;
    // Reads the whole file given at construction and reports it. False when the file cannot
    // be turned into a scene; the receiver may have received some elements by then.
    // A loader is used once.
    [[nodiscard]] virtual bool load(IOnLoad* receiver) = 0;
};

}  // namespace Loader
