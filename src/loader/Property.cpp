/*
 * Keeps a small named value of one of several types in a fixed-size record and finds such records
 * by name. The static builders start from an empty record, set the name, then pass the value to
 * the matching setter; the two constructors do the same for four floats and for text. Setters
 * write raw bytes into one buffer and note the type beside it, while readers copy bytes back out
 * without consulting that type.
 */
#include "loader/Property.h"

#include <cstring>

namespace Loader {

namespace {

// Capacity must be at least 1. Zeroing the whole buffer first supplies the terminator, since at
// most capacity - 1 bytes are copied: a 40-character name in 32 bytes keeps 31 characters and byte
// 31 stays 0.
void copyCut(char* out, int capacity, const char* in) {
    std::memset(out, 0, static_cast<size_t>(capacity));
    if (!in)
        return;
    size_t length = std::strlen(in);
    if (length > static_cast<size_t>(capacity - 1))
        length = static_cast<size_t>(capacity - 1);
    std::memcpy(out, in, length);
}

}  // namespace

Property::Property(const char* name, float a, float b, float c, float d) {
    setName(name);
    const float values[4] = {a, b, c, d};
    setFloats(PropertyType::Float4, values);
}

Property::Property(const char* name, const char* text) {
    setName(name);
    setText(text);
}

Property Property::boolean(const char* name, bool value) {
    Property p;
    p.setName(name);
    p.setBool(value);
    return p;
}

Property Property::integer(const char* name, int32_t value) {
    Property p;
    p.setName(name);
    p.setInt(value);
    return p;
}

Property Property::real(const char* name, float value) {
    Property p;
    p.setName(name);
    p.setFloat(value);
    return p;
}

Property Property::element(const char* name, Handle value) {
    Property p;
    p.setName(name);
    p.setHandle(value);
    return p;
}

Property Property::floats(const char* name, PropertyType type, const float* values) {
    Property p;
    p.setName(name);
    p.setFloats(type, values);
    return p;
}

int Property::floatCount(PropertyType type) {
    switch (type) {
    case PropertyType::Float: return 1;
    case PropertyType::Float2: return 2;
    case PropertyType::Vec3: return 3;
    case PropertyType::Float4: return 4;
    case PropertyType::Matrix34: return 12;
    case PropertyType::Matrix44: return 16;
    // With a count of 0, setFloats copies nothing and leaves the value zeroed.
    default: return 0;
    }
}

void Property::setName(const char* newName) { copyCut(name, kNameSize, newName); }

void Property::setBool(bool v) {
    type = PropertyType::Bool;
    std::memset(value, 0, sizeof value);
    value[0] = v ? 1 : 0;
}

void Property::setInt(int32_t v) {
    type = PropertyType::Int;
    std::memset(value, 0, sizeof value);
    std::memcpy(value, &v, sizeof v);
}

void Property::setFloat(float v) {
    type = PropertyType::Float;
    std::memset(value, 0, sizeof value);
    std::memcpy(value, &v, sizeof v);
}

void Property::setFloats(PropertyType newType, const float* values) {
    type = newType;
    std::memset(value, 0, sizeof value);
    const int count = floatCount(newType);
    if (values && count > 0)
        std::memcpy(value, values, sizeof(float) * static_cast<size_t>(count));
}

void Property::setText(const char* text) {
    type = PropertyType::Text;
    copyCut(reinterpret_cast<char*>(value), kValueSize, text);
}

void Property::setHandle(Handle v) {
    type = PropertyType::Element;
    std::memset(value, 0, sizeof value);
    std::memcpy(value, &v, sizeof v);
}

int32_t Property::intValue() const {
    int32_t v;
    // Copied bytewise because reading the byte array through an int32_t pointer would break the
    // aliasing rules.
    std::memcpy(&v, value, sizeof v);
    return v;
}

float Property::floatAt(int index) const {
    float v = 0.0f;
    // 300 / 4 gives 75 slots: index 74 reads bytes 296 to 299, and an index outside the range
    // yields 0 instead of reading past the value.
    if (index >= 0 && index < kValueSize / 4)
        std::memcpy(&v, value + index * 4, sizeof v);
    return v;
}

Handle Property::handle() const {
    Handle v;
    std::memcpy(&v, value, sizeof v);
    return v;
}

const Property* PropertyList::find(const char* wanted) const {
    if (!wanted)
        return nullptr;
    for (const Property& p : *this) {
        if (std::strcmp(p.name, wanted) == 0)
            return &p;
    }
    return nullptr;
}

}  // namespace Loader
