#pragma once
// The shader variants of one material: a program slot per variant index (256), published to
// the ready table under the render mutex, and the binding-name list their keys use.
#include <vector>

#include "render/materials/MaterialFrame.h"
#include "render/shaders/ShaderProgram.h"

namespace Tolm_render {

class Material;

class MaterialPrograms {
public:
    explicit MaterialPrograms(const Material& owner);
    // Releases every program under the render mutex.
    ~MaterialPrograms();
    MaterialPrograms(const MaterialPrograms&) = delete;
    MaterialPrograms& operator=(const MaterialPrograms&) = delete;

    // The program of a variant: the published one, else requested now and published whether
    // or not the database had it.
    ShaderProgram* program(int variant);
    void requestAll();
    void resolveAll();

    // Draws with the variant of this pass, mesh and frame (steps of Material::apply).
    void apply(const MaterialFrame& frame, const MaterialDraw& draw);

    [[nodiscard]] const ShaderBindingName* bindingNames() const;

private:
    void request(int variant);

    const Material& owner_;
    std::vector<ShaderBindingName> nodes_;
    ShaderProgram* ready_[256] = {};
    ShaderProgram programs_[256];
    int generation_ = 0;
};

// The variant index of a draw: stream bits, the pass bits of the pass id (1 depth, 5 glow,
// 6 light shafts) and the frame's distance fog, fog map and ambient flags.
[[nodiscard]] int materialVariantOf(const MaterialFrame& frame, int streamBits);

}  // namespace Tolm_render
