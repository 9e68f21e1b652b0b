#pragma once
// The engine's own mesh programs: the depth/normal pass, the alpha-accumulation pass and the
// object-id path. Each has 1,024 variants: the material's program variant bits ORed with the
// mesh's stream bits (1 tangent, 2 colour, 4 skinning).
//
// apply binds the variant and its values and returns whether it is ready; on false nothing is
// bound and the caller skips the draw (a variant missing from the database would otherwise
// draw with whatever program was set before). Frame values are uploaded when the variant
// becomes the current program; the caller resets the device context's state cache when the
// frame values change, so that the next apply uploads them again.
#include <cstdint>

#include "render/materials/MaterialFrame.h"
#include "render/queue/QueueRecords.h"
#include "render/shaders/ShaderProgram.h"

namespace Tolm_render {

class Material;

// The variant of a material drawn from a mesh with those stream bits.
[[nodiscard]] int meshPassVariant(const Material& material, int streamBits);

// The value a draw binds for a parameter the material has: the draw's override list's value
// of that name when the draw has a list holding one, else the material's own.
[[nodiscard]] const MaterialParam* materialOrOverride(const MaterialParam* materialValue,
                                                     const MaterialParamList* overrides, const char* name);

class ZPassProgramSet {
public:
    explicit ZPassProgramSet(ShaderVariantDesc& variants) : variants_(variants) {}
    // For materials without CustomZ; an invalid or null material draws as the error material.
    // The item's parameters are its override list, its bones the skin.
    [[nodiscard]] bool apply(const MaterialFrame& frame, int streamBits, Material* material, const DrawItem& item);

private:
    ShaderVariantDesc& variants_;
};

class APassProgramSet {
public:
    explicit APassProgramSet(ShaderVariantDesc& variants) : variants_(variants) {}
    [[nodiscard]] bool apply(const MaterialFrame& frame, int streamBits, Material* material, const DrawItem& item);

private:
    ShaderVariantDesc& variants_;
};

class ObjectIDProgramSet {
public:
    explicit ObjectIDProgramSet(ShaderVariantDesc& variants) : variants_(variants) {}
    // objectColor: the draw's id as four floats; world: 3 rows (null: identity).
    [[nodiscard]] bool apply(const MaterialFrame& frame, int streamBits, const float objectColor[4], Material* material,
                             const float* world, const BonePalette* skin);

private:
    ShaderVariantDesc& variants_;
};

}  // namespace Tolm_render
