/*
 * Turns an XDN image in memory into a series of sink calls. The run loop passes each tag to
 * readRecord, whose readers fill a local struct, hand its address to the sink and, for numbered
 * elements, store the returned handle. Later records name earlier ones by number through
 * readReference, so an element has to be defined before it is used. The readers share in_, whose
 * failure state lets them read several fields in a row and test ok afterwards, before anything is
 * reported.
 */
#include "loader/xdn/XdnParser.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "loader/report/LightAttenuation.h"
#include "loader/xdn/XdnFormat.h"

namespace Loader {

namespace {

// Every property takes at least its type and name length.
constexpr std::size_t kMinPropertyBytes = 8;

}  // namespace

XdnParser::XdnParser(const std::uint8_t* data, std::size_t size, ILoader::IOnLoad* sink)
    : in_(data, size), sink_(sink) {}

bool XdnParser::run() {
    elements_.clear();
    highest_ = 0;
    if (!in_.skip(4)) return false;
    for (;;) {
        std::int32_t tag = 0;
        if (!in_.readInt32(tag)) return false;
        if (tag == Xdn::kEnd) return true;
        if (!readRecord(tag)) return false;
    }
}

// Records carry no length of their own, so after an unknown tag there is no telling where the next
// record starts and parsing has to stop.
bool XdnParser::readRecord(std::int32_t tag) {
    switch (tag) {
        case Xdn::kSceneInfo: return readSceneInfo();
        case Xdn::kTexture: return readTexture();
        case Xdn::kMaterial: return readMaterial();
        case Xdn::kMesh: return readMesh();
        case Xdn::kAnimation: return readAnimation();
        case Xdn::kGroup: return readGroup();
        case Xdn::kLight: return readLight();
        case Xdn::kObject: return readObject();
        case Xdn::kBone: return readBone();
        case Xdn::kNode: return readNode();
        case Xdn::kEffect: return readEffect();
        case Xdn::kLayer: return readLayer();
        default: return false;
    }
}

// Zero is refused as an element's own number because a reference of 0 means null and could not
// name it.
bool XdnParser::readIndex(std::int32_t& index) {
    if (!in_.readInt32(index)) return false;
    if (index < 1) in_.fail();
    return in_.ok();
}

// An element becomes visible to references only here, once the sink has returned. A repeated
// number replaces the earlier handle for later references, and highest_ does not go down when
// numbers arrive out of order.
void XdnParser::store(std::int32_t index, Handle handle) {
    elements_[index] = handle;
    if (index > highest_) highest_ = index;
}

// With elements 1 and 5 stored, highest_ is 5: numbers 0 and 3 give null and succeed, 5 gives its
// handle, and 6 fails the reader. A stored handle may itself be null, as for an empty texture.
bool XdnParser::readReference(Handle& handle) {
    handle = nullptr;
    std::int32_t number = 0;
    if (!in_.readInt32(number)) return false;
    if (number < 0 || number > highest_) {
        in_.fail();
        return false;
    }
    if (number == 0) return true;
    const auto found = elements_.find(number);
    if (found != elements_.end()) handle = found->second;
    return true;
}

bool XdnParser::readReferences(Array<Handle>& handles) {
    std::int32_t count = 0;
    if (!in_.readInt32(count)) return false;
    if (count <= 0) return true;
    // Bounds the count by the bytes left, four per number, before the array is allocated, so a
    // corrupt count cannot demand huge storage.
    if (!in_.canRead(count, sizeof(std::int32_t))) return false;
    handles = Array<Handle>(nullptr, count);
    for (Handle& handle : handles)
        if (!readReference(handle)) return false;
    return true;
}

bool XdnParser::readProperty(Property& property) {
    std::int32_t type = 0, nameLength = 0;
    if (!in_.readInt32(type) || !in_.readInt32(nameLength)) return false;
    // Tested before the casts below, where a negative length would become a huge size_t.
    if (!in_.canRead(nameLength, 1)) return false;
    // Longer names are read in full and cut to the record's field.
    char name[Property::kNameSize] = {};
    // A 40-byte name keeps 31 bytes and skips 9, which leaves in_ at the value. The zeroed buffer
    // supplies the terminator.
    const auto kept = std::min<std::size_t>(static_cast<std::size_t>(nameLength), Property::kNameSize - 1);
    in_.readBytes(name, kept);
    in_.skip(static_cast<std::size_t>(nameLength) - kept);
    property.setName(name);

    float values[16] = {};
    switch (static_cast<PropertyType>(type)) {
        case PropertyType::Bool: {
            std::int32_t value = 0;
            in_.readInt32(value);
            property.setBool(value != 0);
            break;
        }
        case PropertyType::Int: {
            std::int32_t value = 0;
            in_.readInt32(value);
            property.setInt(value);
            break;
        }
        case PropertyType::Float:
            in_.readFloat(values[0]);
            property.setFloat(values[0]);
            break;
        case PropertyType::Float2:
        case PropertyType::Vec3:
        case PropertyType::Float4:
        case PropertyType::Matrix34:
        case PropertyType::Matrix44: {
            const auto kind = static_cast<PropertyType>(type);
            in_.readFloats(values, static_cast<std::size_t>(Property::floatCount(kind)));
            property.setFloats(kind, values);
            break;
        }
        case PropertyType::Text: {
            std::int32_t length = 0;
            in_.readInt32(length);
            if (!in_.canRead(length, 1)) return false;
            char text[Property::kValueSize] = {};
            const auto keptText = std::min<std::size_t>(static_cast<std::size_t>(length), Property::kValueSize - 1);
            in_.readBytes(text, keptText);
            in_.skip(static_cast<std::size_t>(length) - keptText);
            property.setText(text);
            break;
        }
        case PropertyType::Element: {
            Handle handle = nullptr;
            // The result can be ignored: a bad number marks in_ as failed and the final return
            // reports it.
            readReference(handle);
            property.setHandle(handle);
            break;
        }
        default:
            // A type this reader does not know carries no value in the file; the record gets
            // the type with a zeroed value.
            property.setInt(0);
            property.type = static_cast<PropertyType>(type);
            break;
    }
    return in_.ok();
}

bool XdnParser::readPropertyList(PropertyList& list) {
    std::int32_t count = 0;
    if (!in_.readInt32(count)) return false;
    if (count <= 0) return true;
    // Checked before allocating: with 80 bytes left, a list of more than 10 properties is refused.
    if (!in_.canRead(count, kMinPropertyBytes)) return false;
    list = PropertyList(nullptr, count);
    for (Property& property : list)
        if (!readProperty(property)) return false;
    return true;
}

// Reads the part shared by lights, objects, bones and nodes. After the properties come eight
// floats: translation in 0 to 2, a single scale in 3, and rotation in 4 to 7, which XdnWriter
// writes as w, x, y, z.
bool XdnParser::readNodeHead(NodeInfo& node) {
    if (!readPropertyList(node.properties)) return false;
    float values[8] = {};
    in_.readFloats(values, 8);
    node.translation = {values[0], values[1], values[2]};
    node.scale = values[3];
    node.rotation = {values[4], values[5], values[6], values[7]};
    return in_.ok();
}

// Copies elements as raw memory, so T must be trivially copyable with the file's exact layout, on
// a little-endian host. An empty list leaves array as it was.
template <typename T>
bool XdnParser::readArray(Array<T>& array) {
    std::int32_t count = 0;
    if (!in_.readInt32(count)) return false;
    if (count <= 0) return true;
    if (!in_.canRead(count, sizeof(T))) return false;
    array = Array<T>(nullptr, count);
    return in_.readBytes(array.data(), static_cast<std::size_t>(count) * sizeof(T));
}

template <typename T>
void XdnParser::checkTrack(const char* channel, Array<T>& keys, Array<std::uint16_t>& frames) {
    if (frames.empty()) return;
    if (frames.size() != keys.size()) {
        log("XDN: %s track dropped: %d keys, %d frames", channel, keys.size(), frames.size());
    } else {
        // Stops at the first frame that is not above its predecessor: 0, 5, 5 stops at i = 2 and
        // logs that frame 5 does not follow frame 5. A single frame passes without entering the
        // loop.
        int i = 1;
        while (i < frames.size() && frames[i - 1] < frames[i]) ++i;
        if (i == frames.size()) return;
        log("XDN: %s track dropped: frame %d does not follow frame %d", channel, frames[i], frames[i - 1]);
    }
    // Both go together, since keys left without frames would look like a track that has no frame
    // list, which is accepted.
    keys.reset();
    frames.reset();
}

// A message over 1023 characters is cut. The buffer is on the stack, so the sink may use the
// pointer only during onLog.
void XdnParser::log(const char* format, ...) {
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    sink_->onLog(message);
}

bool XdnParser::readSceneInfo() {
    PropertyList properties;
    if (!readPropertyList(properties)) return false;
    sink_->onSceneInfo(&properties);
    return true;
}

// An empty texture is not reported, but its number is still stored with a null handle; otherwise a
// later reference to it could lie beyond highest_ and fail the file.
bool XdnParser::readTexture() {
    std::int32_t index = 0, size = 0;
    TextureInfo info;
    if (!readIndex(index) || !readPropertyList(info.properties) || !in_.readInt32(size)) return false;
    if (!in_.canRead(size, 1)) return false;
    Handle handle = nullptr;
    if (size > 0) {
        std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[static_cast<std::size_t>(size)]);
        in_.readBytes(data.get(), static_cast<std::size_t>(size));
        // Only borrowed: the bytes are freed at the end of this block, so a sink that needs them
        // later must copy them inside onTexture.
        info.data = data.get();
        info.size = size;
        handle = sink_->onTexture(&info);
    }
    store(index, handle);
    return true;
}

bool XdnParser::readMaterial() {
    std::int32_t index = 0;
    MaterialInfo info;
    if (!readIndex(index) || !readPropertyList(info.properties) || !readPropertyList(info.textures)) return false;
    store(index, sink_->onMaterial(&info));
    return true;
}

// Reads counts and mask, then streams, parts, bounds and bones in file order. The pointers in info
// refer to storage that is freed on return, so the sink must copy what it keeps during onMesh.
bool XdnParser::readMesh() {
    std::int32_t index = 0, vertices = 0, bonesPerVertex = 0, mask = 0;
    MeshInfo info;
    if (!readIndex(index) || !readPropertyList(info.properties)) return false;
    in_.readInt32(info.flags);
    in_.readInt32(vertices);
    in_.readInt32(bonesPerVertex);
    in_.readInt32(mask);
    // Negative counts have to be refused here, because block below would take them for empty
    // streams.
    if (!in_.ok() || vertices < 0 || bonesPerVertex < 0) {
        in_.fail();
        return false;
    }

    // Every stream and index list is copied once, straight from the data into storage of its
    // own that lives until the call returns (no zero fill first: these are the bulk of a model).
    MeshData& data = info.data;
    // Growing this vector moves the owning pointers but not the storage behind them, so addresses
    // already placed in data stay valid.
    std::vector<std::unique_ptr<std::uint8_t[]>> blocks;
    // Null stands for an empty block as well as a refused one; the code further down looks at
    // in_.ok() to tell them apart.
    const auto block = [&](std::int64_t count, std::size_t elementSize) -> void* {
        if (count <= 0 || !in_.canRead(count, elementSize)) return nullptr;
        const std::size_t bytes = static_cast<std::size_t>(count) * elementSize;
        blocks.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(bytes));
        in_.readBytes(blocks.back().get(), bytes);
        return blocks.back().get();
    };
    // A clear bit consumes nothing, so the order of the calls below is the file layout. Mask 0x109
    // is 1 + 8 + 256: positions, uv0 and bone indices, back to back.
    const auto stream = [&](std::int32_t bit, std::int64_t count, std::size_t elementSize) {
        return (mask & bit) != 0 ? block(count, elementSize) : nullptr;
    };
    // Widened before multiplying: 1,000,000,000 vertices with 4 bones give 4,000,000,000, too much
    // for int32. Such a product fails the mesh even if the mask names no bone streams.
    const std::int64_t boneValues = static_cast<std::int64_t>(vertices) * bonesPerVertex;
    if (boneValues > INT32_MAX) in_.fail();
    data.positions = static_cast<const Tolm::Vec3*>(stream(Xdn::kPositions, vertices, sizeof(Tolm::Vec3)));
    data.normals = static_cast<const Tolm::Vec3*>(stream(Xdn::kNormals, vertices, sizeof(Tolm::Vec3)));
    data.tangents = static_cast<Tolm::Vec3*>(stream(Xdn::kTangents, vertices, sizeof(Tolm::Vec3)));
    for (int channel = 0; channel < 4; ++channel)
        data.uv[channel] = static_cast<const Tolm::Vec2*>(stream(Xdn::kUv0 << channel, vertices, sizeof(Tolm::Vec2)));
    data.colors = static_cast<const std::uint32_t*>(stream(Xdn::kColors, vertices, sizeof(std::uint32_t)));
    data.boneIndices = static_cast<const float*>(stream(Xdn::kBoneIndices, boneValues, sizeof(float)));
    data.boneWeights = static_cast<const float*>(stream(Xdn::kBoneWeights, boneValues, sizeof(float)));
    data.bonesPerVertex = bonesPerVertex;
    data.vertexCount = vertices;

    std::int32_t partCount = 0;
    in_.readInt32(partCount);
    if (!in_.ok()) return false;
    Array<MeshPart> parts;
    if (partCount > 0) {
        if (!in_.canRead(partCount, sizeof(std::int32_t))) return false;
        parts = Array<MeshPart>(nullptr, partCount);
        for (MeshPart& part : parts) {
            std::int32_t count = 0;
            in_.readInt32(count);
            part.indices = static_cast<const std::int32_t*>(block(count, sizeof(std::int32_t)));
            part.count = part.indices != nullptr ? count : 0;
            if (!in_.ok()) return false;
        }
    }
    data.parts = parts.data();
    data.partCount = parts.size();

    // Slots 0 to 11 hold the decode matrix, 12 to 17 the box and 18 to 21 the sphere. The reads
    // are split because the box flag sits between box and sphere; the floats are present even when
    // their flag is 0.
    float values[12 + 6 + 4] = {};
    std::int32_t hasBox = 0, hasSphere = 0;
    in_.readFloats(values, 12);
    in_.readFloats(values + 12, 6);
    in_.readInt32(hasBox);
    in_.readFloats(values + 18, 4);
    in_.readInt32(hasSphere);
    if (!in_.ok() || !readReferences(info.bones)) return false;
    info.decode = Tolm::Matrix34(values[0], values[1], values[2], values[3], values[4], values[5], values[6],
                                 values[7], values[8], values[9], values[10], values[11]);
    info.boxMin = {values[12], values[13], values[14]};
    info.boxMax = {values[15], values[16], values[17]};
    info.hasBox = hasBox != 0;
    info.sphere.centre = {values[18], values[19], values[20]};
    info.sphere.radius = values[21];
    info.hasSphere = hasSphere != 0;

    store(index, sink_->onMesh(&info));
    return true;
}

// Key lists come as rotation, translation, scale, but frame lists as scale, rotation, translation.
// The arrays carry no tags, so swapping two reads of the same element type would go unnoticed.
bool XdnParser::readAnimation() {
    AnimationInfo info;
    if (!readPropertyList(info.properties)) return false;
    in_.readInt32(info.kind);
    if (!readReference(info.target)) return false;
    in_.readFloat(info.fps);
    if (!readArray(info.rotationKeys) || !readArray(info.translationKeys) || !readArray(info.scaleKeys) ||
        !readArray(info.scaleFrames) || !readArray(info.rotationFrames) || !readArray(info.translationFrames) ||
        !readArray(info.visibilityKeys) || !readArray(info.colorKeys) || !readArray(info.textureTransformKeys) ||
        !readArray(info.fovKeys))
        return false;
    // Done after the last array is read, so dropping a track does not disturb the reading
    // position.
    checkTrack("translation", info.translationKeys, info.translationFrames);
    checkTrack("scale", info.scaleKeys, info.scaleFrames);
    checkTrack("rotation", info.rotationKeys, info.rotationFrames);
    sink_->onAnimation(&info);
    return true;
}

bool XdnParser::readGroup() {
    GroupInfo info;
    if (!readPropertyList(info.properties) || !readReferences(info.objects) || !readReferences(info.bones))
        return false;
    sink_->onGroup(&info);
    return true;
}

bool XdnParser::readLight() {
    std::int32_t index = 0;
    LightInfo info;
    if (!readIndex(index) || !readNodeHead(info)) return false;
    Tolm::LightDesc& light = info.light;
    float values[10] = {};
    std::int32_t directional = 0;
    in_.readInt32(light.type);
    in_.readFloats(values, 10);
    in_.readInt32(light.shadow);
    in_.readFloat(light.shadowNear);
    in_.readFloat(light.range);
    in_.readInt32(directional);
    in_.readFloat(light.innerCone);
    in_.readFloat(light.outerCone);
    in_.readFloat(light.factor);
    if (!in_.ok()) return false;
    light.position = {values[0], values[1], values[2]};
    light.direction = {values[3], values[4], values[5]};
    light.color = {values[6], values[7], values[8]};
    light.intensity = values[9];
    light.directional = directional != 0 ? 1 : 0;
    // Runs once the fields from the file are in place and before the sink sees the light.
    setDefaultAttenuation(light);
    store(index, sink_->onLight(&info));
    return true;
}

// A mesh number of 0 gives an object with a null mesh. Mesh and materials must come earlier in the
// file.
bool XdnParser::readObject() {
    std::int32_t index = 0;
    ObjectInfo info;
    if (!readIndex(index) || !readNodeHead(info) || !readReference(info.mesh) || !readReferences(info.materials))
        return false;
    store(index, sink_->onObject(&info));
    return true;
}

bool XdnParser::readBone() {
    std::int32_t index = 0;
    BoneInfo info;
    if (!readIndex(index) || !readNodeHead(info) || !in_.readFloats(info.inverseBind.data(), 12)) return false;
    store(index, sink_->onBone(&info));
    return true;
}

bool XdnParser::readNode() {
    std::int32_t index = 0;
    NodeInfo info;
    if (!readIndex(index) || !readNodeHead(info)) return false;
    store(index, sink_->onNode(&info));
    return true;
}

bool XdnParser::readEffect() {
    std::int32_t index = 0;
    PropertyList properties;
    if (!readIndex(index) || !readPropertyList(properties)) return false;
    store(index, sink_->onEffect(&properties));
    return true;
}

// The layer is stored after its own properties are read, so those can name only elements from
// earlier records.
bool XdnParser::readLayer() {
    std::int32_t index = 0;
    LayerInfo info;
    if (!readIndex(index) || !readPropertyList(info.properties)) return false;
    store(index, sink_->onLayer(&info));
    return true;
}

}  // namespace Loader
