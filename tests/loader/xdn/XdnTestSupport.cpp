/*
 * Plays one fixed scene into any callback receiver and turns the outcome into text lines or XDN
 * bytes. Played into a CallbackPrinter, the scene gives the expected lines; played into an
 * XdnWriter over a GrowingFile, it gives a file that the loader can read back into a second
 * printer, so both line lists can be compared directly. Handles returned by the receiver go into
 * later records, so a record must be played after those it refers to. The info structs point at
 * local arrays that live only until the playback returns.
 */
#include "XdnTestSupport.h"

#include <cstring>

#include "loader/report/CallbackPrinter.h"
#include "loader/xdn/LoaderXDN.h"
#include "loader/xdn/XdnWriter.h"

namespace XdnTest {

// Reads may be short: with 10 bytes stored and the position at 8, a request for 4 copies 2 and
// returns 2. A seek may leave the position past the end, so that is tested first; otherwise the
// unsigned subtraction would wrap to a huge length.
std::int64_t GrowingFile::read(void* buffer, std::int32_t count) {
    if (count <= 0 || position_ >= bytes.size()) return 0;
    const std::size_t n = std::min(bytes.size() - position_, static_cast<std::size_t>(count));
    std::memcpy(buffer, bytes.data() + position_, n);
    position_ += n;
    return static_cast<std::int64_t>(n);
}

std::int64_t GrowingFile::write(const void* buffer, std::int32_t count) {
    if (count <= 0) return 0;
    // The vector grows only when the write passes its end, so writing after a seek back replaces
    // bytes without cutting the file. A gap left by seeking past the end is filled with zeros by
    // resize.
    if (bytes.size() < position_ + static_cast<std::size_t>(count)) bytes.resize(position_ + static_cast<std::size_t>(count));
    std::memcpy(bytes.data() + position_, buffer, static_cast<std::size_t>(count));
    position_ += static_cast<std::size_t>(count);
    return count;
}

void playSampleScene(Loader::ILoader::IOnLoad& receiver) {
    using namespace Loader;
    // A null pointer with a count makes a list of that many elements to fill in; the count has to
    // cover every index assigned below it.
    PropertyList scene(nullptr, 2);
    scene[0] = Property::real("fps_3dn", 25.0f);
    scene[1] = Property::real("frames_3dn", 12.0f);
    receiver.onSceneInfo(&scene);

    // The data ends in a 0 byte, so its length has to come from the size field, not from a
    // terminator.
    const std::uint8_t image[5] = {0x89, 'P', 'N', 'G', 0};
    TextureInfo texture;
    texture.properties = PropertyList(nullptr, 1);
    texture.properties[0] = Property("name", "crate.png");
    texture.data = image;
    texture.size = 5;
    const Handle crate = receiver.onTexture(&texture);

    MaterialInfo material;
    material.properties = PropertyList(nullptr, 2);
    material.properties[0] = Property("name", "wood");
    material.properties[1] = Property("blend", "ADD ONE ONE");
    material.textures = PropertyList(nullptr, 2);
    material.textures[0] = Property::element("TexDiffuse", crate);
    // A plain four-float value beside an element reference: the texture list can hold both kinds.
    material.textures[1] = Property("MatUV", 0.0f, 0.0f, 1.0f, 1.0f);
    const Handle wood = receiver.onMaterial(&material);

    std::vector<Tolm::Vec3> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0.5f}};
    std::vector<Tolm::Vec3> normals(4, Tolm::Vec3{0, 0, 1});
    std::vector<Tolm::Vec2> uv = {{0, 1}, {1, 1}, {0, 0}, {1, 0.25f}};
    std::vector<std::uint32_t> colors = {0xFF102030, 0xFF405060, 0x80FFFFFF, 0};
    // Bone indices are floats, four per vertex, so 4 vertices take 16 values. The weights below
    // use the same layout, and each vertex's four add up to 1, for example 0.25 + 0.75 for the
    // last.
    std::vector<float> bones = {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0};
    std::vector<float> weights = {0.5f, 0.5f, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0.25f, 0.75f, 0, 0};
    std::vector<std::int32_t> first = {0, 1, 2}, second = {1, 3, 2};
    // The third part has no indices and must still be counted after a round trip.
    MeshPart parts[3] = {{first.data(), 3}, {second.data(), 3}, {nullptr, 0}};
    MeshInfo mesh;
    mesh.properties = PropertyList(nullptr, 1);
    mesh.properties[0] = Property::integer("lod", 2);
    mesh.data.positions = positions.data();
    mesh.data.normals = normals.data();
    mesh.data.uv[0] = uv.data();
    // Slot 1 stays unset between two used ones, so a reader that packed the UV sets together would
    // show this one in the wrong slot.
    mesh.data.uv[2] = uv.data();
    mesh.data.colors = colors.data();
    mesh.data.boneIndices = bones.data();
    mesh.data.boneWeights = weights.data();
    mesh.data.bonesPerVertex = 4;
    mesh.data.vertexCount = 4;
    mesh.data.parts = parts;
    mesh.data.partCount = 3;
    mesh.flags = 3;
    mesh.decode = Tolm::Matrix34(2, 0, 0, 1, 0, 2, 0, 2, 0, 0, 2, 3);
    mesh.boxMin = {-1, -1, -1};
    mesh.boxMax = {1, 1, 1};
    mesh.hasBox = true;
    mesh.sphere.centre = {0, 0, 0};
    mesh.sphere.radius = 1.75f;
    mesh.hasSphere = true;
    const Handle quad = receiver.onMesh(&mesh);

    BoneInfo bone;
    bone.properties = PropertyList(nullptr, 3);
    bone.properties[0] = Property("name", "hips");
    bone.properties[1] = Property::integer("layer", 0);
    // A reference property that is present but null, unlike the object's parent below, which names
    // this bone.
    bone.properties[2] = Property::element("parent", nullptr);
    bone.translation = {0, 1, 0};
    bone.rotation = {0.5f, 0.5f, 0.5f, 0.5f};
    bone.inverseBind = Tolm::Matrix34(1, 0, 0, 0, 0, 1, 0, -1, 0, 0, 1, 0);
    const Handle hips = receiver.onBone(&bone);

    ObjectInfo object;
    object.properties = PropertyList(nullptr, 4);
    object.properties[0] = Property("name", "box");
    object.properties[1] = Property::integer("layer", 1);
    object.properties[2] = Property::element("parent", hips);
    object.properties[3] = Property::boolean("hidden", true);
    object.scale = 0.5f;
    object.mesh = quad;
    object.materials = Array<Handle>(nullptr, 2);
    object.materials[0] = wood;
    const Handle box = receiver.onObject(&object);

    std::vector<Tolm::Vec3> translation = {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}};
    // One strictly increasing frame per key, as the reader demands; otherwise it would drop the
    // track and the round trip would differ. The scale, rotation and visibility keys have no frame
    // list, which is also accepted.
    std::vector<std::uint16_t> translationFrames = {0, 5, 11};
    std::vector<float> scale = {1.0f};
    std::vector<Tolm::Quat> rotation = {{1, 0, 0, 0}, {0, 1, 0, 0}};
    std::vector<float> visibility = {1, 1, 0, 0, 1};
    AnimationInfo animation;
    animation.kind = AnimationInfo::kObject;
    animation.target = box;
    animation.fps = 25.0f;
    animation.translationKeys = Array<Tolm::Vec3>(translation.data(), 3);
    animation.translationFrames = Array<std::uint16_t>(translationFrames.data(), 3);
    animation.scaleKeys = Array<float>(scale.data(), 1);
    animation.rotationKeys = Array<Tolm::Quat>(rotation.data(), 2);
    animation.visibilityKeys = Array<float>(visibility.data(), 5);
    receiver.onAnimation(&animation);

    GroupInfo group;
    group.objects = Array<Handle>(nullptr, 1);
    group.objects[0] = box;
    group.bones = Array<Handle>(nullptr, 1);
    group.bones[0] = hips;
    receiver.onGroup(&group);

    LightInfo light;
    light.properties = PropertyList(nullptr, 1);
    light.properties[0] = Property("name", "!sun_key");
    light.light.type = Tolm::LightDesc::Directional;
    light.light.direction = {0, 0, -1};
    light.light.color = {0.5f, 0.25f, 1};
    light.light.intensity = 2;
    light.light.shadow = 4;
    light.light.factor = 1;
    light.light.shadowNear = 0.1f;
    light.light.range = 300;
    light.light.directional = 1;
    light.light.innerCone = 0.25f;
    light.light.outerCone = 0.5f;
    light.light.attenuation[2] = 1.0f;
    receiver.onLight(&light);

    NodeInfo camera;
    camera.properties = PropertyList(nullptr, 6);
    camera.properties[0] = Property("name", "Camera001");
    camera.properties[1] = Property("type", "camera");
    camera.properties[2] = Property::real("fovy", 60.0f);
    const float v2[2] = {1, 2}, v3[3] = {1, 2, 3};
    const float m34[12] = {1, 0, 0, 4, 0, 1, 0, 5, 0, 0, 1, 6};
    float m44[16] = {};
    // The entries run from 0 to 7.5 in steps of 0.5, all different and exact in binary, so swapped
    // or shifted elements show up in the printed line.
    for (int i = 0; i < 16; ++i) m44[i] = static_cast<float>(i) * 0.5f;
    // Property::floats gets no length, so the array must hold as many values as the type needs: 2
    // for Float2, 12 for Matrix34, 16 for Matrix44.
    camera.properties[3] = Property::floats("pair", PropertyType::Float2, v2);
    camera.properties[4] = Property::floats("offset", PropertyType::Matrix34, m34);
    camera.properties[5] = Property::floats("projection", PropertyType::Matrix44, m44);
    camera.translation = {1, 2, 3};
    const Handle cam = receiver.onNode(&camera);

    std::vector<float> fov = {60, 70, 80};
    AnimationInfo cameraKeys;
    cameraKeys.kind = AnimationInfo::kCamera;
    cameraKeys.target = cam;
    cameraKeys.fps = 25.0f;
    cameraKeys.fovKeys = Array<float>(fov.data(), 3);
    receiver.onAnimation(&cameraKeys);

    PropertyList effect(nullptr, 3);
    effect[0] = Property("name", "room!glo=0.5");
    effect[1] = Property("fx_name", "Ambient");
    effect[2] = Property::floats("#offset", PropertyType::Vec3, v3);
    receiver.onEffect(&effect);

    LayerInfo layer;
    layer.properties = PropertyList(nullptr, 1);
    layer.properties[0] = Property("name", "DIST(0)_NAME(body)");
    receiver.onLayer(&layer);
}

std::vector<std::string> printXdn(const std::vector<std::uint8_t>& bytes) {
    Loader::CallbackPrinter printer;
    // Lines printed before a failure are kept, so a malformed file can give callback lines
    // followed by "failed".
    const bool ok = Loader::LoaderXDN::loadBytes(bytes.data(), bytes.size(), &printer);
    std::vector<std::string> lines = printer.lines();
    lines.push_back(ok ? "ok" : "failed");
    return lines;
}

std::vector<std::string> printSampleScene() {
    Loader::CallbackPrinter printer;
    playSampleScene(printer);
    std::vector<std::string> lines = printer.lines();
    // Nothing is loaded here; the line is added so that the result equals the list from a
    // successful read.
    lines.push_back("ok");
    return lines;
}

std::vector<std::uint8_t> writeSampleScene() {
    GrowingFile file;
    Loader::XdnWriter writer(&file);
    playSampleScene(writer);
    // The bytes count only once finish has succeeded. A failure gives an empty vector, which
    // callers can tell from a real file because that holds at least the magic and the end tag.
    if (!writer.finish()) return {};
    return file.bytes;
}

}  // namespace XdnTest
