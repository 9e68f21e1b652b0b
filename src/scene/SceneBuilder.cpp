/*
 * Turns loader records into scene elements: the callbacks add to scene_ and mostly return a handle
 * through which later records reach the element. Order therefore matters: textures come before the
 * materials that show them, meshes and materials before objects, parents before children, and
 * nodes before the animations and skeletons that name them. Handles are resolved by checkedHandle
 * or elementProperty, which give null for a wrong kind. Key tracks must pass usableKeys before
 * they replace existing keys. The renderer is optional: without one the scene still gets its
 * entries, but no render meshes, materials or effects.
 */
#include "scene/SceneBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

#include "engine/core/Log.h"
#include "engine/math/PositiveFinite.h"
#include "engine/math/StretchBound.h"
#include "loader/Tangents.h"
#include "render/IRender.h"
#include "render/IRenderMesh.h"
#include "render/effects/RenderEffect.h"
#include "render/materials/MaterialDesc.h"
#include "render/shaders/NamePool.h"
#include "scene/KeySampling.h"
#include "scene/SimpleScene.h"

namespace Tolm::SimpleScene_Internal {

namespace {

using Loader::PropertyType;

// False when there is no renderer, so onMaterial then names mat_Common.fx.
bool renderModeFour() {
    Tolm_render::IRender* render = Tolm_render::getRender();
    return render && render->getParams().renderMode == 4;
}

// A property of another type counts as missing. The result may point into the list, so callers
// that keep the text copy it into a string.
const char* textProperty(const Loader::PropertyList& list, const char* name, const char* fallback) {
    const Loader::Property* property = list.find(name);
    return property && property->type == PropertyType::Text ? property->text() : fallback;
}

// Unlike textProperty this does not look at the type; only a missing property gives the fallback,
// and the number may still be NaN or infinite, which callers check.
float floatProperty(const Loader::PropertyList& list, const char* name, float fallback) {
    const Loader::Property* property = list.find(name);
    return property ? property->floatValue() : fallback;
}

// The element an Element property names, when it is of kind T.
template <typename T>
T* elementProperty(const Loader::PropertyList& list, const char* name, const char* what) {
    // A missing property, one of another type and a null handle all give null silently; only a
    // handle to the wrong kind of element is logged.
    const Loader::Property* property = list.find(name);
    if (!property || property->type != PropertyType::Element || !property->handle()) return nullptr;
    T* element = elementFromHandle<T>(property->handle());
    if (!element) logWarning(engineLog, "LOADER: %s \"%s\" is not a %s; ignored\n", name, property->name, what);
    return element;
}

// A null handle is an absent reference and passes without a log line, so callers must handle null
// in both cases.
template <typename T>
T* checkedHandle(Loader::Handle handle, const char* what) {
    if (!handle) return nullptr;
    T* element = elementFromHandle<T>(handle);
    if (!element) logWarning(engineLog, "LOADER: a record names an element that is not a %s; ignored\n", what);
    return element;
}

template <typename T>
std::vector<T> copyArray(const Loader::Array<T>& array) {
    return std::vector<T>(array.begin(), array.end());
}

// One overload per key type lets usableKeys test any track with the same loop; the vector forms
// end in this float one.
bool finiteKey(float value) { return std::isfinite(value); }
bool finiteKey(const Vec3& v) { return finiteKey(v.x) && finiteKey(v.y) && finiteKey(v.z); }
bool finiteKey(const Vec4& v) { return finiteKey(v.x) && finiteKey(v.y) && finiteKey(v.z) && finiteKey(v.w); }
bool finiteKey(const Quat& q) { return finiteKey(q.w) && finiteKey(q.x) && finiteKey(q.y) && finiteKey(q.z); }

// A key of NaN or an infinity would put NaN into every transform, bound, bone, colour or
// projection sampled near it, so a track holding one is not taken.
template <typename Key>
bool usableKeys(const Loader::Array<Key>& keys, const char* owner, const char* track) {
    // No keys means the record does not carry this track, which is not worth a warning. Callers
    // treat false as "leave the present keys alone", so a node keeps its rest transform.
    if (keys.empty()) return false;
    for (const Key& key : keys) {
        if (finiteKey(key)) continue;
        logWarning(engineLog, "LOADER: %s keys of %s hold NaN or an infinity; track dropped\n", track, owner);
        return false;
    }
    return true;
}

// Replaces one node track when the record has keys for it; keys and frames go together, and
// listed frames that do not pair with the keys drop the record's track.
template <typename Key>
void replaceTrack(std::vector<Key>& keys, std::vector<std::uint16_t>& frames, const Loader::Array<Key>& newKeys,
                  const Loader::Array<std::uint16_t>& newFrames, const char* nodeName, const char* track) {
    // Both checks come before either assignment, so a rejected track leaves the old keys with the
    // old frames and never mixes the two.
    if (!usableKeys(newKeys, nodeName, track)) return;
    const std::span<const std::uint16_t> listed(newFrames.begin(), newFrames.end());
    if (!validKeyFrames(static_cast<std::size_t>(newKeys.size()), listed)) {
        logWarning(engineLog, "LOADER: %s keys of %s do not pair with their frames; track dropped\n", track,
                   nodeName);
        return;
    }
    keys = copyArray(newKeys);
    frames.assign(listed.begin(), listed.end());
}

// Truncation of a bone index that cannot overflow: NaNs and values beyond int range give -1.
int boneIndex(float value) {
    // The condition is written as a negated range test so that NaN, which fails both comparisons,
    // lands here too. Truncation goes towards zero: 2.9 gives 2 and -0.5 gives 0, while -1.0 gives
    // -1.
    if (!(value > -1.0f && value < static_cast<float>(std::numeric_limits<int>::max()))) return -1;
    return static_cast<int>(value);
}

}  // namespace

template <typename T>
T* SimpleLoader::addNode(const Loader::NodeInfo& info) {
    T* node = scene_->addNode<T>();
    // Without the property the node keeps the layer it was constructed with.
    if (const Loader::Property* layer = info.properties.find("layer")) node->layer = layer->intValue();
    node->name = textProperty(info.properties, "name", "NULL");
    // The handle is resolved at once, so the parent must have been reported before its children. A
    // wrong or missing one leaves the node without a parent.
    node->parent = elementProperty<SimpleNode>(info.properties, "parent", "node");
    // The rest transform is the first key of each track: a part of it that is NaN or infinite
    // takes its identity value instead.
    const bool translationUsable = finiteKey(info.translation);
    const bool scaleUsable = finiteKey(info.scale);
    const bool rotationUsable = finiteKey(info.rotation);
    if (!translationUsable || !scaleUsable || !rotationUsable) {
        logWarning(engineLog, "LOADER: the rest transform of %s holds NaN or an infinity; that part is left out\n",
                   node->name.c_str());
    }
    // Each part is replaced separately: a NaN rotation becomes the identity while a finite
    // translation and scale are kept.
    node->setRestTransform(translationUsable ? info.translation : Vec3{}, scaleUsable ? info.scale : 1.0f,
                           rotationUsable ? info.rotation : Quat{});
    return node;
}

void SimpleLoader::onSceneInfo(const Loader::PropertyList* properties) {
    // Every clock that plays the model multiplies by its rate: a rate below 0 runs them backwards
    // and NaN or an infinity makes them NaN. Such a model stands at frame 0, as one of rate 0.
    const float rate = floatProperty(*properties, "fps_3dn", 30.0f);
    // A missing rate is 30. A rate of 24 is kept, -24 becomes 0 and is logged, and 0 stays 0
    // without a warning.
    scene_->framesPerSecond = Tolm::positiveFiniteOr(rate, 0.0f);
    // Negated equality rather than != in spirit: NaN equals nothing, so a NaN rate is reported
    // along with negative and infinite ones.
    if (!(rate == scene_->framesPerSecond)) {
        logWarning(engineLog, "LOADER: %s: a frame rate of %g is not one; the model stands at frame 0\n",
                   scene_->name.c_str(), static_cast<double>(rate));
    }
    scene_->frameCount = floatProperty(*properties, "frames_3dn", 1.0f);
}

Loader::Handle SimpleLoader::onTexture(const Loader::TextureInfo* info) {
    // Materials that name this texture then hold a null handle and keep the parameter without a
    // texture.
    if (info->size <= 0 || !info->data) return nullptr;
    auto* texture = new SceneTexture();
    // The bytes are copied here but no render texture is requested yet; onMaterial does that,
    // since the flags depend on the material that uses it.
    texture->bytes.assign(info->data, info->data + info->size);
    texture->name = textProperty(info->properties, "name", "NULL");
    scene_->textures.push_back(texture);
    return toHandle(texture);
}

Loader::Handle SimpleLoader::onMaterial(const Loader::MaterialInfo* info) {
    Tolm_render::IRender* render = Tolm_render::getRender();
    auto* entry = new SceneMaterial();
    entry->scene = scene_;
    // The entry joins the scene even if no render material can be made, so objects can still refer
    // to it by handle.
    scene_->materials.push_back(entry);

    Tolm_render::MaterialDesc desc;
    // The default shader goes in first. A text property called "shader" in the record is appended
    // later as a second entry and does not overwrite this one.
    desc.properties.emplace_back("shader", renderModeFour() ? "tolm_3d_emu_3ds.fx" : "mat_Common.fx");
    for (const Loader::Property& property : info->textures) {
        if (property.type != PropertyType::Float4 && property.type != PropertyType::Element) continue;
        Tolm_render::MaterialParam param;
        param.name = Tolm_render::renderNamePool().intern(property.name);
        if (property.type == PropertyType::Float4) {
            for (int i = 0; i < 4; ++i) param.vector[i] = property.floatAt(i);
            desc.params.push_back(param);
            continue;
        }
        param.type = Tolm_render::MaterialParam::kTexture;
        // The parameter is added before its texture is known, because getTextureFlags takes desc
        // and the index of the parameter in it. With no texture or no renderer it stays in the
        // list with its texture unset.
        desc.params.push_back(param);
        SceneTexture* texture = checkedHandle<SceneTexture>(property.handle(), "texture");
        if (!texture || !render) continue;
        const int32_t flags = render->getTextureFlags(desc, static_cast<int32_t>(desc.params.size() - 1));
        // Written through back(), since param was already copied into the list.
        desc.params.back().texture.texture = texture->getTexture(flags);
    }
    for (const Loader::Property& property : info->properties) {
        if (property.type != PropertyType::Text) continue;
        desc.properties.emplace_back(property.name, property.text());
        // The name also goes to the renderer as a property; the copy in entry is the one
        // onAnimation puts in its warnings.
        if (std::strcmp(property.name, "name") == 0) entry->name = property.text();
    }
    if (render) entry->material = render->createMaterial(desc);
    return toHandle(entry);
}

Loader::Handle SimpleLoader::onMesh(const Loader::MeshInfo* info) {
    // info is const, so the vertex count, parts and tangents are corrected in this copy, and
    // everything below must read data instead of info->data.
    Loader::MeshData data = info->data;
    if (data.vertexCount < 0) data.vertexCount = 0;

    // Triangles naming a vertex the mesh lacks are dropped before anything reads them.
    std::vector<std::vector<int32_t>> keptIndices;
    std::vector<Loader::MeshPart> parts;
    const int partCount = data.parts && data.partCount > 0 ? data.partCount : 0;
    // parts will point into keptIndices, so both vectors have to live until createMesh and
    // QueryGeometry::create have run. They end with this call.
    keptIndices.resize(static_cast<std::size_t>(partCount));
    parts.resize(static_cast<std::size_t>(partCount));
    int dropped = 0;
    for (int p = 0; p < partCount; ++p) {
        const Loader::MeshPart& source = data.parts[p];
        std::vector<int32_t>& kept = keptIndices[static_cast<std::size_t>(p)];
        // Rounds down to whole triangles: 8 indices give 6, and the last 2 are ignored without
        // being counted as dropped.
        const int count = source.indices && source.count > 0 ? source.count - source.count % 3 : 0;
        kept.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; i += 3) {
            const int32_t* tri = source.indices + i;
            if (tri[0] < 0 || tri[1] < 0 || tri[2] < 0 || tri[0] >= data.vertexCount || tri[1] >= data.vertexCount ||
                tri[2] >= data.vertexCount) {
                ++dropped;
                continue;
            }
            kept.insert(kept.end(), tri, tri + 3);
        }
        // A part that lost all its triangles stays as an empty one. Removing it would shift the
        // later parts against the materials that onObject assigns by part number.
        parts[static_cast<std::size_t>(p)] = {kept.data(), static_cast<int32_t>(kept.size())};
    }
    if (dropped > 0) {
        logWarning(engineLog, "LOADER: %s: %d triangles name vertices beyond the mesh's %d; dropped\n",
                   textProperty(info->properties, "name", "mesh"), dropped, data.vertexCount);
    }
    data.parts = parts.data();
    data.partCount = partCount;

    std::vector<Vec3> tangents;
    // Tangents the loader supplies are kept. Generation needs positions and the first texture
    // coordinates, and it comes after the index filter, so it only meets vertices that exist. It
    // must also precede createMesh, which receives the result through data.
    if (data.positions && data.uv[0] && !data.tangents && data.vertexCount > 0) {
        tangents.resize(static_cast<std::size_t>(data.vertexCount));
        data.tangents = tangents.data();
        Loader::generateTangents(data);
    }

    auto* mesh = new SceneMesh();
    scene_->meshes.push_back(mesh);
    mesh->decode = info->decode;
    mesh->partCount = partCount;
    if (Tolm_render::IRender* render = Tolm_render::getRender()) mesh->renderMesh = render->createMesh(data);

    if (keepGeometry_) {
        std::vector<const int32_t*> indexArrays;
        std::vector<int32_t> indexCounts;
        // Uses the filtered parts, so the query geometry has the same triangles and part numbers
        // as the render mesh.
        for (const Loader::MeshPart& part : parts) {
            indexArrays.push_back(part.indices);
            indexCounts.push_back(part.count);
        }
        mesh->queryGeometry = QueryGeometry::create(data.positions, data.vertexCount, indexArrays.data(),
                                                    indexCounts.data(), partCount, info->decode);
    }

    mesh->skinned = data.boneIndices != nullptr && data.bonesPerVertex > 0;
    if (mesh->skinned && data.vertexCount > 0) {
        // The root is the lowest bone index above 0, unless the first index is already lower.
        // Indices 5, 3, 0, 7 give 3: the 0 is passed over. If the first index is 0 or unusable
        // (-1), nothing can replace it, and onGroup later reports a -1.
        int root = boneIndex(data.boneIndices[0]);
        // Both factors are widened before multiplying, so a large mesh does not overflow int.
        const std::size_t total = static_cast<std::size_t>(data.vertexCount) * static_cast<std::size_t>(data.bonesPerVertex);
        for (std::size_t i = 0; i < total; ++i) {
            const int index = boneIndex(data.boneIndices[i]);
            if (index > 0 && index < root) root = index;
        }
        mesh->rootBone = root;
    }

    // The positions may be packed into the unit cube; the sphere is kept in the object's space,
    // where the decode matrix scales them back.
    mesh->sphere = Sphere::fromPoints(data.positions, data.vertexCount);
    mesh->sphere.centre = info->decode.transformPoint(mesh->sphere.centre);
    const Matrix34& decode = info->decode;
    mesh->sphere.radius *= stretchBound(decode);
    return toHandle(mesh);
}

void SimpleLoader::onAnimation(const Loader::AnimationInfo* info) {
    // An animation without a target has nothing to change and is skipped silently.
    if (!info->target) return;
    using Kind = Loader::AnimationInfo::Kind;
    if (info->kind == Kind::kMaterial) {
        SceneMaterial* material = checkedHandle<SceneMaterial>(info->target, "material");
        // Materials take only this one track; the node tracks of such a record are not read.
        if (material && usableKeys(info->textureTransformKeys, material->name.c_str(), "texture transform")) {
            material->textureTransformKeys = copyArray(info->textureTransformKeys);
        }
        return;
    }
    SimpleNode* node = checkedHandle<SimpleNode>(info->target, "node");
    if (!node) return;
    // Zero stands for the remaining kinds: they may target a node of any type and bring only the
    // three transform tracks.
    const int wanted = info->kind == Kind::kObject ? kObjectNode
                       : info->kind == Kind::kCamera ? kCameraNode
                       : info->kind == Kind::kLight  ? kLightNode
                                                     : 0;
    // checkedHandle accepts any node type here, so this test is what makes the static_casts in the
    // switch below valid.
    if (wanted != 0 && node->getType() != wanted) {
        logWarning(engineLog, "LOADER: animation of kind %d names %s, a node of type %d; ignored\n", info->kind,
                   node->name.c_str(), node->getType());
        return;
    }
    // Translation keys decide whether the transform tracks are looked at: without them scale and
    // rotation keys are not applied either. Within the block each track is accepted or dropped on
    // its own.
    if (!info->translationKeys.empty()) {
        replaceTrack(node->scaleKeys, node->scaleFrames, info->scaleKeys, info->scaleFrames, node->name.c_str(),
                     "scale");
        replaceTrack(node->translationKeys, node->translationFrames, info->translationKeys, info->translationFrames,
                     node->name.c_str(), "translation");
        replaceTrack(node->rotationKeys, node->rotationFrames, info->rotationKeys, info->rotationFrames,
                     node->name.c_str(), "rotation");
        // Comes after the replacements, so that transforms worked out from the former keys are not
        // used with the new ones.
        node->forgetTransforms();
    }
    // These tracks do not depend on the transform keys: a record with only colour or visibility
    // keys still takes effect.
    switch (wanted) {
    case kObjectNode: {
        auto* object = static_cast<SimpleObject*>(node);
        if (usableKeys(info->colorKeys, node->name.c_str(), "colour")) object->colourKeys = copyArray(info->colorKeys);
        if (usableKeys(info->visibilityKeys, node->name.c_str(), "visibility")) {
            object->visibilityKeys = copyArray(info->visibilityKeys);
        }
        break;
    }
    case kCameraNode:
        if (usableKeys(info->fovKeys, node->name.c_str(), "field of view")) {
            static_cast<SimpleCamera*>(node)->fovKeys = copyArray(info->fovKeys);
        }
        break;
    case kLightNode:
        if (usableKeys(info->colorKeys, node->name.c_str(), "colour")) {
            static_cast<SimpleLight*>(node)->colourKeys = copyArray(info->colorKeys);
        }
        break;
    default:
        break;
    }
}

void SimpleLoader::onGroup(const Loader::GroupInfo* info) {
    // The bones are gathered in full before the BoneSet is made, so one bad handle leaves no
    // partial skeleton in the scene. A bad bone cannot just be skipped, because meshes name bones
    // by position in this list.
    std::vector<SimpleBone*> bones;
    for (Loader::Handle handle : info->bones) {
        SimpleNode* node = checkedHandle<SimpleNode>(handle, "bone");
        if (!node || node->getType() != kBoneNode) {
            logWarning(engineLog, "LOADER: a skeleton names something that is not a bone; skeleton ignored\n");
            return;
        }
        bones.push_back(static_cast<SimpleBone*>(node));
    }
    auto* skeleton = new BoneSet();
    skeleton->bones = std::move(bones);
    // Taken before push_back, so it equals the skeleton's own position: 0 for the first.
    skeleton->index = static_cast<int32_t>(scene_->skeletons.size());
    scene_->skeletons.push_back(skeleton);
    for (Loader::Handle handle : info->objects) {
        SimpleNode* node = checkedHandle<SimpleNode>(handle, "object");
        if (!node || node->getType() != kObjectNode) {
            // A null node is not logged here, as checkedHandle has already reported a wrong kind.
            // Other objects of the group are still processed.
            if (node) logWarning(engineLog, "LOADER: %s is not a mesh object; not skinned\n", node->name.c_str());
            continue;
        }
        auto* object = static_cast<SimpleObject*>(node);
        // Set even if the root bone check below fails; that check only logs. The object's mesh
        // must already be assigned, so objects are reported before their group.
        object->skeleton = skeleton;
        // Such an object is placed by its world matrix alone (boneTransform gives the identity).
        if (object->mesh && (object->mesh->rootBone < 0 ||
                             static_cast<std::size_t>(object->mesh->rootBone) >= skeleton->bones.size())) {
            logWarning(engineLog, "LOADER: %s: root bone %d lies beyond its skeleton's %d bones\n",
                       object->name.c_str(), object->mesh->rootBone, static_cast<int>(skeleton->bones.size()));
        }
    }
}

Loader::Handle SimpleLoader::onLight(const Loader::LightInfo* info) {
    auto* light = addNode<SimpleLight>(*info);
    light->light = info->light;
    // Replaces whatever intensity the record carried.
    light->light.intensity = 1.0f;
    return toHandle(light);
}

Loader::Handle SimpleLoader::onObject(const Loader::ObjectInfo* info) {
    auto* object = addNode<SimpleObject>(*info);
    object->scene = scene_;
    object->mesh = checkedHandle<SceneMesh>(info->mesh, "mesh");
    // One entry per mesh part, whatever the record lists.
    const int parts = object->mesh ? object->mesh->partCount : info->materials.size();
    // A mesh of 3 parts with 2 listed materials leaves the third null; with 5 listed, the last 2
    // are ignored. Without a mesh the list sets the length.
    object->partMaterials.assign(static_cast<std::size_t>(parts), nullptr);
    for (int i = 0; i < parts && i < info->materials.size(); ++i) {
        object->partMaterials[static_cast<std::size_t>(i)] = checkedHandle<SceneMaterial>(info->materials[i], "material");
    }
    // The longer prefix must be tested first, since "!billboard_z" also starts with "!billboard"
    // and would otherwise lose its Z flag.
    if (object->name.starts_with("!billboard_z")) {
        object->billboard = object->billboardAboutZ = true;
    } else if (object->name.starts_with("!billboard")) {
        object->billboard = true;
    }
    return toHandle(object);
}

Loader::Handle SimpleLoader::onBone(const Loader::BoneInfo* info) {
    auto* bone = addNode<SimpleBone>(*info);
    const float* bind = info->inverseBind.data();
    // One bad value among the 12 rejects the whole matrix, and the bone keeps the one it was
    // constructed with.
    if (std::all_of(bind, bind + 12, [](float value) { return std::isfinite(value); })) {
        bone->inverseBind = info->inverseBind;
    } else {
        // Every bone matrix of a palette and the bounds of its mesh go through this one.
        logWarning(engineLog, "LOADER: the inverse bind matrix of bone %s holds NaN or an infinity; identity used\n",
                   bone->name.c_str());
    }
    return toHandle(bone);
}

Loader::Handle SimpleLoader::onNode(const Loader::NodeInfo* info) {
    // A missing type reads as an empty string, so the node becomes a plain one.
    if (std::strcmp(textProperty(info->properties, "type", ""), "camera") != 0) {
        return toHandle(addNode<SimpleNode>(*info));
    }
    auto* camera = addNode<SimpleCamera>(*info);
    // The field of view becomes the projection of every view placed by this camera: a number
    // that is NaN or an infinity takes the default, as a missing one does.
    const auto cameraValue = [&](const char* name, float fallback) {
        // The same fallback serves twice: floatProperty returns it for a missing value, and the
        // line at the end returns it for one that is not finite.
        const float value = floatProperty(info->properties, name, fallback);
        if (std::isfinite(value)) return value;
        logWarning(engineLog, "LOADER: camera %s: %s is NaN or an infinity; %g used\n", camera->name.c_str(), name,
                   static_cast<double>(fallback));
        return fallback;
    };
    camera->fovy = cameraValue("fovy", 90.0f);
    camera->zNear = cameraValue("znear", 0.25f);
    camera->zFar = cameraValue("zfar", 3500.0f);
    return toHandle(camera);
}

Loader::Handle SimpleLoader::onEffect(const Loader::PropertyList* properties) {
    // Effect nodes do not go through the loader's own addNode: only the layer is read, and name
    // and parent keep their constructed values.
    auto* node = scene_->addNode<SimpleEffect>();
    if (const Loader::Property* layer = properties->find("layer")) node->layer = layer->intValue();
    // Gives the node its first keys, an identity transform, as addNode does for the other nodes.
    node->setRestTransform({}, 1.0f, {});
    const char* effectName = textProperty(*properties, "fx_name", nullptr);
    Tolm_render::IRender* render = Tolm_render::getRender();
    // Without a name or a renderer the node still exists and returns a handle, but has no effect
    // to set values on.
    if (effectName && render) node->effect = render->createEffect(effectName);
    if (node->effect) {
        for (const Loader::Property& property : *properties) {
            // The leading # marks a value meant for the effect and is cut off: "#tint" sets "tint"
            // from its four floats.
            if (property.name[0] != '#') continue;
            node->effect->setValue(property.name + 1, property.floatAt(0), property.floatAt(1), property.floatAt(2),
                                   property.floatAt(3));
        }
    }
    return toHandle(node);
}

Loader::Handle SimpleLoader::onLayer(const Loader::LayerInfo* info) {
    scene_->layerNames.emplace_back(textProperty(info->properties, "name", "NULL"));
    // Layers are not elements that others refer to by handle; nodes carry an integer layer
    // property instead.
    return nullptr;
}

void SimpleLoader::onLog(const char* message) { logWarning(engineLog, "LOADER: %s\n", message); }

}  // namespace Tolm::SimpleScene_Internal
