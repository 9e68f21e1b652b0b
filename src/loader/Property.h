#pragma once
// A named value travelling with a loader record, and the list receivers look values up in.
#include <cstdint>

#include "loader/Array.h"
#include "loader/Handle.h"

namespace Loader {

enum class PropertyType : int32_t {
    Bool = 1,      // one byte, 0 or 1
    Int = 2,       // int32
    Float = 3,
    Float2 = 4,
    Vec3 = 5,      // three floats
    Float4 = 6,
    Matrix34 = 7,  // twelve floats, row by row
    Matrix44 = 8,  // sixteen floats, row by row
    Text = 9,      // NUL-terminated, at most 299 characters
    Element = 10,  // a Handle reported earlier, or null
};

struct Property {
    static constexpr int kNameSize = 32;    // 31 characters and the terminator
    static constexpr int kValueSize = 300;  // text: 299 characters and the terminator

    PropertyType type = PropertyType::Int;
    char name[kNameSize] = {};
    unsigned char value[kValueSize] = {};

    // Type Int, empty name, value 0.
    Property() = default;
    // The two shortcuts the 3DN converter uses most: a Float4 and a Text property.
    Property(const char* name, float a, float b, float c, float d);
    Property(const char* name, const char* text);

    static Property boolean(const char* name, bool value);
    static Property integer(const char* name, int32_t value);
    static Property real(const char* name, float value);
    static Property element(const char* name, Handle value);
    // Float2, Vec3, Float4, Matrix34 or Matrix44 from that many floats.
    static Property floats(const char* name, PropertyType type, const float* values);

    // Names longer than 31 characters are cut; a null name counts as empty.
    void setName(const char* name);
    // Each setter sets the type and clears the whole value first, so no stale bytes remain.
    void setBool(bool value);
    void setInt(int32_t value);
    void setFloat(float value);
    void setFloats(PropertyType type, const float* values);
    // Text longer than 299 characters is cut; null counts as empty.
    void setText(const char* text);
    void setHandle(Handle value);

    // Readers take the value as the named type whatever the stored type is.
    bool boolValue() const { return value[0] != 0; }
    int32_t intValue() const;
    float floatValue() const { return floatAt(0); }
    // Float number index (0 .. 74) of the value.
    float floatAt(int index) const;
    // Always terminated (the last byte of the value is kept 0 by every setter).
    const char* text() const { return reinterpret_cast<const char*>(value); }
    Handle handle() const;

    // Number of floats a float type carries (0 for the other types).
    static int floatCount(PropertyType type);
};

class PropertyList : public Array<Property> {
public:
    using Array<Property>::Array;
    PropertyList() = default;
    PropertyList(Array<Property>&& array) : Array<Property>(std::move(array)) {}

    // The first property whose name equals name exactly (case-sensitive), or null.
    const Property* find(const char* name) const;
};

}  // namespace Loader
