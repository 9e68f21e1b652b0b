/*
 * Turns each scene callback into one line of text appended to lines_. Callbacks that return a
 * handle first raise elements_ and use the new count both as the printed number and as the handle,
 * so later lines can point back to earlier elements as @n. The other callbacks leave the count
 * alone. The Line helper assembles the text, with bulk data reduced to a hash so that a large mesh
 * still gives a short line.
 */
#include "loader/report/CallbackPrinter.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

namespace Loader {

namespace {

// Builds one output line. The append methods return the same object so that calls can be chained.
// elements_ is the count at construction, and handle() takes it as the highest number it may
// print, so a Line must be made after the count is raised.
class Line {
public:
    explicit Line(std::uintptr_t elements) : elements_(elements) {}

    Line& text(const char* text) {
        out_ += text;
        return *this;
    }
    Line& number(long long value) {
        out_ += std::to_string(value);
        return *this;
    }
    Line& real(float value) {
        char buffer[32];
        // Nine significant digits keep any two different finite floats apart in the text; 0.1f
        // prints as 0.100000001.
        std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
        out_ += buffer;
        return *this;
    }
    // (a b c ...)
    Line& reals(const float* values, int count) {
        out_ += '(';
        for (int i = 0; i < count; ++i) {
            if (i != 0) out_ += ' ';
            real(values[i]);
        }
        out_ += ')';
        return *this;
    }
    // Escapes quotes, backslashes and every byte outside printable ASCII, so a newline becomes
    // \x0a and the entry stays on one line. The text must not be null, as it is read up to its
    // terminator.
    Line& quoted(const char* text) {
        out_ += '"';
        for (const char* c = text; *c != 0; ++c) {
            // Plain char may be signed. Without the cast, byte 0xE9 could be negative, fail the
            // range test meant for it and print with its sign extended instead of as \xe9.
            const auto byte = static_cast<unsigned char>(*c);
            if (byte == '"' || byte == '\\') {
                out_ += '\\';
                out_ += *c;
            } else if (byte < 0x20 || byte >= 0x7F) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
                out_ += escaped;
            } else {
                out_ += *c;
            }
        }
        out_ += '"';
        return *this;
    }
    Line& handle(Handle value) {
        const auto number = reinterpret_cast<std::uintptr_t>(value);
        out_ += '@';
        // Handles are element numbers, not addresses, and are never dereferenced. With 5 elements
        // so far, 3 prints as @3 and 6 as @?, while a null handle normally prints as @0.
        if (number <= elements_)
            out_ += std::to_string(number);
        else
            out_ += '?';
        return *this;
    }
    Line& hash(const void* data, std::size_t bytes) {
        // This is 32-bit FNV-1a: xor first, then multiply, with unsigned wraparound. It runs over
        // raw bytes, so the result depends on the byte order and on any padding in the elements.
        // Zero bytes give the start value, printed as #811c9dc5.
        std::uint32_t h = 2166136261u;
        const auto* p = static_cast<const std::uint8_t*>(data);
        for (std::size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 16777619u;
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "#%08x", h);
        out_ += buffer;
        return *this;
    }

    // Writes name=tag:value. The tag separates types whose values would look alike: a true boolean
    // is b:1, the integer 1 is i:1 and the float 1 is f:1. Text and handles need no tag because
    // the quotes and the @ already mark them.
    Line& property(const Property& p) {
        out_ += p.name;
        out_ += '=';
        switch (p.type) {
            case PropertyType::Bool: return text("b:").number(p.boolValue() ? 1 : 0);
            case PropertyType::Int: return text("i:").number(p.intValue());
            case PropertyType::Float: return text("f:").real(p.floatValue());
            case PropertyType::Float2:
            case PropertyType::Vec3:
            case PropertyType::Float4:
            case PropertyType::Matrix34:
            case PropertyType::Matrix44: {
                const int count = Property::floatCount(p.type);
                // Holds up to 16 floats, so floatCount must not exceed that for the types listed
                // above. The count becomes part of the tag: three values 1, 2 and 3 print as f3:(1
                // 2 3).
                float values[16];
                for (int i = 0; i < count; ++i) values[i] = p.floatAt(i);
                return text("f").number(count).text(":").reals(values, count);
            }
            case PropertyType::Text: return quoted(p.text());
            case PropertyType::Element: return handle(p.handle());
        }
        // Reached only by a type value with no case above; its number is printed so that the
        // property still shows up in the line.
        return text("t").number(static_cast<long long>(p.type)).text(":?");
    }
    Line& properties(const PropertyList& list) {
        out_ += '{';
        for (int i = 0; i < list.size(); ++i) {
            if (i != 0) out_ += ", ";
            property(list[i]);
        }
        out_ += '}';
        return *this;
    }
    // Keeps the order of the list, so handles 2 and 5 print as [@2 @5] and an empty list as [].
    Line& handles(const Array<Handle>& list) {
        out_ += '[';
        for (int i = 0; i < list.size(); ++i) {
            if (i != 0) out_ += ' ';
            handle(list[i]);
        }
        out_ += ']';
        return *this;
    }
    Line& node(const NodeInfo& info) {
        properties(info.properties);
        // Rotation is written with w first, then x, y and z, whatever order the fields have in
        // memory.
        const float rotation[4] = {info.rotation.w, info.rotation.x, info.rotation.y, info.rotation.z};
        text(" t=").vec3(info.translation).text(" s=").real(info.scale).text(" r=").reals(rotation, 4);
        return *this;
    }
    Line& vec3(const Tolm::Vec3& v) {
        const float values[3] = {v.x, v.y, v.z};
        return reals(values, 3);
    }
    // " name[count]#hash(values)...": values only for short arrays, of floatsPer floats each;
    // nothing for an empty array.
    template <typename T>
    Line& keys(const char* name, const Array<T>& array, int floatsPer) {
        if (array.empty()) return *this;
        text(" ").text(name).text("[").number(array.size()).text("]");
        // The hash covers the whole array even when the values follow, so arrays of more than 4
        // entries, which print no values, still show a change in any entry through it.
        hash(array.data(), static_cast<std::size_t>(array.size()) * sizeof(T));
        if (array.size() > 4) return *this;
        for (const T& value : array) {
            // The choice has to be made at compile time, because number() could not take a vector
            // type. The 16-bit integers print as (n) and ignore floatsPer.
            if constexpr (std::is_same_v<T, std::uint16_t>) {
                text("(").number(value).text(")");
            } else {
                // Room for 4 floats: T must be at most 16 bytes of plain float data, and floatsPer
                // must not exceed the floats it holds, or uninitialised values would be printed.
                // The floats appear in memory order.
                float values[4];
                std::memcpy(values, &value, sizeof(T));
                reals(values, floatsPer);
            }
        }
        return *this;
    }
    // " name=#hash" over count elements, or " name=--" for an absent stream.
    Line& stream(const char* name, const void* data, std::size_t bytes) {
        text(" ").text(name).text("=");
        // A null pointer is kept distinct from a stream that exists but has no bytes, which prints
        // the hash of nothing.
        if (data == nullptr) return text("--");
        return hash(data, bytes);
    }

    // Moves the text out, so this must be the last call on a Line.
    std::string take() { return std::move(out_); }

private:
    std::uintptr_t elements_;
    std::string out_;
};

}  // namespace

// Stores the finished line and returns the current count as the handle. The caller must already
// have raised elements_, otherwise the new element would share the handle of the previous one.
Handle CallbackPrinter::element(std::string line) {
    lines_.push_back(std::move(line));
    return reinterpret_cast<Handle>(elements_);
}

void CallbackPrinter::onSceneInfo(const PropertyList* properties) {
    // The chained calls return references to a temporary Line. That works because take() moves the
    // string out before the full expression ends.
    lines_.push_back(Line(elements_).text("sceneInfo ").properties(*properties).take());
}

Handle CallbackPrinter::onTexture(const TextureInfo* info) {
    // Raised before the Line is made, so the number printed, the limit used by handle() and the
    // handle returned all agree. The first element is therefore 1, which leaves 0 free for null.
    ++elements_;
    Line line(elements_);
    line.text("texture @").number(static_cast<long long>(elements_)).text(" ").properties(info->properties);
    // The size is printed as given, but a negative one is hashed as 0 bytes; converted directly to
    // size_t it would become a huge length.
    line.text(" size=").number(info->size).stream("data", info->data, static_cast<std::size_t>(info->size > 0 ? info->size : 0));
    return element(line.take());
}

Handle CallbackPrinter::onMaterial(const MaterialInfo* info) {
    ++elements_;
    Line line(elements_);
    line.text("material @").number(static_cast<long long>(elements_)).text(" ").properties(info->properties);
    // Textures are a property list too, so a texture reference appears under its property name as
    // the @n of an earlier texture line.
    line.text(" textures=").properties(info->textures);
    return element(line.take());
}

Handle CallbackPrinter::onMesh(const MeshInfo* info) {
    ++elements_;
    const MeshData& data = info->data;
    // Negative counts become 0 here, before the conversion to size_t, because every stream length
    // below is a product of these values. The line still prints the original counts.
    const auto vertices = static_cast<std::size_t>(data.vertexCount > 0 ? data.vertexCount : 0);
    // One value per vertex and bone slot: 100 vertices with 4 bones each give 400 values, so each
    // of the two bone streams hashes 1600 bytes.
    const std::size_t boneValues = vertices * static_cast<std::size_t>(data.bonesPerVertex > 0 ? data.bonesPerVertex : 0);
    Line line(elements_);
    line.text("mesh @").number(static_cast<long long>(elements_)).text(" ").properties(info->properties);
    line.text(" flags=").number(info->flags).text(" decode=").reals(info->decode.data(), 12);
    line.text(" box=");
    // The corners are read only when the flag is set; "none" keeps a missing box apart from one
    // whose corners are all zero. The sphere below follows the same rule.
    if (info->hasBox)
        line.vec3(info->boxMin).vec3(info->boxMax);
    else
        line.text("none");
    line.text(" sphere=");
    if (info->hasSphere) {
        const float sphere[4] = {info->sphere.centre.x, info->sphere.centre.y, info->sphere.centre.z, info->sphere.radius};
        line.reals(sphere, 4);
    } else {
        line.text("none");
    }
    line.text(" vertices=").number(data.vertexCount).text(" bonesPerVertex=").number(data.bonesPerVertex);
    line.stream("positions", data.positions, vertices * sizeof(Tolm::Vec3));
    line.stream("normals", data.normals, vertices * sizeof(Tolm::Vec3));
    line.stream("tangents", data.tangents, vertices * sizeof(Tolm::Vec3));
    const char* uvNames[4] = {"uv0", "uv1", "uv2", "uv3"};
    for (int channel = 0; channel < 4; ++channel)
        line.stream(uvNames[channel], data.uv[channel], vertices * sizeof(Tolm::Vec2));
    line.stream("colors", data.colors, vertices * sizeof(std::uint32_t));
    line.stream("boneIndices", data.boneIndices, boneValues * sizeof(float));
    line.stream("boneWeights", data.boneWeights, boneValues * sizeof(float));
    line.text(" parts=[");
    // A null parts pointer or a count of 0 or less gives an empty list. Each part prints its index
    // count directly followed by the hash of its 32-bit indices.
    for (int i = 0; i < data.partCount && data.parts != nullptr; ++i) {
        const MeshPart& part = data.parts[i];
        if (i != 0) line.text(" ");
        line.number(part.count);
        line.hash(part.indices, static_cast<std::size_t>(part.count > 0 ? part.count : 0) * sizeof(std::int32_t));
    }
    line.text("] bones=").handles(info->bones);
    return element(line.take());
}

// An animation gets no number and returns no handle, so no later line can refer to it. Its target
// must have been delivered earlier to print as a number. Channels without keys add nothing, so a
// missing name in the line means an empty array.
void CallbackPrinter::onAnimation(const AnimationInfo* info) {
    Line line(elements_);
    line.text("animation kind=").number(info->kind).text(" target=").handle(info->target);
    line.text(" fps=").real(info->fps).text(" ").properties(info->properties);
    line.keys("translation", info->translationKeys, 3);
    line.keys("scale", info->scaleKeys, 1);
    line.keys("rotation", info->rotationKeys, 4);
    line.keys("scaleFrames", info->scaleFrames, 0);
    line.keys("rotationFrames", info->rotationFrames, 0);
    line.keys("translationFrames", info->translationFrames, 0);
    line.keys("visibility", info->visibilityKeys, 1);
    line.keys("color", info->colorKeys, 3);
    line.keys("textureTransform", info->textureTransformKeys, 4);
    line.keys("fov", info->fovKeys, 1);
    lines_.push_back(line.take());
}

// Like an animation, a group leaves the count unchanged; it only refers to objects and bones
// numbered before it.
void CallbackPrinter::onGroup(const GroupInfo* info) {
    Line line(elements_);
    line.text("group ").properties(info->properties).text(" objects=").handles(info->objects);
    line.text(" bones=").handles(info->bones);
    lines_.push_back(line.take());
}

// A light is also a node, so its properties and transform come first through node(), followed by
// the light's own values.
Handle CallbackPrinter::onLight(const LightInfo* info) {
    ++elements_;
    const Tolm::LightDesc& light = info->light;
    Line line(elements_);
    line.text("light @").number(static_cast<long long>(elements_)).text(" ").node(*info);
    line.text(" type=").number(light.type).text(" position=").vec3(light.position);
    line.text(" direction=").vec3(light.direction).text(" color=").vec3(light.color);
    line.text(" intensity=").real(light.intensity).text(" shadow=").number(light.shadow);
    line.text(" factor=").real(light.factor).text(" shadowNear=").real(light.shadowNear);
    line.text(" range=").real(light.range).text(" directional=").number(light.directional);
    // reals() needs adjacent floats, so the two cone values are gathered into an array, inner
    // before outer.
    const float cones[2] = {light.innerCone, light.outerCone};
    line.text(" cones=").reals(cones, 2).text(" attenuation=").reals(light.attenuation, 3);
    return element(line.take());
}

// The mesh and materials must come before the object that uses them: after material 1 and mesh 2,
// the object is @3 and prints mesh=@2 materials=[@1].
Handle CallbackPrinter::onObject(const ObjectInfo* info) {
    ++elements_;
    Line line(elements_);
    line.text("object @").number(static_cast<long long>(elements_)).text(" ").node(*info);
    line.text(" mesh=").handle(info->mesh).text(" materials=").handles(info->materials);
    return element(line.take());
}

Handle CallbackPrinter::onBone(const BoneInfo* info) {
    ++elements_;
    Line line(elements_);
    line.text("bone @").number(static_cast<long long>(elements_)).text(" ").node(*info);
    // The 12 floats are printed in storage order, with no conversion.
    line.text(" inverseBind=").reals(info->inverseBind.data(), 12);
    return element(line.take());
}

Handle CallbackPrinter::onNode(const NodeInfo* info) {
    ++elements_;
    Line line(elements_);
    line.text("node @").number(static_cast<long long>(elements_)).text(" ").node(*info);
    return element(line.take());
}

// Receives a bare property list instead of an info structure, but is numbered like the other
// elements.
Handle CallbackPrinter::onEffect(const PropertyList* properties) {
    ++elements_;
    Line line(elements_);
    line.text("effect @").number(static_cast<long long>(elements_)).text(" ").properties(*properties);
    return element(line.take());
}

Handle CallbackPrinter::onLayer(const LayerInfo* info) {
    ++elements_;
    Line line(elements_);
    line.text("layer @").number(static_cast<long long>(elements_)).text(" ").properties(info->properties);
    return element(line.take());
}

// The message is quoted so that line breaks inside it cannot split the entry, and it uses up no
// element number.
void CallbackPrinter::onLog(const char* message) {
    lines_.push_back(Line(elements_).text("log ").quoted(message).take());
}

}  // namespace Loader
