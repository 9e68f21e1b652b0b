/*
 * Writes the record stream that XdnParser reads, one record for each on... call, into a memory
 * buffer that goes to the file in large pieces. Numbered elements take the next number in
 * beginElement and return it disguised as a handle; when the caller passes that handle back inside
 * a later record, numberOf turns it into the number again. Field order and the conditions for
 * optional data must match the parser's readers exactly. A failed write clears ok_ for good, and
 * finish must follow the last record.
 */
#include "loader/xdn/XdnWriter.h"

#include <algorithm>
#include <cstring>

#include "engine/files/IFile.h"
#include "loader/xdn/XdnFormat.h"

namespace Loader {

namespace {

// The buffer goes to the file once it holds this much.
constexpr std::size_t kFlushBytes = 1 << 20;

}  // namespace

XdnWriter::XdnWriter(Tolm::IFile* out) : out_(out) { buffer_.writeUInt32(Xdn::kMagic); }

// Appends the end tag and writes out what is still buffered; without this call the tail is lost
// and the parser has no end tag to stop at. After an earlier failure nothing more is written and
// the result is false.
bool XdnWriter::finish() {
    buffer_.writeInt32(Xdn::kEnd);
    const std::uint8_t* data = buffer_.bytes().data();
    std::size_t left = buffer_.size();
    while (ok_ && left > 0) {
        // IFile::write takes an int32 size, so the rest goes out in pieces of at most 1 GiB: 1.5
        // GiB becomes one full piece and one of half that size.
        const auto chunk = static_cast<std::int32_t>(std::min<std::size_t>(left, 1 << 30));
        if (out_ == nullptr || out_->write(data, chunk) != chunk) ok_ = false;
        data += chunk;
        left -= static_cast<std::size_t>(chunk);
    }
    buffer_.clear();
    return ok_;
}

// Called only between records, so the buffer can grow well past the threshold while one large
// record is built. It is emptied even when the write fails or is skipped, which keeps memory
// bounded after an error.
void XdnWriter::flushIfFull() {
    if (buffer_.size() < kFlushBytes) return;
    const auto size = static_cast<std::int32_t>(buffer_.size());
    if (ok_ && (out_ == nullptr || out_->write(buffer_.bytes().data(), size) != size)) ok_ = false;
    buffer_.clear();
}

// Flushes before the tag, then writes the number that later references will use. Numbers are
// handed out in ascending order and not reused.
std::int32_t XdnWriter::beginElement(std::int32_t tag) {
    flushIfFull();
    buffer_.writeInt32(tag);
    buffer_.writeInt32(nextNumber_);
    return nextNumber_++;
}

Handle XdnWriter::handleOf(std::int32_t number) {
    return reinterpret_cast<Handle>(static_cast<std::uintptr_t>(number));
}

// Maps a handle from handleOf back to its number. With nextNumber_ at 4, handles 1 to 3 keep their
// numbers, while null, 4 and larger values become 0. That matters because the parser rejects a
// whole file over one reference beyond the highest stored number.
std::int32_t XdnWriter::numberOf(Handle handle) const {
    const auto number = reinterpret_cast<std::uintptr_t>(handle);
    return number < static_cast<std::uintptr_t>(nextNumber_) ? static_cast<std::int32_t>(number) : 0;
}

// The type decides the value's layout, and the float types write no count, so type and value must
// agree with what readProperty expects.
void XdnWriter::writeProperty(const Property& property) {
    buffer_.writeInt32(static_cast<std::int32_t>(property.type));
    // The bound stops the scan inside the field even if the name has no terminator. The length is
    // written, the terminator is not.
    const std::size_t nameLength = strnlen(property.name, Property::kNameSize - 1);
    buffer_.writeInt32(static_cast<std::int32_t>(nameLength));
    buffer_.writeBytes(property.name, nameLength);
    switch (property.type) {
        case PropertyType::Bool: buffer_.writeInt32(property.boolValue() ? 1 : 0); break;
        case PropertyType::Int: buffer_.writeInt32(property.intValue()); break;
        case PropertyType::Float:
        case PropertyType::Float2:
        case PropertyType::Vec3:
        case PropertyType::Float4:
        case PropertyType::Matrix34:
        case PropertyType::Matrix44:
            for (int i = 0; i < Property::floatCount(property.type); ++i) buffer_.writeFloat(property.floatAt(i));
            break;
        case PropertyType::Text: {
            const std::size_t length = strnlen(property.text(), Property::kValueSize - 1);
            buffer_.writeInt32(static_cast<std::int32_t>(length));
            buffer_.writeBytes(property.text(), length);
            break;
        }
        case PropertyType::Element: buffer_.writeInt32(numberOf(property.handle())); break;
        default: break;  // an unknown type has no value in the file
    }
}

void XdnWriter::writePropertyList(const PropertyList& list) {
    buffer_.writeInt32(list.size());
    for (const Property& property : list) writeProperty(property);
}

// Rotation goes out with w first, after the single scale value; readNodeHead takes the eight
// floats in this same order.
void XdnWriter::writeNodeHead(const NodeInfo& node) {
    writePropertyList(node.properties);
    const float values[8] = {node.translation.x, node.translation.y, node.translation.z, node.scale,
                             node.rotation.w,    node.rotation.x,    node.rotation.y,    node.rotation.z};
    buffer_.writeFloats(values, 8);
}

// A null or unknown handle is written as 0 instead of being left out, so the other entries keep
// their positions in the list.
void XdnWriter::writeReferences(const Array<Handle>& handles) {
    buffer_.writeInt32(handles.size());
    for (Handle handle : handles) buffer_.writeInt32(numberOf(handle));
}

// Writes the elements as they lie in memory, so T must hold plain values without pointers. An
// empty array leaves just its zero count.
template <typename T>
void XdnWriter::writeArray(const Array<T>& array) {
    buffer_.writeInt32(array.size());
    buffer_.writeBytes(array.data(), static_cast<std::size_t>(array.size()) * sizeof(T));
}

// Scene info, animations and groups take no number, so they flush for themselves instead of going
// through beginElement.
void XdnWriter::onSceneInfo(const PropertyList* properties) {
    flushIfFull();
    buffer_.writeInt32(Xdn::kSceneInfo);
    writePropertyList(*properties);
}

// A texture without data still gets a record and uses up a number, with size 0. The returned null
// makes later references 0, and on reading the parser stores null for that number as well, so both
// sides agree.
Handle XdnWriter::onTexture(const TextureInfo* info) {
    const std::int32_t number = beginElement(Xdn::kTexture);
    writePropertyList(info->properties);
    const std::int32_t size = info->data != nullptr && info->size > 0 ? info->size : 0;
    buffer_.writeInt32(size);
    buffer_.writeBytes(info->data, static_cast<std::size_t>(size));
    return size > 0 ? handleOf(number) : nullptr;
}

Handle XdnWriter::onMaterial(const MaterialInfo* info) {
    const std::int32_t number = beginElement(Xdn::kMaterial);
    writePropertyList(info->properties);
    writePropertyList(info->textures);
    return handleOf(number);
}

Handle XdnWriter::onMesh(const MeshInfo* info) {
    const std::int32_t number = beginElement(Xdn::kMesh);
    const MeshData& data = info->data;
    writePropertyList(info->properties);
    const auto vertices = static_cast<std::size_t>(std::max(data.vertexCount, 0));
    const auto boneValues = vertices * static_cast<std::size_t>(std::max(data.bonesPerVertex, 0));
    // The same null tests build the mask and guard the writes below, and the two must stay in
    // step. Positions plus uv[1] give 1 | 16 = 17, and the parser then reads exactly those two
    // streams.
    std::int32_t mask = 0;
    if (data.positions) mask |= Xdn::kPositions;
    if (data.normals) mask |= Xdn::kNormals;
    if (data.tangents) mask |= Xdn::kTangents;
    for (int channel = 0; channel < 4; ++channel)
        if (data.uv[channel]) mask |= Xdn::kUv0 << channel;
    if (data.colors) mask |= Xdn::kColors;
    if (data.boneIndices) mask |= Xdn::kBoneIndices;
    if (data.boneWeights) mask |= Xdn::kBoneWeights;
    buffer_.writeInt32(info->flags);
    buffer_.writeInt32(static_cast<std::int32_t>(vertices));
    buffer_.writeInt32(std::max(data.bonesPerVertex, 0));
    buffer_.writeInt32(mask);
    if (data.positions) buffer_.writeBytes(data.positions, vertices * sizeof(Tolm::Vec3));
    if (data.normals) buffer_.writeBytes(data.normals, vertices * sizeof(Tolm::Vec3));
    if (data.tangents) buffer_.writeBytes(data.tangents, vertices * sizeof(Tolm::Vec3));
    for (int channel = 0; channel < 4; ++channel)
        if (data.uv[channel]) buffer_.writeBytes(data.uv[channel], vertices * sizeof(Tolm::Vec2));
    if (data.colors) buffer_.writeBytes(data.colors, vertices * sizeof(std::uint32_t));
    if (data.boneIndices) buffer_.writeFloats(data.boneIndices, boneValues);
    if (data.boneWeights) buffer_.writeFloats(data.boneWeights, boneValues);

    // A null part list counts as no parts, and a part with null indices is kept with count 0, so
    // part positions do not shift.
    const std::int32_t parts = data.parts != nullptr ? std::max(data.partCount, 0) : 0;
    buffer_.writeInt32(parts);
    for (std::int32_t i = 0; i < parts; ++i) {
        const MeshPart& part = data.parts[i];
        const std::int32_t count = part.indices != nullptr ? std::max(part.count, 0) : 0;
        buffer_.writeInt32(count);
        buffer_.writeBytes(part.indices, static_cast<std::size_t>(count) * sizeof(std::int32_t));
    }
    buffer_.writeFloats(info->decode.data(), 12);
    // Box and sphere are written whether or not their flags are set, because the parser reads them
    // unconditionally.
    const float box[6] = {info->boxMin.x, info->boxMin.y, info->boxMin.z,
                          info->boxMax.x, info->boxMax.y, info->boxMax.z};
    buffer_.writeFloats(box, 6);
    buffer_.writeInt32(info->hasBox ? 1 : 0);
    const float sphere[4] = {info->sphere.centre.x, info->sphere.centre.y, info->sphere.centre.z,
                             info->sphere.radius};
    buffer_.writeFloats(sphere, 4);
    buffer_.writeInt32(info->hasSphere ? 1 : 0);
    writeReferences(info->bones);
    return handleOf(number);
}

// The sequence of arrays is the format itself: the frame lists run scale, rotation, translation,
// unlike the keys before them. Frame order is not checked here; the parser drops a bad track on
// reading.
void XdnWriter::onAnimation(const AnimationInfo* info) {
    flushIfFull();
    buffer_.writeInt32(Xdn::kAnimation);
    writePropertyList(info->properties);
    buffer_.writeInt32(info->kind);
    buffer_.writeInt32(numberOf(info->target));
    buffer_.writeFloat(info->fps);
    writeArray(info->rotationKeys);
    writeArray(info->translationKeys);
    writeArray(info->scaleKeys);
    writeArray(info->scaleFrames);
    writeArray(info->rotationFrames);
    writeArray(info->translationFrames);
    writeArray(info->visibilityKeys);
    writeArray(info->colorKeys);
    writeArray(info->textureTransformKeys);
    writeArray(info->fovKeys);
}

void XdnWriter::onGroup(const GroupInfo* info) {
    flushIfFull();
    buffer_.writeInt32(Xdn::kGroup);
    writePropertyList(info->properties);
    writeReferences(info->objects);
    writeReferences(info->bones);
}

// The ten floats are position, direction, colour and intensity, matching the slots in readLight.
// The directional flag is reduced to 0 or 1.
Handle XdnWriter::onLight(const LightInfo* info) {
    const std::int32_t number = beginElement(Xdn::kLight);
    writeNodeHead(*info);
    const Tolm::LightDesc& light = info->light;
    buffer_.writeInt32(light.type);
    const float values[10] = {light.position.x,  light.position.y,  light.position.z, light.direction.x,
                              light.direction.y, light.direction.z, light.color.x,    light.color.y,
                              light.color.z,     light.intensity};
    buffer_.writeFloats(values, 10);
    buffer_.writeInt32(light.shadow);
    buffer_.writeFloat(light.shadowNear);
    buffer_.writeFloat(light.range);
    buffer_.writeInt32(light.directional != 0 ? 1 : 0);
    buffer_.writeFloat(light.innerCone);
    buffer_.writeFloat(light.outerCone);
    buffer_.writeFloat(light.factor);
    return handleOf(number);
}

// The mesh and materials must have been written before this object, since numberOf knows only
// numbers already handed out.
Handle XdnWriter::onObject(const ObjectInfo* info) {
    const std::int32_t number = beginElement(Xdn::kObject);
    writeNodeHead(*info);
    buffer_.writeInt32(numberOf(info->mesh));
    writeReferences(info->materials);
    return handleOf(number);
}

Handle XdnWriter::onBone(const BoneInfo* info) {
    const std::int32_t number = beginElement(Xdn::kBone);
    writeNodeHead(*info);
    buffer_.writeFloats(info->inverseBind.data(), 12);
    return handleOf(number);
}

Handle XdnWriter::onNode(const NodeInfo* info) {
    const std::int32_t number = beginElement(Xdn::kNode);
    writeNodeHead(*info);
    return handleOf(number);
}

Handle XdnWriter::onEffect(const PropertyList* properties) {
    const std::int32_t number = beginElement(Xdn::kEffect);
    writePropertyList(*properties);
    return handleOf(number);
}

// The number returned is the one beginElement wrote, so the caller can name this layer in later
// records.
Handle XdnWriter::onLayer(const LayerInfo* info) {
    const std::int32_t number = beginElement(Xdn::kLayer);
    writePropertyList(info->properties);
    return handleOf(number);
}

}  // namespace Loader
