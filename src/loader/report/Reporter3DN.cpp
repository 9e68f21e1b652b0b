/*
 * Turns the prepared model into receiver callbacks. The loader's two entry points each build a
 * short-lived Reporter3DN over the loader, so whatever must outlast a step lives in the loader's
 * handle tables. Order carries the references: texture handles are looked up by materials,
 * material handles by objects, a parent's handle by its child nodes, and object and bone handles
 * by the groups. Arrays handed to the receiver are views of model vectors or of locals, which
 * therefore have to live until the callback returns.
 */
#include "loader/report/Reporter3DN.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "engine/strings/NumberText.h"
#include "loader/report/LightAttenuation.h"
#include "engine/math/ColorPacking.h"

namespace Loader {

namespace {

constexpr float kDegreesToRadians = 3.1415927f / 180.0f;

// Index 0 passes this test. Where 0 means "no reference", callers test for it separately, as
// reportNodeElement does with node.mesh.
template <typename T>
bool valid(int index, const std::vector<T>& list) {
    return index >= 0 && static_cast<std::size_t>(index) < list.size();
}

// A view of a vector's elements for the length of one call.
template <typename T>
Array<T> view(std::vector<T>& values) {
    return Array<T>(values.data(), static_cast<int>(values.size()));
}

// For tracks of which the rest value is the first key; an empty track yields the fallback.
template <typename T>
T first(const std::vector<T>& values, T fallback) {
    return values.empty() ? fallback : values.front();
}

// The decimal number right after tag in name, or 0 when tag is not there.
float numberAfter(const std::string& name, const char* tag) {
    const std::size_t at = name.find(tag);
    if (at == std::string::npos) return 0.0f;
    // The whole rest of the name is handed to the converter: for "!fog min=5 max=80" the tag
    // "min=" passes on "5 max=80" and "max=" passes on "80".
    return Tolm::toFloatNarrow(name.substr(at + std::strlen(tag)));
}

bool beginsWithNoCase(const std::string& name, const char* prefix) {
    const std::size_t length = std::strlen(prefix);
    if (name.size() < length) return false;
    // The casts to unsigned char are needed because tolower is undefined for negative values other
    // than EOF, which a plain char above 127 can be.
    for (std::size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// The engine's matrix of a bone's inverse bind pose: the transpose of the file's row-vector
// matrix, without its last row.
Tolm::Matrix34 transposedAffine(const Tolm::Matrix44& file) {
    // In the file's row-vector layout the translation sits in m[12], m[13] and m[14]; here each
    // becomes the last of its group of four. m[3], m[7], m[11] and m[15] are dropped.
    const float* m = file.data();
    return Tolm::Matrix34(m[0], m[4], m[8], m[12], m[1], m[5], m[9], m[13], m[2], m[6], m[10], m[14]);
}

}  // namespace

void Loader3DN::reportTexturesAndMaterials() { Reporter3DN(*this).reportTexturesAndMaterials(); }

void Loader3DN::reportNodesGroupsAndLayers() { Reporter3DN(*this).reportNodesGroupsAndLayers(); }

Reporter3DN::Reporter3DN(Loader3DN& loader) : loader_(loader), model_(loader.model_) {}

void Reporter3DN::reportTexturesAndMaterials() {
    // Textures come first because reportMaterial finds its maps through the handles stored here.
    for (int k = 1; k < static_cast<int>(model_.textureMaps.size()); ++k) reportTexture(k);
    for (int m = 1; m < static_cast<int>(model_.materials.size()); ++m) reportMaterial(m);
}

void Reporter3DN::reportNodesGroupsAndLayers() {
    // Nodes come before groups, since reporting them fills the object and bone handle tables that
    // reportGroup reads.
    for (int i = 1; i < static_cast<int>(model_.nodes.size()); ++i) reportNode(i);
    for (const BoneGroup& group : loader_.groups_) reportGroup(group);
    for (std::string& name : model_.layerNames) {
        LayerInfo layer;
        layer.properties = PropertyList(nullptr, 1);
        layer.properties[0] = Property("name", name.c_str());
        receiver().onLayer(&layer);
    }
}

// Handles are stored by texture map index, not by file index, because material slots name maps.
// Two maps that name one file are thus sent as two textures.
void Reporter3DN::reportTexture(int k) {
    const int fileIndex = model_.textureMaps[static_cast<std::size_t>(k)].file;
    Scene3DN::File* file = valid(fileIndex, model_.files) ? &model_.files[static_cast<std::size_t>(fileIndex)] : nullptr;
    if (file == nullptr || file->fileName.empty()) {
        loader_.log("TEX: file->file_name.length() == 0");
        return;
    }
    if (file->data.empty()) {
        loader_.log("TEX: file->data.size() == 0");
        return;
    }
    // Tested after the data checks, so missing names and data are logged even when textures are
    // switched off. With the switch off no handle is stored, and each used material slot then logs
    // its own message.
    if (!loader_.loadTextures_) return;
    TextureInfo info;
    info.properties = PropertyList(nullptr, 1);
    info.properties[0] = Property("name", file->fileName.c_str());
    info.data = file->data.data();
    info.size = static_cast<int32_t>(file->data.size());
    // A null handle is not stored, so a texture the receiver declined looks to addTexture like one
    // that was not sent.
    if (Handle handle = receiver().onTexture(&info)) loader_.textureHandles_[k] = handle;
}

// Sends one material, then its texture transform animation if the diffuse map has one. The general
// properties and the texture slots are gathered in separate vectors because the number of entries
// depends on which slots are in use.
void Reporter3DN::reportMaterial(int m) {
    Scene3DN::Material& material = model_.materials[static_cast<std::size_t>(m)];
    const int diffuse = material.slot(Scene3DN::Material::kDiffuseSlot);
    const int selfIllumination = material.slot(Scene3DN::Material::kSelfIllumSlot);
    const int dudv = material.slot(Scene3DN::Material::kDudvSlot);

    // Texture transform keys from the diffuse map's per-frame offsets and scales.
    std::vector<Tolm::Vec4> transformKeys;
    if (diffuse > 0 && valid(diffuse, model_.textureMaps)) {
        const Scene3DN::TextureMap& map = model_.textureMaps[static_cast<std::size_t>(diffuse)];
        // The longest of the four tracks sets the number of keys. A shorter one is filled up with
        // the neutral value, offset 0 or scale 1, not with its last value: uOffset {0, 0.1} with
        // vScale {2} gives the keys (0, 0, 1, 2) and (0.1, 0, 1, 1).
        const std::size_t n =
            std::max({map.uOffset.size(), map.vOffset.size(), map.uScale.size(), map.vScale.size()});
        const auto at = [](const std::vector<float>& values, std::size_t i, float fallback) {
            return i < values.size() ? values[i] : fallback;
        };
        // A single frame is no animation, so it produces no keys.
        if (n > 1)
            for (std::size_t i = 0; i < n; ++i)
                transformKeys.push_back(
                    {at(map.uOffset, i, 0.0f), at(map.vOffset, i, 0.0f), at(map.uScale, i, 1.0f), at(map.vScale, i, 1.0f)});
    }

    std::vector<Property> general{Property("name", material.name.c_str())};
    std::vector<Property> textures;
    // A slot without a stored handle is logged and left out, while the material itself is still
    // sent.
    const auto addTexture = [&](int map, const char* slot) {
        const auto found = loader_.textureHandles_.find(map);
        if (found == loader_.textureHandles_.end()) {
            loader_.log("MATERIAL: htex == NULL");
            return;
        }
        textures.push_back(Property::element(slot, found->second));
    };
    if (diffuse != 0) addTexture(diffuse, "TexDiffuse");
    if (selfIllumination != 0) {
        // Set by the slot being in use, whether or not addTexture then finds a handle.
        general.emplace_back("blend", "ADD ONE ONE");
        addTexture(selfIllumination, "TexSelf");
    }
    if (dudv != 0) addTexture(dudv, "TexDUDV");
    // The neutral transform in the layout of the keys, U and V offset followed by U and V scale.
    // It is present exactly when a transform animation follows.
    if (!transformKeys.empty()) textures.emplace_back("MatUV", 0.0f, 0.0f, 1.0f, 1.0f);

    MaterialInfo info;
    info.properties = PropertyList(view(general));
    info.textures = PropertyList(view(textures));
    const Handle handle = receiver().onMaterial(&info);
    loader_.materialHandles_[m] = handle;

    AnimationInfo animation;
    animation.textureTransformKeys = view(transformKeys);
    // With no transform keys the animation is empty and sendAnimation drops it, so static
    // materials need no test here.
    sendAnimation(animation, AnimationInfo::kMaterial, handle);
}

// Walks up from the node to the nearest reported ancestor, then reports the collected chain in
// reverse. If node 5 has parent 3 and node 3 has parent 1, the chain is {5, 3, 1} and the
// callbacks come for 1, 3, 5. A node that was already reported gives an empty chain and its stored
// handle.
Handle Reporter3DN::reportNode(int index) {
    // Unreported ancestors first, from the top down.
    std::vector<int> chain;
    for (int i = index; i > 0 && valid(i, model_.nodes) && !loader_.reported_[static_cast<std::size_t>(i)];
         i = model_.nodes[static_cast<std::size_t>(i)].parent) {
        // Marked during the walk, not after the callback, so that parent links forming a loop end
        // the walk when they come back to a marked node.
        loader_.reported_[static_cast<std::size_t>(i)] = true;
        chain.push_back(i);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        Handle handle = reportNodeElement(*it);
        // No handle comes back for a mesh that could not be sent or a light that became an effect.
        // Both return before their animation is sent, so reportPlainNode gathers and sends the
        // tracks itself.
        if (handle == nullptr && !model_.nodes[static_cast<std::size_t>(*it)].children.empty()) {
            // The node's children still need a parent.
            NodeInfo node;
            fillNode(*it, node, 0);
            handle = reportPlainNode(*it, node);
        }
        // Stored before the next turn of the loop, where nodeProperties reads it as the child's
        // parent.
        loader_.nodeHandles_[static_cast<std::size_t>(*it)] = handle;
    }
    return valid(index, loader_.nodeHandles_) ? loader_.nodeHandles_[static_cast<std::size_t>(index)] : nullptr;
}

// Slots 0 to 2 are taken, so callers write their own from slot 3: with extra = 4 the list has 7
// slots and 3 to 6 are the caller's. The parent must have been through reportNode already, or its
// handle is not in the table yet.
PropertyList Reporter3DN::nodeProperties(int index, int extra) const {
    const Scene3DN::Node& node = model_.nodes[static_cast<std::size_t>(index)];
    PropertyList list(nullptr, 3 + extra);
    list[0] = Property("name", node.name.c_str());
    list[1] = Property::integer("layer", node.layer);
    const Handle parent =
        node.parent > 0 && valid(node.parent, loader_.nodeHandles_) ? loader_.nodeHandles_[static_cast<std::size_t>(node.parent)] : nullptr;
    list[2] = Property::element("parent", parent);
    return list;
}

void Reporter3DN::fillNode(int index, NodeInfo& info, int extraProperties) const {
    const Scene3DN::Node& node = model_.nodes[static_cast<std::size_t>(index)];
    info.properties = nodeProperties(index, extraProperties);
    // The translation track decides for all three: without a translation key the scale and
    // rotation keys are ignored and the info keeps its default transform. fillTracks applies the
    // same rule.
    if (!node.translationKeys.empty()) {
        info.translation = node.translationKeys.front();
        info.scale = first(node.scaleKeys, 1.0f);
        info.rotation = first(node.rotationKeys, Tolm::Quat{});
    }
}

void Reporter3DN::fillTracks(int index, AnimationInfo& animation) const {
    Scene3DN::Node& node = model_.nodes[static_cast<std::size_t>(index)];
    if (node.translationKeys.empty()) return;
    // One track with two keys is enough to send all three, including those with a single key or
    // none. A node with 1 translation key and 10 rotation keys sends both arrays; one with a
    // single key in each sends nothing, its rest transform being in the node record.
    if (node.translationKeys.size() < 2 && node.scaleKeys.size() < 2 && node.rotationKeys.size() < 2) return;
    animation.translationKeys = view(node.translationKeys);
    animation.scaleKeys = view(node.scaleKeys);
    animation.rotationKeys = view(node.rotationKeys);
    animation.translationFrames = view(node.translationFrames);
    animation.scaleFrames = view(node.scaleFrames);
    animation.rotationFrames = view(node.rotationFrames);
}

// Callers fill in key arrays; kind, target and frame rate are set here. It has to run after the
// element's own callback, whose returned handle is the target. Frame arrays do not count as
// content: without any keys nothing is sent.
void Reporter3DN::sendAnimation(AnimationInfo& animation, int kind, Handle target) {
    if (animation.translationKeys.empty() && animation.scaleKeys.empty() && animation.rotationKeys.empty() &&
        animation.visibilityKeys.empty() && animation.colorKeys.empty() && animation.textureTransformKeys.empty() &&
        animation.fovKeys.empty())
        return;
    animation.kind = kind;
    animation.target = target;
    animation.fps = model_.fps;
    receiver().onAnimation(&animation);
}

Handle Reporter3DN::reportPlainNode(int index, NodeInfo& node) {
    const Handle handle = receiver().onNode(&node);
    AnimationInfo animation;
    fillTracks(index, animation);
    sendAnimation(animation, AnimationInfo::kNode, handle);
    return handle;
}

// Sends the node as the kind of element it refers to and returns that element's handle, or null
// when there is none. The transform tracks are gathered first, so each branch can add its own keys
// (visibility, field of view, light colour) and send everything as one animation.
Handle Reporter3DN::reportNodeElement(int index) {
    Scene3DN::Node& node = model_.nodes[static_cast<std::size_t>(index)];
    AnimationInfo animation;
    fillTracks(index, animation);

    if (node.mesh != 0) {
        if (!valid(node.mesh, model_.meshes)) return nullptr;
        // The mesh goes out before the object that names it. It is sent once per node, so two
        // nodes that use one mesh cause two mesh callbacks.
        const Handle mesh = reportMesh(node.mesh);
        if (mesh == nullptr) return nullptr;
        Scene3DN::Mesh& source = model_.meshes[static_cast<std::size_t>(node.mesh)];
        ObjectInfo object;
        fillNode(index, object, 0);
        object.mesh = mesh;
        if (valid(source.triangleBuffer, model_.triangleBuffers)) {
            const auto& materials = model_.triangleBuffers[static_cast<std::size_t>(source.triangleBuffer)].materials;
            object.materials = Array<Handle>(nullptr, static_cast<int>(materials.size()));
            for (std::size_t i = 0; i < materials.size(); ++i) {
                const auto found = loader_.materialHandles_.find(materials[i]);
                // A material index without an entry in the table gives a null in its place, which
                // keeps the later materials at their positions.
                object.materials[static_cast<int>(i)] = found != loader_.materialHandles_.end() ? found->second : nullptr;
            }
        }
        const Handle handle = receiver().onObject(&object);
        // Keyed by mesh because a group lists its members by mesh index. If several nodes use one
        // mesh, the object reported last is the one kept.
        loader_.objectHandles_[node.mesh] = handle;
        // A lone value of 1 says no more than "visible" and is left out; a lone value of 0 is
        // sent, as are longer tracks.
        if (!source.visibility.empty() && !(source.visibility.size() == 1 && source.visibility.front() == 1.0f))
            animation.visibilityKeys = view(source.visibility);
        sendAnimation(animation, AnimationInfo::kObject, handle);
        return handle;
    }

    if (node.camera != 0) {
        NodeInfo camera;
        fillNode(index, camera, 4);
        std::vector<float>* fov = nullptr;
        // These values stand in for each track that is empty, and for all three when the camera
        // index is out of range.
        float fovy = 90.0f, zfar = 3500.0f, znear = 0.25f;
        if (valid(node.camera, model_.cameras)) {
            Scene3DN::Camera& source = model_.cameras[static_cast<std::size_t>(node.camera)];
            fov = &source.fovDegrees;
            fovy = first(source.fovDegrees, fovy);
            zfar = first(source.farClip, zfar);
            znear = first(source.nearClip, znear);
        }
        camera.properties[3] = Property("type", "camera");
        camera.properties[4] = Property::real("fovy", fovy);
        camera.properties[5] = Property::real("zfar", zfar);
        camera.properties[6] = Property::real("znear", znear);
        const Handle handle = receiver().onNode(&camera);
        // The first value is already in "fovy", so keys are added from two values on. fov is null
        // when the camera index was out of range.
        if (fov != nullptr && fov->size() >= 2) animation.fovKeys = view(*fov);
        sendAnimation(animation, AnimationInfo::kCamera, handle);
        return handle;
    }

    if (node.light != 0) return reportLight(index, animation);

    if (node.bone != 0) {
        BoneInfo bone;
        fillNode(index, bone, 0);
        // A bone index outside the list still yields a bone, with the default inverse bind matrix
        // of BoneInfo.
        if (valid(node.bone, model_.bones)) bone.inverseBind = transposedAffine(model_.bones[static_cast<std::size_t>(node.bone)].inverseBind);
        const Handle handle = receiver().onBone(&bone);
        // Kept by bone list index for reportGroup, which looks up the group's bones here.
        if (valid(node.bone, loader_.boneHandles_)) loader_.boneHandles_[static_cast<std::size_t>(node.bone)] = handle;
        sendAnimation(animation, AnimationInfo::kBone, handle);
        return handle;
    }

    NodeInfo plain;
    fillNode(index, plain, 0);
    const Handle handle = receiver().onNode(&plain);
    sendAnimation(animation, AnimationInfo::kNode, handle);
    return handle;
}

// Sends the node as an ambient effect, a fog effect or a light, decided by its name in that order.
// The effects return null, upon which reportNode adds a plain node if there are children. The
// animation arrives with the transform tracks filled in and is sent for real lights only.
Handle Reporter3DN::reportLight(int index, AnimationInfo& animation) {
    const Scene3DN::Node& node = model_.nodes[static_cast<std::size_t>(index)];
    // An out-of-range light index reads this light with its default values instead.
    static const Scene3DN::Light kNoLight;
    const Scene3DN::Light& light = valid(node.light, model_.lights) ? model_.lights[static_cast<std::size_t>(node.light)] : kNoLight;

    std::vector<Tolm::Vec3> colorKeys;
    // Both tracks must hold a value, which also keeps the modulo below from dividing by zero. The
    // shorter track repeats: colour (1, 0.5, 0) with intensities 1, 2, 4 gives (1, 0.5, 0), (2, 1,
    // 0), (4, 2, 0).
    if (!light.color.empty() && !light.intensity.empty() && (light.color.size() > 1 || light.intensity.size() > 1)) {
        const std::size_t n = std::max(light.color.size(), light.intensity.size());
        for (std::size_t i = 0; i < n; ++i)
            colorKeys.push_back(light.color[i % light.color.size()] * light.intensity[i % light.intensity.size()]);
    }
    // The exporter writes both; without them the light is white with intensity 1.
    if (light.color.empty() || light.intensity.empty())
        loader_.log("LIGHT: %s has no color or multiply; white, intensity 1", node.name.c_str());
    // The two fallbacks are independent: a light with a colour but no intensity keeps its colour.
    const Tolm::Vec3 color = first(light.color, Tolm::Vec3{1.0f, 1.0f, 1.0f});
    const float intensity = first(light.intensity, 1.0f);

    const std::string& name = node.name;
    const float glow = name.find("!glo=") != std::string::npos ? numberAfter(name, "!glo=") : 0.0f;
    // A tag with the value 0 leaves the node a light, unless the fog test below matches.
    if (glow > 0.0f) {
        // The tag's number scales colour and intensity together. With glow 0.5, intensity 4 and
        // colour (1, 0.5, 0), s is 2 and "#color" becomes (2, 1, 0, 2).
        const float s = glow * intensity;
        PropertyList effect = nodeProperties(index, 2);
        effect[3] = Property("fx_name", "Ambient");
        effect[4] = Property("#color", color.x * s, color.y * s, color.z * s, s);
        receiver().onEffect(&effect);
        return nullptr;
    }
    if (name.find("!fog") != std::string::npos) {
        PropertyList effect = nodeProperties(index, 6);
        // Single values travel in the first of four components, the rest being 0. The fog colour
        // is not multiplied by the intensity, and a missing "min=" or "max=" gives a distance of
        // 0.
        effect[3] = Property("fx_name", "Fog");
        effect[4] = Property("#color", color.x, color.y, color.z, 1.0f);
        effect[5] = Property("#distance.enabled", 1.0f, 0.0f, 0.0f, 0.0f);
        effect[6] = Property("#distance.near", numberAfter(name, "min="), 0.0f, 0.0f, 0.0f);
        effect[7] = Property("#distance.far", numberAfter(name, "max="), 0.0f, 0.0f, 0.0f);
        effect[8] = Property("#volume.enabled", 0.0f, 0.0f, 0.0f, 0.0f);
        receiver().onEffect(&effect);
        return nullptr;
    }

    // These prefixes must start the name and ignore case, unlike "!glo=" and "!fog", which match
    // anywhere but in lower case.
    const bool sun = beginsWithNoCase(name, "!sun") || beginsWithNoCase(name, "!amb");
    LightInfo info;
    fillNode(index, info, 0);
    Tolm::LightDesc& desc = info.light;
    // Later lines win, so direct overrides spot and spot overrides omni, and a sun name makes any
    // light directional. With no flag and no sun name the type keeps its default.
    if (light.isOmni != 0) desc.type = Tolm::LightDesc::Point;
    if (light.isSpot != 0) desc.type = Tolm::LightDesc::Spot;
    if (light.isDirect != 0 || sun) desc.type = Tolm::LightDesc::Directional;
    desc.position = {0.0f, 0.0f, 0.0f};
    desc.direction = {0.0f, 0.0f, -1.0f};
    // The colour already contains the intensity, just like the colour keys, so the first key
    // equals this value. The intensity is passed on separately as well.
    desc.color = color * intensity;
    desc.intensity = intensity;
    desc.shadow = light.shadows != 0 ? (sun ? 4 : 1) : 0;
    desc.factor = 1.0f;
    desc.shadowNear = 0.1f;
    desc.range = first(light.range, 0.0f);
    desc.directional = sun ? 1 : 0;
    desc.innerCone = first(light.innerAngle, 0.0f) * kDegreesToRadians;
    desc.outerCone = first(light.outerAngle, 0.0f) * kDegreesToRadians;
    // Must follow the type selection above, because the terms are chosen by light.type.
    setDefaultAttenuation(desc);
    const Handle handle = receiver().onLight(&info);
    animation.colorKeys = view(colorKeys);
    sendAnimation(animation, AnimationInfo::kLight, handle);
    return handle;
}

// Builds the receiver's mesh from the vertex and triangle buffers the mesh refers to. Converted
// arrays are locals whose pointers go into info, so they must stay in scope and unchanged until
// onMesh returns.
Handle Reporter3DN::reportMesh(int k) {
    Scene3DN::Mesh& mesh = model_.meshes[static_cast<std::size_t>(k)];
    Scene3DN::TriangleBuffer* triangles =
        valid(mesh.triangleBuffer, model_.triangleBuffers) ? &model_.triangleBuffers[static_cast<std::size_t>(mesh.triangleBuffer)] : nullptr;
    Scene3DN::VertexBuffer* vertices = triangles != nullptr && valid(triangles->vertexBuffer, model_.vertexBuffers)
                                           ? &model_.vertexBuffers[static_cast<std::size_t>(triangles->vertexBuffer)]
                                           : nullptr;
    // A non-null vertices implies a non-null triangles, so the index code below uses triangles
    // without a test. It also means count is above 0, and an empty optional array therefore fails
    // the length test.
    if (vertices == nullptr || vertices->positions.empty()) {
        loader_.log("MESH: vb->xyz.size() == 0");
        return nullptr;
    }
    const std::size_t count = vertices->positions.size();
    // A per-vertex array of another length than the positions is left out.
    const auto fits = [count](const auto& values) { return values.size() == count; };

    MeshInfo info;
    MeshData& data = info.data;
    data.vertexCount = static_cast<int32_t>(count);
    data.positions = vertices->positions.data();
    data.normals = fits(vertices->normals) ? vertices->normals.data() : nullptr;

    std::vector<Tolm::Vec2> uv[4];
    for (int c = 0; c < 4; ++c) {
        const auto& channel = vertices->channel(c);
        if (!fits(channel)) continue;
        uv[c].reserve(count);
        // Drops the third coordinate and flips V: (0.25, 0.1) becomes (0.25, 0.9).
        for (const Tolm::Vec3& uvw : channel) uv[c].push_back({uvw.x, 1.0f - uvw.y});
        data.uv[c] = uv[c].data();
    }

    std::vector<uint32_t> colors;
    if (fits(vertices->colors)) {
        colors.reserve(count);
        for (const Tolm::Vec3& c : vertices->colors) colors.push_back(Tolm::packColor(c.x, c.y, c.z, 1.0f));
        data.colors = colors.data();
    }

    std::vector<float> boneWeights, boneIndices;
    // The first bone channel decides whether the mesh has skinning data at all; the other channels
    // may be short or empty.
    if (fits(vertices->bone(0))) {
        boneWeights.resize(count * 4);
        boneIndices.resize(count * 4);
        for (int c = 0; c < 4; ++c) {
            const auto& weights = vertices->weight(c);
            const auto& bones = vertices->bone(c);
            for (std::size_t v = 0; v < count; ++v) {
                // Four values per vertex, side by side: influence 1 of vertex 2 is at 2 * 4 + 1 =
                // 9. Where weights are missing, the first influence gets 1 and the others 0, which
                // ties the vertex fully to its first bone.
                boneWeights[v * 4 + static_cast<std::size_t>(c)] = v < weights.size() ? weights[v] : (c == 0 ? 1.0f : 0.0f);
                boneIndices[v * 4 + static_cast<std::size_t>(c)] = v < bones.size() ? static_cast<float>(bones[v]) : 0.0f;
            }
        }
        data.boneWeights = boneWeights.data();
        data.boneIndices = boneIndices.data();
    }
    data.bonesPerVertex = 4;

    // Both vectors get their final size here, so the pointers stored in parts stay valid. An empty
    // list still becomes a part, with count 0, so part numbers match list numbers.
    std::vector<std::vector<int32_t>> indices(triangles->lists.size());
    std::vector<MeshPart> parts(triangles->lists.size());
    for (std::size_t l = 0; l < triangles->lists.size(); ++l) {
        for (const Triangle& triangle : triangles->lists[l]) indices[l].insert(indices[l].end(), triangle.begin(), triangle.end());
        parts[l].indices = indices[l].data();
        parts[l].count = static_cast<int32_t>(indices[l].size());
    }
    data.parts = parts.data();
    data.partCount = static_cast<int32_t>(parts.size());

    if (valid(k, loader_.meshFlags_)) info.flags = loader_.meshFlags_[static_cast<std::size_t>(k)];
    if (valid(k, loader_.meshDecode_)) info.decode = loader_.meshDecode_[static_cast<std::size_t>(k)];
    return receiver().onMesh(&info);
}

// Turns a group's mesh and bone indices into handles. Meshes for which no object was reported are
// dropped from the list.
void Reporter3DN::reportGroup(const BoneGroup& group) {
    std::vector<Handle> objects, bones;
    for (int32_t mesh : group.meshes) {
        const auto found = loader_.objectHandles_.find(mesh);
        if (found != loader_.objectHandles_.end()) objects.push_back(found->second);
    }
    // A missing bone keeps its place as null, because the position is the local index used by the
    // vertices. For bones {4, 7, 9} with no valid entry for 7 the list is {h4, null, h9}, and
    // local index 2 still means bone 9.
    for (int32_t bone : group.bones) bones.push_back(valid(bone, loader_.boneHandles_) ? loader_.boneHandles_[static_cast<std::size_t>(bone)] : nullptr);
    GroupInfo info;
    info.objects = view(objects);
    info.bones = view(bones);
    receiver().onGroup(&info);
}

}  // namespace Loader
