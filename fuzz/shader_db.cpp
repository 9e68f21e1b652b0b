// Feeds arbitrary bytes to the shader database loader, then probes and looks up keys in
// whatever it accepted.
#include <cstddef>
#include <cstdint>
#include <string>

#include "render/shaders/ShaderDatabase.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Tolm_render::ShaderDatabase database("fuzz-no-such-file");
    if (!database.loadFromMemory(data, size)) return 0;
    const std::string keys[] = {"ab", "bA", std::string("a.fx\x01VS\x02PS\x03", 11)};
    for (const std::string& key : keys) (void)database.findSlot(key, nullptr);
    Tolm_render::VertexShaderObject* vertex = nullptr;
    Tolm_render::PixelShaderObject* pixel = nullptr;
    const Tolm_render::ShaderParamTable* params = nullptr;
    (void)database.lookup("a.fx", "VS", "PS", {}, nullptr, &vertex, &pixel, &params);
    if (params != nullptr) (void)params->at(3);
    return 0;
}
